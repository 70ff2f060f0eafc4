/** @file Writes the sample install's spell names: a language section of 64 invented names. */
#include "tools/sample_install/write_spell_names.h"

#include "tools/formats/language_formats.h"

#include <array>
#include <system_error>

namespace sampleinstall {

std::vector<std::u16string> sampleSpellNames()
{
    // One first word per circle, one second word per place in the circle, and the spoken words
    // built from the spell's number.
    constexpr std::array<const char16_t*, 8> kFirst = {u"Ember", u"Frost", u"Thorn", u"Mist",
                                                      u"Stone", u"Gale",  u"Dusk",  u"Glimmer"};
    constexpr std::array<const char16_t*, 8> kSecond = {u"Touch", u"Ward", u"Veil", u"Step",
                                                       u"Call",  u"Bind", u"Spark", u"Sight"};
    constexpr std::array<const char16_t*, 8> kSyllables = {u"Ka", u"Vo", u"Ru", u"Zi", u"Me", u"Lo", u"Ta", u"Fe"};
    std::vector<std::u16string> names;
    for (size_t i = 0; i < 64; ++i) {
        std::u16string name = kFirst[i / 8];
        name += u' ';
        name += kSecond[i % 8];
        name += u" (";
        name += kSyllables[i % 8];
        name += u' ';
        name += kSyllables[(i / 8 + i) % 8];
        name += u')';
        names.push_back(std::move(name));
    }
    return names;
}

bool writeSpellNames(const Layout& layout, std::string& error)
{
    formats::LanguageSectionSpec spec;
    spec.languageCode = "enu";
    spec.sectionName = "spells";
    spec.strings = sampleSpellNames();
    const formats::Bytes bytes = formats::encodeLanguageSection(spec);
    std::error_code ec;
    std::filesystem::create_directories(layout.install / "language", ec);
    if (ec) {
        error = "cannot create " + (layout.install / "language").string() + ": " + ec.message();
        return false;
    }
    return writeWholeFile(layout.install / "language" / "spells.enu", bytes, error) &&
           writeWholeFile(layout.install / "spells.enu", bytes, error);
}

} // namespace sampleinstall
