/** @file Tests of the settings table: its rows, the queries the options window uses, and reading with saturation. */
#include "tests/core/config_test_fixture.h"
#include "tests/core/report_sandbox.h"

#include "client/core/settings_table.h"
#include "tests/support/config_fixtures.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::ConfigTest;
using testsupport::configText;

// Collects each row's optionName in the order given, so a table's rows can be compared as one list
// of strings.
std::vector<std::string> namesOf(const std::vector<const SettingRow*>& rows)
{
    std::vector<std::string> out;
    for (const SettingRow* row : rows) out.push_back(row->optionName);
    return out;
}

// Walks every row once: a row with an id must round-trip through both directive lookups, every row
// must be found again by its name, and an option row must have a target and a slot no other row in
// its table uses.
TEST(SettingsTable, EveryRowIsADirectiveOrAnOptionWithAPlaceOfItsOwn)
{
    std::set<int> ids;
    std::map<SettingOption, std::set<int>> slots;
    for (const SettingRow& row : SettingRows()) {
        SCOPED_TRACE(row.name);
        // Only rows with an id of zero or more are checked as directives; the others are looked up
        // by name alone.
        if (row.id >= 0) {
            EXPECT_TRUE(ids.insert(row.id).second) << "id used twice";
            EXPECT_EQ(FindConfigDirective(row.name), row.id);
            EXPECT_EQ(FindSettingRow(row.id), &row);
        }
        EXPECT_EQ(FindSettingRowByName(row.name), &row);
        if (row.option == SettingOption::None) continue;
        // An option needs a value to show, and its place in its table is its own.
        EXPECT_NE(row.target, nullptr);
        const SettingOption table = row.option == SettingOption::Hue ? SettingOption::Color : row.option;
        EXPECT_TRUE(slots[table].insert(row.slot).second) << "slot used twice";
    }
    // With duplicates already rejected, this count means each directive has exactly one row.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kNumConfigDirectives));
    // The slots in each table must leave no gaps. For example, {0, 1, 2} gives 2 + 1 == 3, but {0,
    // 2} gives 3 against a size of 2.
    for (const auto& [table, used] : slots) EXPECT_EQ(*used.rbegin() + 1, static_cast<int>(used.size()));

    // The tables as the option block lists them.
    EXPECT_EQ(OptionRows(SettingOption::Bool).size(), 37u);
    // The order matters: it is the order the Restart table lists its rows in.
    EXPECT_EQ(namesOf(OptionRows(SettingOption::Restart)),
              (std::vector<std::string>{"Sound8Bit", "ReverseSpeakers", "UnicodeSpeech", "MouseThread", "PageFlip",
                                        "GDIFullScreen", "Use565", "EnableMessenger", "KZMessengerPing"}));
    EXPECT_EQ(OptionRows(SettingOption::Hue), OptionRows(SettingOption::Color));
    EXPECT_EQ(OptionRows(SettingOption::Color).size(), 26u);
    EXPECT_EQ(namesOf(OptionRows(SettingOption::Font)),
              (std::vector<std::string>{"ChatFontNumber", "BarkFontNumber", "PopupHelpTextFont", "ToolTipFont"}));
    EXPECT_EQ(namesOf(OptionRows(SettingOption::Choice)),
              (std::vector<std::string>{"FullScreenRes", "GamePlayWindowSize", "Language"}));
    EXPECT_TRUE(OptionRows(SettingOption::None).empty());
}

// The fixture's hooks are replaced with recorders, so each case can check which hook a set fires
// and with what value.
TEST_F(ConfigTest, RowsAreReadWrittenAndDefaultedThroughTheQueries)
{
    std::vector<std::string> calls;
    config_.liveSettingsChanged = [&] { calls.push_back("live"); };
    config_.soundSetVolume = [&](int v) { calls.push_back("sound " + std::to_string(v)); };
    config_.setCircleRadius = [&](int r) { calls.push_back("radius " + std::to_string(r)); };

    // One row to read, default and set. call is the single entry the recorders should hold after
    // the set, and global is the variable that must then hold value, if the case names one.
    struct Case {
        SettingOption table;
        const char* name;
        int32_t value;
        int32_t defaultValue;
        SettingHook hook;
        const char* call;  // what the hook told, or null
        int32_t* global;
    };
    const Case cases[] = {
        {SettingOption::Bool, "Footsteps", 0, 1, SettingHook::None, nullptr, nullptr},
        {SettingOption::Bool, "PopupHelpSticky", 1, 0, SettingHook::LiveSettings, "live", nullptr},
        {SettingOption::Number, "SoundVol", 17, 255, SettingHook::SoundVolume, "sound 17", &SoundVol},
        {SettingOption::Number, "CircleTrans", 90, 64, SettingHook::CircleRadius, "radius 90", &CircleTransRadius},
        {SettingOption::Font, "ToolTipFont", 2, 1, SettingHook::LiveSettings, "live", &ToolTipFont},
        {SettingOption::Color, "ChatColorText", 0x1234, 0x7FE0, SettingHook::None, nullptr, &ChatColorText},
        {SettingOption::Hue, "HighlightColorEnemy", 77, 144, SettingHook::None, nullptr,
         &HighlightHueTable[kNotorietyEnemy]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        const SettingRow* row = FindOptionRow(c.table, c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(SettingDefault(*row), c.defaultValue);
        // Before any set, each row reads back its own default.
        EXPECT_EQ(GetSettingValue(*row), c.defaultValue);
        EXPECT_EQ(SettingLiveHook(*row), c.hook);
        EXPECT_FALSE(SettingNeedsRestart(*row));
        SetSettingValue(*row, c.value);
        EXPECT_EQ(GetSettingValue(*row), c.value);
        if (c.global != nullptr) {
            EXPECT_EQ(*c.global, c.value);
        }
        // Each set fires only its row's hook, at most once, with the new value. For example,
        // SoundVol set to 17 records just "sound 17".
        EXPECT_EQ(calls, c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
    // The Footsteps case names no variable, so its variable is checked here, after the loop has
    // set it to 0.
    EXPECT_EQ(Footsteps, 0);

    // A restart row only becomes pending; the live byte waits for the next start.
    const SettingRow* speech = FindOptionRow(SettingOption::Restart, "UnicodeSpeech$");
    ASSERT_NE(speech, nullptr);
    EXPECT_TRUE(SettingNeedsRestart(*speech));
    SetSettingValue(*speech, 1);
    EXPECT_EQ(GetSettingValue(*speech), 1);
    // The row reads 1 while the variable it stands for still holds 0. Only the restart flag
    // records the change.
    EXPECT_EQ(UnicodeSpeech, 0);
    EXPECT_EQ(RestartNeededFlag, 1);
    EXPECT_EQ(FindOptionRow(SettingOption::Restart, "UnicodeSpeech"), nullptr);

    const SettingRow* size = FindOptionRow(SettingOption::Choice, "GamePlay");
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(SettingNeedsRestart(*size));
    // A Choice row is read as text, and before any set that text equals its default text.
    EXPECT_STREQ(GetSettingText(*size), "640x480");
    EXPECT_STREQ(SettingDefaultText(*size), "640x480");
    EXPECT_EQ(FindOptionRow(SettingOption::Bool, "sound"), nullptr);  // names keep their case
    EXPECT_EQ(FindOptionRow(SettingOption::Number, "Footsteps"), nullptr);
}

// Each case writes a config file holding one line, reads it, and checks the variable. Values below
// a row's range come out at the low end and values above it at the high end; an out-of-range value
// is also logged with the value that was used instead.
TEST_F(ConfigTest, NumbersReadFromTheFileSaturateToTheirRowsRange)
{
    testsupport::ReportSandbox sandbox;
    struct Case {
        const char* line;
        const int32_t* global;
        int32_t expected;
    };
    const Case cases[] = {
        {"ToolTipFont=7", &ToolTipFont, 2},
        {"PopupHelpTextFont=-1", &PopupHelpTextFont, 0},
        {"ToolTipPreDelay=5", &ToolTipPreDelay, 100},
        {"PopupHelpPreDelay=2500", &PopupHelpPreDelay, 2500},
        {"SkillReportDiff=500", &SkillReportDiff, 100},
        {"LastServerID=-4", &LastServerID, 0},
        {"CacheSize=-1", &CacheSize, 0},
        {"SoundVol=99999999999", &SoundVol, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The same file is rewritten for every case, so each read sees only that case's line.
        dir_.write("kz.cfg", configText({c.line}));
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_EQ(*c.global, c.expected);
    }
    const std::string log = sandbox.read("KZReport0.log");
    EXPECT_NE(log.find("'ToolTipPreDelay=5' is out of range; using 100."), std::string::npos) << log;
    EXPECT_EQ(log.find("PopupHelpPreDelay"), std::string::npos) << log;

    // A value set by name is held to the same range, so what is set is what reads back.
    SetNumberOption("ToolTipPreDelay", 50);
    EXPECT_EQ(ToolTipPreDelay, 100);
    SetNumberOption("SkillReportDiff", 500);
    EXPECT_EQ(SkillReportDiff, 100);
    SetFontOption("ToolTipFont", -2);
    EXPECT_EQ(ToolTipFont, 0);
    // Set by name, SoundVol keeps -7; only the upper end of SoundVol is checked in this test.
    SetNumberOption("SoundVol", -7);
    EXPECT_EQ(SoundVol, -7);
}

TEST_F(ConfigTest, AutomaticTranslationMeansTheSameToTheReaderAndToTheOptionsWindow)
{
    // The options window's checkbox, applied, sets (manual, automatic) to (0, 1) when its
    // value is the option's default and to (1, 0) otherwise; the reader maps "on" to automatic
    // and "off" to manual. The two agree because the default is on, as a fresh store holds it.
    std::vector<bool> told;
    // Records each value passed to the translation link, in order.
    config_.translationServerSetAutomatic = [&](bool a) { told.push_back(a); };
    const uint8_t optionDefault = GetBoolOptionDefault("TranslationServerAutomatic");
    EXPECT_EQ(optionDefault, 1);
    EXPECT_EQ(TranslationServerAutomatic, optionDefault);
    EXPECT_EQ(TranslationServerManual, 0);

    for (const char* word : {"on", "off"}) {
        SCOPED_TRACE(word);
        // Applies the directive as though it were read from the file, with the word as its value.
        ApplyConfigDirective(CFG_TranslationServerAutomatic, word, true);
        const uint8_t read = TranslationServerAutomatic;
        const int readManual = TranslationServerManual;
        const bool isDefault = read == optionDefault;
        EXPECT_EQ(readManual, isDefault ? 0 : 1);

        // Setting the same value through the options gives the same pair and tells the link alike.
        ResetConfigStore();
        SetBoolOption("TranslationServerAutomatic", read);
        EXPECT_EQ(TranslationServerAutomatic, read);
        EXPECT_EQ(TranslationServerManual, readManual);
    }
    // Each word tells the link twice, once from the reader and once from the option set: "on"
    // gives true, true and "off" gives false, false.
    EXPECT_EQ(told, (std::vector<bool>{true, true, false, false}));
}

} // namespace
