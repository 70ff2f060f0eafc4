/** @file Connects the data readers to the configuration store and the file manager at start-up. */
#pragma once

#include "client/core/config_store.h"

namespace kzdata {

/**
 * Fills the data settings from the configuration (HdUsage, CacheSize, UseVerData, use565), the
 * file manager's install and CD folders and the report instance number, and points the hue
 * manager's colour settings at the notoriety highlight colours and hues. Called once the file
 * manager has started (before the configuration is read) and again after it, before
 * CDHDCache::Init.
 */
void BindDataConfiguration();

/**
 * What settings do to the data readers: after each configuration file the highlight colours are
 * resolved to hues; use565 resets the span routines to 5-5-5 and CensoredBloodColor sets their
 * blood colour; the translation server directives go to the translation link (TranslationServer
 * enables it, TranslationServerIPAddress gives it its address and port, the translator name,
 * marker, topical glossaries and document type go to their setters). The client's own settings
 * effects build on these.
 */
class DataConfigEffects : public ConfigEffects {
public:
    void ResetPixelFormat555() override;
    void SetCensoredBloodColor(uint16_t color) override;
    void ResolveColorSettings() override;
    void TranslationServerEnable() override;
    void TranslationServerSetAddress(uint32_t address) override;
    void TranslationServerSetPort(uint16_t port) override;
    void TranslationServerSetText(int which, const char* text) override;
};

} // namespace kzdata
