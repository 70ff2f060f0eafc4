/** @file Tests of the spell name table: filled from the language data, numbers where it names nothing, and the macro lines that name spells. */
#include "client/core/app.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/spell_tables.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tools/sample_install/write_spell_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::GumpHarness;

class SpellNamesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CApp::FreeMacros();
        MacroSpellNames().clear();
    }
    GumpHarness h;
};

TEST_F(SpellNamesTest, TheTableTakesTheSectionsEntriesAndShowsANumberWhereItNamesNothing)
{
    const std::u16string longName(200, u'a');
    h.addGumpTexts(kSpellNameSection, {u"Ember Touch (Ka Ka)", u"", u"Caf\u00e9 \u4e2d (Vo)", longName});
    h.start();
    LoadSpellNames();

    ASSERT_EQ(MacroSpellNames().size(), static_cast<size_t>(kSpellCount));
    struct Case {
        int index;
        std::string shown;
    };
    const Case cases[] = {
        {0, "Ember Touch (Ka Ka)"},
        {1, "2"},                  // an empty entry
        {2, "Caf\xe9 ? (Vo)"},      // a character the 8-bit fonts lack
        {3, std::string(kSpellNameLimit, 'a')},
        {4, "5"},                  // past the section's end
        {63, "64"},
        {64, ""},                  // not a spell
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpellName(c.index), c.shown) << "index " << c.index;
}

TEST_F(SpellNamesTest, WithoutTheSectionEverySpellShowsItsNumber)
{
    h.start();
    MacroSpellNames() = {"left over"};
    LoadSpellNames();
    ASSERT_EQ(MacroSpellNames().size(), static_cast<size_t>(kSpellCount));
    for (int i = 0; i < kSpellCount; ++i)
        EXPECT_EQ(SpellName(i), std::to_string(i + 1));
}

TEST_F(SpellNamesTest, CastSpellLinesAreReadAndWrittenByTheLoadedNames)
{
    h.addGumpTexts(kSpellNameSection, sampleinstall::sampleSpellNames());
    h.start();
    LoadSpellNames();
    ReadKeyNames(nullptr);

    // Every sample spell, by its name up to the "(", reads back as itself and is written the same.
    std::vector<std::string> lines;
    for (int i = 0; i < kSpellCount; ++i) {
        const std::string name = NameBeforeParen(SpellName(i));
        lines.push_back("CastSpell " + name.substr(0, name.find_last_not_of(' ') + 1));
    }
    std::vector<testsupport::MacroText> macros;
    for (size_t first = 0; first < lines.size(); first += Macro::kMaxActions)
        macros.push_back({"F" + std::to_string(1 + first / Macro::kMaxActions) + " 0 0 0",
                          std::vector<std::string>(lines.begin() + static_cast<long>(first),
                                                   lines.begin() + static_cast<long>(std::min(first + Macro::kMaxActions, lines.size())))});
    const std::string text = testsupport::buildMacroFile(macros);
    ReadMacros(text);
    int expected = 0;
    for (const Macro& m : Macros().macros)
        for (const MacroAction& a : m.actions) {
            EXPECT_EQ(a.type, MA_CastSpell);
            EXPECT_EQ(a.number, expected++);
        }
    EXPECT_EQ(expected, kSpellCount);
    EXPECT_EQ(WriteMacros(), text);

    // The sample's names differ before their "(", or two spells would read as one.
    std::set<std::string> distinct;
    for (int i = 0; i < kSpellCount; ++i)
        distinct.insert(NameBeforeParen(SpellName(i)));
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kSpellCount));
}

} // namespace
