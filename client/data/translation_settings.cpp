/** @file The translation server directives of the configuration, handed to the translation link. */
#include "client/data/data_config.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/data/translation_link.h"

namespace kzdata {

namespace {

void setText(int id, const char* text)
{
    // Routes each configuration id to its setter; any other id is ignored.
    switch (id) {
    case CFG_TranslationServerTranslatorName: LanguageTranslationServer::setTranslatorName(text); break;
    case CFG_TranslationServerLexaraNFWMarker: LanguageTranslationServer::setNFWMarker(text); break;
    case CFG_TranslationServerLexaraTopicalGlossaries: LanguageTranslationServer::setTopicalGlossaries(text); break;
    case CFG_TranslationServerLexaraDocumentType: LanguageTranslationServer::setDocumentType(text); break;
    default: break;
    }
}

} // namespace

void DataConfigEffects::TranslationServerEnable()
{
    // Only sets the flag; install() decides whether the helper starts.
    LanguageTranslationServer::enable();
}

void DataConfigEffects::TranslationServerSetAddress(uint32_t address)
{
    LanguageTranslationServer::setIPAddress(address);
}

void DataConfigEffects::TranslationServerSetPort(uint16_t port)
{
    LanguageTranslationServer::setPort(port);
}

void DataConfigEffects::TranslationServerSetText(int which, const char* text)
{
    // Unknown ids do nothing.
    setText(which, text);
}

} // namespace kzdata
