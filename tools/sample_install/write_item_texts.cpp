/** @file Writes the numbered texts of the item property windows the local shard shows. */
#include "tools/sample_install/write_item_texts.h"

#include "tools/formats/language_formats.h"

#include <vector>

namespace sampleinstall {

namespace {

/** A numbered section: `texts` placed at their entries, the entries before them left empty. */
bool writeNumbered(const Layout& layout, const std::string& name, const std::vector<std::pair<size_t, std::u16string>>& texts,
                   std::string& error)
{
    formats::LanguageSectionSpec spec;
    spec.languageCode = "enu";
    spec.sectionName = name;
    for (const auto& [entry, text] : texts) {
        if (spec.strings.size() <= entry)
            spec.strings.resize(entry + 1);
        spec.strings[entry] = text;
    }
    return writeWholeFile(layout.install / (name + ".enu"), formats::encodeLanguageSection(spec), error);
}

} // namespace

bool writeItemPropertyTexts(const Layout& layout, std::string& error)
{
    return writeNumbered(layout, "cliloc42",
                         {{0, u"a backpack"}, {1, u"a bottle"}, {2, u"a gem"}, {3, u"gold coins"}, {4, u"a cloak"},
                          {5, u"an item"}, {10, u"weight"}, {11, u"contents"}, {12, u"blessed"}},
                         error) &&
           writeNumbered(layout, "cliloc37", {{9, u"crafted by"}}, error) &&
           writeNumbered(layout, "cliloc38", {{0, u"unidentified"}}, error);
}

} // namespace sampleinstall
