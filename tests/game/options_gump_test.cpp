/** @file Tests of the options window: its description language, the item kinds, tabs, scrolling, Apply and defaults. */
#include "client/gumps/game/options_gump.h"

#include "tests/support/game_area_cases.h"

#include "client/core/config_store.h"
#include "client/core/options.h"
#include "client/core/player_files.h"
#include "client/gumps/framework/edit_list.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/macro_editor.h"
#include "client/core/config_io.h"
#include "client/core/config_files.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/game/desktop_host.h"
#include "client/core/settings_table.h"
#include "tools/sample_install/write_options_art.h"
#include "platform/window/virtual_keys.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/game/unicode_controls.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/hue_gumps.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/maker_fakes.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const testsupport::SuiteDefaults kOptionsDefaults("OptionsGumpTest", {"macros", "desktop host", "world drawing", "config effects"});
const testsupport::SuiteDefaults kFilterDefaults("OptionsFilterTest", {"macros", "desktop host", "world drawing"});
const testsupport::SuiteDefaults kMacroDefaults("OptionsMacroTest", {"macros", "desktop host", "world drawing"});

using testsupport::TestImage;
using Entries = std::vector<std::u16string>;

OptionDescription parse(const Entries& entries)
{
    return ParseOptionDescription([&](int n) -> const std::u16string* {
        return n >= 0 && static_cast<size_t>(n) < entries.size() ? &entries[static_cast<size_t>(n)] : nullptr;
    });
}

/** Entry 0, a header for tab 0, then the items. */
Entries withTab(Entries items)
{
    Entries e{u"Restart!", u"##", u"#TAB0", u"General", u"About"};
    e.insert(e.end(), items.begin(), items.end());
    return e;
}

TEST(OptionDescriptionTest, TheDescriptionIsReadUntilItsEndOrItsFirstFault)
{
    struct Case {
        const char* what;
        Entries entries;
        size_t items;
        int lastTab;
    };
    const Case cases[] = {
        {"a header and two items", withTab({u"Steps", u"#CHECKBOX%Footsteps", u"Volume", u"#SLIDER[0-255]%SoundVol"}), 2, 0},
        {"tab digit 9", {u"", u"##", u"#TAB9", u"F", u"t", u"Words", u"#DUMMY"}, 1, 9},
        {"the letter A (tab 10) ends it", {u"", u"##", u"#TABA", u"F", u"t", u"Words", u"#DUMMY"}, 0, -1},
        {"an item before any header ends it", {u"", u"Steps", u"#CHECKBOX%Footsteps", u"##", u"#TAB1", u"a", u"b"}, 0, -1},
        {"#end in any case ends it", withTab({u"A", u"#DUMMY", u"#eNd", u"B", u"#DUMMY"}), 1, 0},
        {"an unknown directive ends it", withTab({u"A", u"#DUMMY", u"B", u"#BUTTON%X", u"C", u"#DUMMY"}), 1, 0},
        {"a header cut short ends it", {u"", u"##", u"#TAB2", u"Name"}, 0, -1},
        {"a directive missing at the end", withTab({u"A", u"#DUMMY", u"B"}), 1, 0},
        {"a header without its digit", {u"", u"##", u"#TAB", u"F", u"t"}, 0, -1},
        {"a slider without range is left out, reading goes on", withTab({u"S", u"#SLIDER[5-5]%SoundVol", u"A", u"#DUMMY"}), 1, 0},
    };
    for (const Case& c : cases) {
        const OptionDescription d = parse(c.entries);
        EXPECT_EQ(d.items.size(), c.items) << c.what;
        if (!d.items.empty()) {
            EXPECT_EQ(d.items.back().tab, c.lastTab) << c.what;
        }
    }
    const OptionDescription d = parse({u"Restart!", u"##", u"#TAB9", u"Filters", u"Text"});
    EXPECT_EQ(d.restartMessage, u"Restart!");
    EXPECT_EQ(d.tabNames[9], u"Filters");
    EXPECT_EQ(d.tabTexts[9], u"Text");
    EXPECT_TRUE(parse({}).items.empty());
}

TEST(OptionDescriptionTest, DirectivesGiveTheirKindNameAndSettings)
{
    const OptionDescription d = parse(withTab({
        u"Size", u"#RADIO[640x480|800x600]%GamePlayWindowSize", u"Many", u"#RADIO[a|b|c|d|e|f|g|h|i|j|k|l|m|n]%Language",
        u"Vol", u"#SLIDER[10-200]%BarkTimeModifier", u"Hue", u"#HUE%%SpeechHue", u"Col", u"#COLOR%ChatColorText",
        u"Font", u"#UNIFONT%ChatFontNumber", u"Cap", u"#DUMMY", u"Restart", u"#CHECKBOX%Use565$"}));
    ASSERT_EQ(d.items.size(), 8u);
    EXPECT_EQ(d.items[0].kind, OptionItemKind::Radio);
    EXPECT_EQ(d.items[0].choices, (std::vector<std::u16string>{u"640x480", u"800x600"}));
    EXPECT_EQ(d.items[0].name, u"GamePlayWindowSize");
    EXPECT_EQ(d.items[1].choices.size(), 12u); // a radio keeps its first 12 choices
    EXPECT_EQ(d.items[1].choices.back(), u"l");
    EXPECT_EQ(d.items[2].kind, OptionItemKind::Slider);
    EXPECT_EQ(d.items[2].minimum, 10);
    EXPECT_EQ(d.items[2].maximum, 200);
    EXPECT_EQ(d.items[3].kind, OptionItemKind::Hue);
    EXPECT_EQ(d.items[3].name, u"%SpeechHue");
    EXPECT_EQ(d.items[4].kind, OptionItemKind::Color);
    EXPECT_EQ(d.items[5].kind, OptionItemKind::Unifont);
    EXPECT_EQ(d.items[6].kind, OptionItemKind::Dummy);
    EXPECT_EQ(d.items[6].name, u"");
    EXPECT_EQ(d.items[7].name, u"Use565$");
}

class OptionsGumpTest : public ::testing::Test {
protected:
    OptionsGumpTest()
    {
        for (int art : {202, 203})
            h.addGumpArt(art, TestImage::solid(8, 480, 0x0101));
        h.addGumpArt(210, TestImage::solid(16, 16, 0x0202));
        h.addGumpArt(211, TestImage::solid(16, 16, 0x0303));
        h.addGumpArt(212, TestImage::solid(16, 16, 0x0404).hole(2, 2, 14, 14));
        h.addGumpArt(208, TestImage::solid(16, 16, 0x0505));
        h.addGumpArt(209, TestImage::solid(16, 16, 0x0606));
        h.addGumpArt(213, TestImage::solid(8, 12, 0x0707));
        h.addGumpArt(214, TestImage::solid(28, 12, 0x0707));
        h.addGumpArt(215, TestImage::solid(8, 12, 0x0707));
        h.addGumpArt(216, TestImage::solid(6, 12, 0x0808));
        for (int art = 217; art <= 237; ++art)
            h.addGumpArt(art, TestImage::solid(40, 60, static_cast<uint16_t>(0x1000 + art)));
        for (int art = 238; art <= 249; ++art)
            h.addGumpArt(art, TestImage::solid(60, 24, 0x0909));
        for (int art = 250; art <= 254; ++art)
            h.addGumpArt(art, TestImage::solid(16, 20, 0x0A0A));
        for (int art = 255; art <= 257; ++art)
            h.addGumpArt(art, TestImage::solid(16, 8, 0x0B0B));
        h.addGumpArt(2310, TestImage::solid(260, 180, 0x0C0C));
        for (int art : {2151, 2152, 2153, 2154, 2435, 2436, 2437, 2438})
            h.addGumpArt(art, TestImage::solid(16, 16, 0x0E0E));
        for (int art : {2430, 2431, 2433, 2434})
            h.addGumpArt(art, TestImage::solid(165, 100, 0x0F0F));
        h.addGumpArt(5031, TestImage::solid(136, 16, 0x1111));
        h.addGumpArt(2440, TestImage::solid(120, 22, 0x1212));
        for (int art : {2450, 2451, 2452, 2453, 2454, 2455, 2472, 2473, 2474})
            h.addGumpArt(art, TestImage::solid(40, 20, 0x1313));
        for (int art = 2600; art <= 2608; ++art)
            h.addGumpArt(art, TestImage::solid(10, 10, 0x0D0D)); // the frame: the window takes clicks everywhere on it
        // The macro page: the key field, the four macro buttons, the command rows' fields.
        h.addGumpArt(2443, TestImage::solid(60, 20, 0x1414));
        for (int art = 2460; art <= 2471; ++art)
            h.addGumpArt(art, TestImage::solid(40, 20, 0x1515));
        h.addGumpArt(2445, TestImage::solid(96, 19, 0x1616));
        h.addGumpArt(2446, TestImage::solid(150, 19, 0x1616));
        h.useFixedWidthFonts(6, 8);
        h.start();
        fonts = std::make_unique<testsupport::ScopedUnicodeFonts>(6, 10, 6);
        ResetConfigStore();
        ResetOptionsState();
        testsupport::InstallMessageGumpMaker([this](const char* text, CGump*, int, int, int) {
            messages.emplace_back(text);
            return nullptr;
        });
    }
    ~OptionsGumpTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallMessageGumpMaker(nullptr);
        fonts.reset();
        ResetConfigStore();
        ResetOptionsState();
    }

    OptionsGump* open(const Entries& entries)
    {
        auto* g = new OptionsGump(parse(entries));
        g->AttachToParent(nullptr);
        return g;
    }
    /** Clicks at window coordinates. */
    void click(OptionsGump* g, int wx, int wy)
    {
        int sx = wx, sy = wy;
        g->GumpToScreenCoords(sx, sy);
        driver.click(sx, sy);
    }
    int itemTop(OptionsGump* g, size_t index)
    {
        int top = OptionsGump::kTop;
        for (size_t i = 0; i < index; ++i)
            top += g->Items()[i]->GetHeight();
        return top;
    }
    bool isOpen(OptionsGump* g)
    {
        for (CGump* t = CGumpManager::First(); t != nullptr; t = t->NextSibling())
            if (t == g && !t->closing)
                return true;
        return false;
    }

    testsupport::GumpHarness h;
    testsupport::GumpEventDriver driver{h};
    std::unique_ptr<testsupport::ScopedUnicodeFonts> fonts;
    std::vector<std::string> messages;
};

TEST_F(OptionsGumpTest, ItemsOfUnknownOnOffOrColourNamesAreNotMadeButOthersAre)
{
    OptionsGump* g = open(withTab({u"A", u"#CHECKBOX%NoSuchSwitch", u"B", u"#COLOR%NoSuchColour", u"C", u"#CHECKBOX%Footsteps",
                                   u"D", u"#SLIDER[0-9]%NoSuchNumber", u"E", u"#RADIO[x|y]%NoSuchChoice"}));
    ASSERT_EQ(g->Items().size(), 3u);
    EXPECT_EQ(g->Items()[0]->name, u"Footsteps");
    EXPECT_EQ(g->Items()[1]->value, 0);    // a number nobody knows reads as 0
    EXPECT_EQ(g->width, 8 + 8 + 555);
    EXPECT_EQ(g->height, 480);
}

// In a window larger than the game area (a restored desktop: the 640 x 480 area at the top left
// of a 1024 x 738 window, the saved windows in a column right of it) the options window opens
// centred on the game area, not over the column.
TEST_F(OptionsGumpTest, TheWindowOpensCentredOnTheGameArea)
{
    testsupport::ForEachGameAreaInALargerWindow([&](const GumpRect& area) {
        OptionsGump* g = open(withTab({u"Steps", u"#CHECKBOX%Footsteps"}));
        EXPECT_EQ(g->x, area.left + (640 - g->width) / 2) << area.left;
        EXPECT_EQ(g->y, area.top) << area.left;
        CGumpManager::DestroyGump(g);
    });
}

TEST_F(OptionsGumpTest, ACheckboxFlipsInTheWindowAndReachesTheSettingOnlyOnApply)
{
    Footsteps = 1;
    OptionsGump* g = open(withTab({u"Steps", u"#CHECKBOX%Footsteps"}));
    const int top = itemTop(g, 0);
    click(g, 75, top + 5);
    EXPECT_EQ(g->Items()[0]->value, 0);
    EXPECT_EQ(Footsteps, 1);
    click(g, 90, top + 5); // beside the box: nothing
    EXPECT_EQ(g->Items()[0]->value, 0);
    g->HandleButtonPress(OptionsGump::kApply);
    EXPECT_EQ(Footsteps, 0);
    EXPECT_TRUE(messages.empty());

    // A right click closes without applying.
    click(g, 75, top + 5);
    driver.rightClick(g->x + 300, g->y + 300);
    EXPECT_FALSE(isOpen(g));
    EXPECT_EQ(Footsteps, 0);
}

TEST_F(OptionsGumpTest, ASliderTakesItsValueFromTheClickAlongTheTrack)
{
    BarkTimeModifier = 100;
    OptionsGump* g = open(withTab({u"Time", u"#SLIDER[10-200]%BarkTimeModifier"}));
    OptionItem* item = g->Items()[0].get();
    const int top = itemTop(g, 0);
    const int trackY = top + item->GetHeight() - 21 + 4;
    // The track runs from 70 to 70 + 8 + 3 x 28 + 8 = 170.
    const std::pair<int, int> cases[] = {{60, 10}, {70, 10}, {120, 105}, {169, 198}, {170, 200}, {400, 200}};
    for (const auto& [x, value] : cases) {
        item->HandleClick(x, trackY, top);
        EXPECT_EQ(item->value, value) << x;
    }
    // A press keeps the item: dragging moves the value.
    click(g, 60, trackY);
    EXPECT_EQ(item->value, 10);
    int sx = 70, sy = trackY;
    g->GumpToScreenCoords(sx, sy);
    driver.leftDown(sx, sy);
    EXPECT_EQ(g->capturedItem, item);
    driver.move(sx + 50, sy);
    driver.pass();
    EXPECT_EQ(item->value, 105);
    driver.leftUp(sx + 50, sy);
    EXPECT_EQ(BarkTimeModifier, 100);
    g->Apply();
    EXPECT_EQ(BarkTimeModifier, 105);
}

TEST_F(OptionsGumpTest, FontAndRadioRowsSelectByTheirPlace)
{
    ChatFontNumber = 2;
    std::strcpy(GamePlayWindowSize, "1024x768");
    OptionsGump* g = open(withTab({u"Font", u"#UNIFONT%ChatFontNumber", u"Size", u"#RADIO[640x480|800x600|1024x768]%GamePlayWindowSize",
                                   u"Lang", u"#RADIO[English|Deutsch]%Language"}));
    OptionItem* font = g->Items()[0].get();
    const int fontTop = itemTop(g, 0);
    const int rowsTop = fontTop + font->GetHeight() - 76;
    EXPECT_EQ(font->value, 2);
    font->HandleClick(80, fontTop, fontTop); // a click on the caption selects font 0
    EXPECT_EQ(font->value, 0);
    font->HandleClick(80, rowsTop + 30, fontTop);
    EXPECT_EQ(font->value, 1);
    font->HandleClick(80, rowsTop + 300, fontTop);
    EXPECT_EQ(font->value, 2);

    auto* radio = g->Items()[1].get();
    const int radioTop = itemTop(g, 1);
    const int firstRow = radioTop + radio->GetHeight() - 75 - 1;
    EXPECT_TRUE(radio->HandleClick(80, firstRow + 26, radioTop));
    g->Apply();
    EXPECT_STREQ(GamePlayWindowSize, "800x600");
    EXPECT_EQ(RestartNeededFlag, 1); // a new window size waits for a restart
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Restart!");

    // A stored value that names no choice shows the first one.
    std::strcpy(Language, "Klingon");
    OptionsGump* again = open(withTab({u"Lang", u"#RADIO[English|Deutsch]%Language"}));
    again->Apply();
    EXPECT_STREQ(Language, "English");
}

// A setting changed while the window is open, other than in it (a key's switch, a macro, a reload
// of the configuration), is not undone by Apply: the window writes only what the player changed
// in it. One row a kind of item.
TEST_F(OptionsGumpTest, ApplyLeavesASettingChangedOutsideTheWindowAsItWasChanged)
{
    struct Row {
        const char* name;
        const char16_t* directive;
        std::function<void(bool)> set; // false: the value the window reads; true: the one set outside it
        std::function<bool()> outside;  // the setting holds the value set outside
    };
    const std::vector<Row> rows = {
        {"checkbox", u"#CHECKBOX%Footsteps", [](bool o) { Footsteps = o ? 0 : 1; }, [] { return Footsteps == 0; }},
        {"slider", u"#SLIDER[10-200]%BarkTimeModifier", [](bool o) { BarkTimeModifier = o ? 150 : 100; },
         [] { return BarkTimeModifier == 150; }},
        {"font", u"#UNIFONT%ChatFontNumber", [](bool o) { ChatFontNumber = o ? 1 : 2; }, [] { return ChatFontNumber == 1; }},
        {"colour", u"#COLOR%ChatColorText", [](bool o) { ChatColorText = o ? 0x001F : 0x7FE0; },
         [] { return ChatColorText == 0x001F; }},
        {"radio", u"#RADIO[640x480|800x600|1024x768]%GamePlayWindowSize",
         [](bool o) { std::strcpy(GamePlayWindowSize, o ? "1024x768" : "800x600"); },
         [] { return std::strcmp(GamePlayWindowSize, "1024x768") == 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.set(false);
        OptionsGump* g = open(withTab({u"Item", row.directive}));
        row.set(true);
        g->HandleButtonPress(OptionsGump::kApply);
        EXPECT_TRUE(row.outside());
        // Pressed again (nothing changed in the window since), it still leaves the setting alone.
        g->HandleButtonPress(OptionsGump::kApplyClose);
        EXPECT_TRUE(row.outside());
    }
}

TEST_F(OptionsGumpTest, ApplyShowsTheRestartMessageOnlyWhenARestartOptionChanged)
{
    OptionsGump* g = open(withTab({u"565", u"#CHECKBOX%Use565$", u"Steps", u"#CHECKBOX%Footsteps"}));
    g->Apply();
    EXPECT_TRUE(messages.empty());
    g->Items()[0]->HandleClick(75, itemTop(g, 0) + 1, itemTop(g, 0));
    g->Apply();
    EXPECT_EQ(messages, (std::vector<std::string>{"Restart!"}));
    g->Apply(); // already pending with that value: no second message
    EXPECT_EQ(messages.size(), 1u);
    // Its steps in this order; what the file manager reports while each file is read or written
    // falls between them.
    std::string steps;
    std::istringstream log(h.log());
    for (std::string line; std::getline(log, line);)
        if (line.starts_with("OptionsGump::Apply: ")) steps += line.substr(20) + "\n";
    EXPECT_NE(steps.find("begin.\nhandle generic items.\nhandle macros.\nsave macros.\nhandle filters.\nsave filters.\nsave config "
                         "options.\n"),
              std::string::npos)
        << steps;
}

TEST_F(OptionsGumpTest, DefaultsResetOnlyTheCurrentTab)
{
    Footsteps = 0;
    SoundVol = 10;
    OptionsGump* g = open({u"", u"##", u"#TAB0", u"A", u"a", u"Steps", u"#CHECKBOX%Footsteps", u"##", u"#TAB1", u"B", u"b", u"Vol",
                           u"#SLIDER[0-255]%SoundVol"});
    g->HandleButtonPress(OptionsGump::kDefaults);
    EXPECT_EQ(g->changedFlag, 1);
    EXPECT_EQ(g->Items()[0]->value, 1);
    EXPECT_EQ(g->Items()[1]->value, 10);
    EXPECT_EQ(Footsteps, 0); // still not applied
    g->SetTab(1);
    g->HandleButtonPress(OptionsGump::kDefaults);
    EXPECT_EQ(g->Items()[1]->value, 255);
    g->HandleButtonPress(OptionsGump::kDefaults);
    EXPECT_EQ(g->changedFlag, 0);
}

TEST_F(OptionsGumpTest, TranslateEveryLineAppliesItsTwoModes)
{
    testsupport::ExpectDefaults({"config effects"}); // turning translation on reaches no translator here
    OptionsGump* g = open(withTab({u"Auto", u"#CHECKBOX%TranslationServerAutomatic"}));
    EXPECT_EQ(g->Items()[0]->value, 1);
    g->Items()[0]->value = 0;
    g->Apply();
    EXPECT_EQ(TranslationServerAutomatic, 0);
    EXPECT_EQ(TranslationServerManual, 1);
    g->Items()[0]->value = 1;
    g->Apply();
    // On, its default, is what a kz.cfg line "on" gives too: every line translated, none on a click.
    EXPECT_EQ(TranslationServerAutomatic, 1);
    EXPECT_EQ(TranslationServerManual, 0);
}

TEST_F(OptionsGumpTest, ItemsAreDrawnWhileTheyFitAndScrollingSkipsTheFirst)
{
    Entries items;
    for (int i = 0; i < 12; ++i)
        items.insert(items.end(), {u"Slider", u"#SLIDER[0-255]%SoundVol"});
    OptionsGump* g = open(withTab(items));
    const int each = g->Items()[0]->GetHeight();
    const int fitting = (OptionsGump::kBottom - OptionsGump::kTop) / each;
    int top = 0;
    EXPECT_EQ(g->ItemAt(OptionsGump::kTop, top), g->Items()[0].get());
    EXPECT_NE(g->ItemAt(OptionsGump::kTop + each * fitting - 1, top), nullptr);
    EXPECT_EQ(g->ItemAt(OptionsGump::kTop + each * fitting, top), nullptr);
    EXPECT_EQ(g->scrollMaximum, 11);
    g->ScrollBy(1);
    EXPECT_EQ(g->ItemAt(OptionsGump::kTop, top), g->Items()[1].get());
    g->ScrollBy(0);
    g->ScrollBy(0);
    EXPECT_EQ(g->scrollPosition, 0);
    g->ScrollTo(5, 0); // a thumb without range moves nothing
    EXPECT_EQ(g->scrollPosition, 0);
    g->ScrollTo(50, 100);
    EXPECT_EQ(g->scrollPosition, 5);
}

TEST_F(OptionsGumpTest, ATabIsSelectedByAClickOnItsArt)
{
    OptionsGump* g = open({u"", u"##", u"#TAB0", u"A", u"a", u"##", u"#TAB7", u"H", u"h", u"Innocent", u"#HUE%HighlightColorInnocent"});
    EXPECT_EQ(g->currentTab, 0);
    click(g, 20, 45 + 66 * 2 + 10);
    EXPECT_EQ(g->currentTab, 2);
    click(g, g->width - 50, 45 + 66 * 2 + 10);
    EXPECT_EQ(g->currentTab, 7);
    EXPECT_EQ(g->scrollMaximum, 0);
}

TEST_F(OptionsGumpTest, TheSwatchOpensOneHuePickerWhoseChoiceTheItemTakes)
{
    OptionsGump* g = open(withTab({u"Innocent", u"#HUE%HighlightColorInnocent", u"Text", u"#COLOR%ChatColorText"}));
    const int top = itemTop(g, 0);
    click(g, 75, top + 3);
    ASSERT_NE(g->huePicker, nullptr);
    CHueGump* picker = g->huePicker;
    click(g, 75, top + 3); // a second click keeps the one picker
    EXPECT_EQ(g->huePicker, picker);
    picker->hue = 321;
    picker->Accept();
    h.drawFrame();
    EXPECT_EQ(g->huePicker, nullptr);
    EXPECT_EQ(g->Items()[0]->value, 321);
    EXPECT_EQ(HighlightHueTable[kNotorietyInnocent], 89);
    g->Apply();
    EXPECT_EQ(HighlightHueTable[kNotorietyInnocent], 321);

    // A picker still open when the window closes goes with it and hands nothing on.
    click(g, 75, itemTop(g, 1) + 3);
    ASSERT_NE(g->huePicker, nullptr);
    delete g;
    h.drawFrame();
    for (CGump* t = CGumpManager::First(); t != nullptr; t = t->NextSibling())
        EXPECT_EQ(t->IsHueGump(), 0);
}

TEST_F(OptionsGumpTest, EveryItemOfTheSampleDescriptionFindsItsRowInTheSettingsList)
{
    // A name the list does not know would leave a switch or colour out, and show a number, font
    // or choice as 0 that Apply then writes nowhere.
    const std::vector<std::u16string> entries = sampleinstall::optionsDescription();
    const OptionDescription d = parse(entries);
    ASSERT_GT(d.items.size(), 40u);
    for (const OptionItemSpec& spec : d.items) {
        std::string name;
        for (char16_t c : spec.name)
            name += static_cast<char>(c);
        const SettingRow* row = nullptr;
        switch (spec.kind) {
        case OptionItemKind::Checkbox:
            row = FindOptionRow(SettingOption::Bool, name);
            if (row == nullptr)
                row = FindOptionRow(SettingOption::Restart, name);
            break;
        case OptionItemKind::Color:
        case OptionItemKind::Hue:
            if (name == "%SpeechHue" || name == "%EmoteHue")
                continue; // the character's own hues: no row of kz.cfg
            row = FindOptionRow(SettingOption::Color, name);
            break;
        case OptionItemKind::Slider: row = FindOptionRow(SettingOption::Number, name); break;
        case OptionItemKind::Unifont: row = FindOptionRow(SettingOption::Font, name); break;
        case OptionItemKind::Radio: row = FindOptionRow(SettingOption::Choice, name); break;
        case OptionItemKind::Dummy: continue;
        }
        ASSERT_NE(row, nullptr) << name;
        // The lookup goes by the name's beginning: it must land on the very setting named.
        if (row->option == SettingOption::Restart && !name.empty() && name.back() == '$')
            name.pop_back();
        EXPECT_EQ(std::string(row->optionName), name);
    }
    OptionsGump* g = open(entries);
    EXPECT_EQ(g->Items().size(), d.items.size()); // none left out
}

/** Saves the options with the desktop, as the client's own host does for a character in the world. */
class OptionSavingDesktopHost final : public DesktopHost {
public:
    void SaveRelated() override { SaveConfigOptions(); }
};

/** What a new start reads: the store at its defaults, then kz.cfg and the character data. */
void startAgain()
{
    ResetConfigStore();
    ResetOptionsState();
    ResetPlayerFiles();
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    LoadCharData();
}

TEST_F(OptionsGumpTest, EveryItemOfTheSampleDescriptionReadsBackAsAppliedAfterANewStart)
{
    testsupport::ExpectDefaults({"sound", "music"});
    MemoryConfigFileStore files;
    SetConfigFileStore(&files);
    OptionSavingDesktopHost host;
    SetDesktopHost(&host);
    ResetConfigRunState(true);
    // A journal file named, and a colour kept as a hue (as stored files hold them).
    files.replace("kz.cfg", "Sound=on\r\nJournalSaveFile=journal.txt\r\nChatColorName=-33\r\n");
    startAgain();
    const Entries entries = sampleinstall::optionsDescription();
    const OptionDescription d = parse(entries);
    // First every item away from its default (a value the file gave that is no default stays),
    // then every item back at its default.
    for (const bool toDefaults : {false, true}) {
        SCOPED_TRACE(toDefaults ? "defaults" : "other values");
        OptionsGump* g = open(entries);
        ASSERT_EQ(g->Items().size(), d.items.size());
        std::vector<int32_t> set(d.items.size());
        std::vector<std::string> choices(d.items.size());
        for (size_t i = 0; i < d.items.size(); ++i) {
            const OptionItemSpec& spec = d.items[i];
            OptionItem& item = *g->Items()[i];
            const int32_t before = item.value;
            item.ResetToDefault();
            const int32_t def = item.value;
            if (!toDefaults) {
                const int32_t n = static_cast<int32_t>(i);
                switch (spec.kind) {
                case OptionItemKind::Checkbox: item.value = def != 0 ? 0 : 1; break;
                case OptionItemKind::Color: item.value = before != def ? before : 0x1234 + n; break;
                case OptionItemKind::Hue: item.value = 100 + n != def ? 100 + n : 99; break;
                case OptionItemKind::Slider: item.value = spec.minimum != def ? spec.minimum : spec.maximum; break;
                case OptionItemKind::Unifont: item.value = (def + 1) % 3; break;
                case OptionItemKind::Radio: {
                    // A click on the first row that is not the default.
                    const std::string fallback = GetTextOptionDefault(spec.name.c_str());
                    const int rows = static_cast<int>(spec.choices.size());
                    for (int r = 0; r < rows; ++r) {
                        std::string choice;
                        for (char16_t c : spec.choices[static_cast<size_t>(r)])
                            choice += static_cast<char>(c);
                        if (choice != fallback) {
                            item.HandleClick(80, item.GetHeight() - 25 * rows + 25 * r, 0);
                            choices[i] = choice;
                            break;
                        }
                    }
                    ASSERT_FALSE(choices[i].empty());
                    break;
                }
                case OptionItemKind::Dummy: break;
                }
            } else if (spec.kind == OptionItemKind::Radio) {
                choices[i] = GetTextOptionDefault(spec.name.c_str());
            }
            set[i] = item.value;
        }
        g->Apply();
        CGumpManager::DestroyGump(g);
        startAgain();
        OptionsGump* again = open(entries);
        for (size_t i = 0; i < d.items.size(); ++i) {
            const OptionItemSpec& spec = d.items[i];
            std::string name;
            for (char16_t c : spec.name)
                name += static_cast<char>(c);
            if (spec.kind == OptionItemKind::Radio) {
                EXPECT_EQ(GetTextOption(name.c_str()), choices[i]) << name;
            } else if (spec.kind != OptionItemKind::Dummy) {
                EXPECT_EQ(again->Items()[i]->value, set[i]) << name;
            }
        }
        CGumpManager::DestroyGump(again);
    }
    SetDesktopHost(nullptr);
    SetConfigFileStore(nullptr);
    ResetConfigRunState();
    ResetPlayerFiles();
}

TEST_F(OptionsGumpTest, HuesAppliedAtTheMainMenuReadBackAfterANewStart)
{
    MemoryConfigFileStore files;
    SetConfigFileStore(&files);
    DesktopHostOfTheWorld host;
    SetDesktopHost(&host);
    ResetConfigRunState(true);
    files.replace("kz.cfg", "Sound=on\r\n");
    startAgain();
    g_bInGame = false;
    // The hue items' Apply, then the window's save, at the main menu.
    SetColorOption("%SpeechHue", 77);
    SetColorOption("%EmoteHue", 88);
    CGumpManager::SaveDesktop();
    startAgain();
    EXPECT_EQ(CurrentSpeechHue, 77);
    EXPECT_EQ(CurrentEmoteHue, 88);
    SetDesktopHost(nullptr);
    SetConfigFileStore(nullptr);
    ResetConfigRunState();
    ResetPlayerFiles();
}

/** The filter page (tab 9) over filter data of the store. */
class OptionsFilterTest : public OptionsGumpTest {
protected:
    OptionsFilterTest()
    {
        ResetPlayerFiles();
        std::strcpy(FilterPassword, "abc");
    }
    ~OptionsFilterTest() override { ResetPlayerFiles(); }

    OptionsGump* openFilters(int extraCaptions = 0)
    {
        Entries e{u"", u"##", u"#TAB0", u"G", u"g", u"##", u"#TAB9", u"Filters", u"f"};
        for (int i = 0; i < 4 + extraCaptions; ++i)
            e.insert(e.end(), {u"Caption", u"#DUMMY"});
        return open(e);
    }
    static void setText(CInputControlGump* f, const std::string& text) { f->SetText(text); }
    static int children(OptionsGump* g, uint8_t onPage)
    {
        int n = 0;
        for (CGump* c = g->FirstChild(); c != nullptr; c = c->NextSibling())
            n += c->page == onPage && c->IsButtonGump() == 0 && c->IsToggleControl() == 0 && c->IsEditListGump() == 0 &&
                         c->IsUnicodeEditListGump() == 0 && c->IsInputControl() == 0
                     ? 1
                     : 0;
        return n;
    }
};

TEST_F(OptionsFilterTest, TheLockPromptGuardsTheFilterPageUntilTheRightPasswordIsGiven)
{
    FilterPWOn = 1;
    OptionsGump* g = openFilters();
    ASSERT_NE(g->lockPasswordField, nullptr);
    g->SetTab(9);
    EXPECT_EQ(g->page, OptionsGump::kLockPage);
    setText(g->lockPasswordField, "abz");
    g->HandleButtonPress(OptionsGump::kUnlock);
    EXPECT_EQ(messages, (std::vector<std::string>{"Password incorrect!"}));
    EXPECT_EQ(g->page, OptionsGump::kLockPage);
    setText(g->lockPasswordField, "abc");
    g->HandleButtonPress(OptionsGump::kUnlock);
    EXPECT_EQ(g->page, OptionsGump::kFilterPage);
    g->SetTab(0);
    EXPECT_EQ(g->page, 0);
    g->SetTab(9);
    EXPECT_EQ(g->page, OptionsGump::kFilterPage); // unlocked once is enough

    FilterPWOn = 0;
    OptionsGump* open2 = openFilters();
    EXPECT_EQ(open2->lockPasswordField, nullptr);
    open2->SetTab(9);
    EXPECT_EQ(open2->page, OptionsGump::kFilterPage);
}

TEST_F(OptionsFilterTest, ChangingThePasswordNeedsTwoEqualTexts)
{
    OptionsGump* g = openFilters();
    g->SetTab(9);
    g->HandleButtonPress(OptionsGump::kChangePassword);
    EXPECT_EQ(g->page, OptionsGump::kPasswordPage);
    EXPECT_EQ(g->newPasswordField->Text(), "");
    setText(g->newPasswordField, "new1");
    setText(g->confirmPasswordField, "new2");
    g->HandleButtonPress(OptionsGump::kPasswordOk);
    EXPECT_EQ(messages, (std::vector<std::string>{"Passwords did not match!"}));
    EXPECT_STREQ(FilterPassword, "abc");
    EXPECT_EQ(g->page, OptionsGump::kPasswordPage);
    g->HandleButtonPress(OptionsGump::kPasswordCancel);
    EXPECT_EQ(g->page, OptionsGump::kFilterPage);
    g->HandleButtonPress(OptionsGump::kChangePassword);
    setText(g->newPasswordField, "new1");
    setText(g->confirmPasswordField, "new1");
    g->HandleButtonPress(OptionsGump::kPasswordOk);
    EXPECT_STREQ(FilterPassword, "new1");
    EXPECT_EQ(g->page, OptionsGump::kFilterPage);
}

// Typed as a player types: the page's field has the keys at once, Tab goes to the second field,
// Enter presses OK (the lock's unlock).
TEST_F(OptionsFilterTest, ThePasswordPagesAreTypedIntoWithTabAndEnter)
{
    const auto type = [this](const std::u16string& keys) {
        for (char16_t c : keys)
            driver.typeChar(c);
    };
    OptionsGump* g = openFilters();
    g->SetTab(9);
    g->HandleButtonPress(OptionsGump::kChangePassword);
    type(u"new1\tnew1\r");
    EXPECT_STREQ(FilterPassword, "new1");
    EXPECT_EQ(g->page, OptionsGump::kFilterPage);
    EXPECT_TRUE(messages.empty());

    FilterPWOn = 1;
    OptionsGump* locked = openFilters();
    locked->SetTab(9);
    type(u"new1\r");
    EXPECT_EQ(locked->page, OptionsGump::kFilterPage);
    FilterPWOn = 0;
}

TEST_F(OptionsFilterTest, TheRevealAreaShowsTheWordListAndExtraCaptionsAreLeftOut)
{
    OptionsGump* g = openFilters(3);
    EXPECT_EQ(children(g, OptionsGump::kFilterPage), 4 + 1); // four captions and the reveal caption
    g->SetTab(9);
    EXPECT_EQ(g->wordList->page, OptionsGump::kHiddenPage);
    g->HandleButtonPress(OptionsGump::kRevealWords);
    EXPECT_EQ(g->wordList->page, OptionsGump::kFilterPage);
    EXPECT_EQ(g->revealButton->page, OptionsGump::kHiddenPage);
    EXPECT_EQ(g->revealCaption->page, OptionsGump::kHiddenPage);
}

TEST_F(OptionsFilterTest, ApplyCopiesTheSwitchesAndListsAndKeepsTheEntriesPastTheirRows)
{
    ObscenityFilter = 1;
    // More entries than the rows hold, and more than any fixed table did: each word a whole 30 units.
    ObsceneWords.clear();
    for (int i = 0; i < 300; ++i)
        ObsceneWords.push_back(u"w" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + std::u16string(28, u'x'));
    IgnoreList.assign(300, IgnoreEntry{});
    for (int i = 0; i < 300; ++i) {
        std::snprintf(IgnoreList[i].name, sizeof IgnoreList[i].name, "Name%d", i);
        IgnoreList[i].serial = 100 + i;
    }
    CopyConfigText(IgnoreList[1].name, std::string(kIgnoreNameLength, 'F').c_str());
    OptionsGump* g = openFilters();
    EXPECT_EQ(g->wordList->RowCount(), 80);   // the list's limit: no room for the empty row
    EXPECT_EQ(g->ignoreList->RowCount(), 20);
    g->obscenitySwitch->ticked = 0;
    g->passwordLockSwitch->ticked = 1;
    g->ignoreList->FirstRow()->control->SetText("Renamed");
    g->Apply();
    EXPECT_EQ(ObscenityFilter, 0);
    EXPECT_EQ(FilterPWOn, 1);
    // The rows (a full list keeps its last row), then the stored entries the lists had no rows for.
    ASSERT_EQ(ObsceneWords.size(), 300u);
    EXPECT_EQ(ObsceneWords[79], u"wB" + std::u16string(28, u'x')) << "a word in a row keeps all 30 units";
    EXPECT_EQ(ObsceneWords[84], u"wG" + std::u16string(28, u'x'));
    EXPECT_EQ(ObsceneWords[299], u"wN" + std::u16string(28, u'x'));
    ASSERT_EQ(IgnoreList.size(), 300u);
    EXPECT_STREQ(IgnoreList[0].name, "Renamed");
    EXPECT_EQ(std::string(IgnoreList[1].name), std::string(kIgnoreNameLength, 'F')) << "a name in a row keeps all 30 bytes";
    EXPECT_STREQ(IgnoreList[19].name, "Name19");
    EXPECT_EQ(IgnoreList[19].serial, 119u);
    EXPECT_STREQ(IgnoreList[299].name, "Name299");
    EXPECT_EQ(IgnoreList[299].serial, 399u);
    // Both lists were saved: they load back as applied.
    const std::vector<std::u16string> appliedWords = ObsceneWords;
    ResetPlayerFiles();
    LoadFilterLists();
    EXPECT_EQ(ObsceneWords, appliedWords);
    ASSERT_EQ(IgnoreList.size(), 300u);
    EXPECT_EQ(IgnoreList[299].serial, 399u);

    // With room, the "(new)" and the empty last rows are not entries. (A save puts what changed
    // into the files as they are: they start empty here.)
    ResetPlayerFiles();
    ASSERT_TRUE(ReplaceConfigFileBytes("ignore.lst", ""));
    ASSERT_TRUE(ReplaceConfigFileBytes("kzbscene.lst", ""));
    IgnoreList.assign(1, IgnoreEntry{});
    std::strcpy(IgnoreList[0].name, "Bob");
    ObsceneWords.assign(1, u"darn");
    OptionsGump* small = openFilters();
    small->Apply();
    EXPECT_EQ(IgnoreList.size(), 1u);
    ASSERT_EQ(ObsceneWords.size(), 1u);
    EXPECT_EQ(ObsceneWords[0], u"darn");
}

TEST_F(OptionsFilterTest, DefaultsOnTheFilterPageEmptyTheWordsAndKeepTheIgnoreList)
{
    ObscenityFilter = 1;
    ObsceneWords = {u"darn", u"drat"};
    IgnoreList.assign(1, IgnoreEntry{});
    std::strcpy(IgnoreList[0].name, "Bob");
    FilterPWOn = 1;
    OptionsGump* g = openFilters();
    g->SetTab(9);
    g->HandleButtonPress(OptionsGump::kDefaults);
    h.drawFrame();
    EXPECT_EQ(g->obscenitySwitch->ticked, 0);
    EXPECT_EQ(g->wordList->RowCount(), 1);
    EXPECT_EQ(g->wordList->FirstRow()->field->Text(), u"");
    EXPECT_EQ(g->ignoreList->RowCount(), 2);
    EXPECT_EQ(g->passwordLockSwitch->ticked, 1);
    g->Apply();
    EXPECT_TRUE(ObsceneWords.empty());
    EXPECT_EQ(IgnoreList.size(), 1u);
}

TEST_F(OptionsFilterTest, DefaultsOnTheFilterPageAlsoDropTheWordsPastTheListsRows)
{
    ObsceneWords.assign(90, u"darn");
    OptionsGump* g = openFilters();
    g->SetTab(9);
    g->HandleButtonPress(OptionsGump::kDefaults);
    g->Apply();
    EXPECT_TRUE(ObsceneWords.empty());
}

/** The macro page (tab 4) over two loaded macros. */
class OptionsMacroTest : public OptionsGumpTest {
protected:
    OptionsMacroTest()
    {
        ReadKeyNames(nullptr);
        ReadMacros(testsupport::buildMacroFile({{"F1 0 0 0", {"Say hello", "Bow"}}, {"F2 1 0 1", {"Salute"}}}));
        SetMacroServices(&CApp::macroServices());
    }
    ~OptionsMacroTest() override
    {
        SetMacroServices(nullptr);
        ReplaceMacros({});
    }

    OptionsGump* openMacros(int extraCaptions = 0)
    {
        Entries e{u"", u"##", u"#TAB0", u"G", u"g", u"##", u"#TAB4", u"Macros", u"m"};
        for (int i = 0; i < 6 + extraCaptions; ++i)
            e.insert(e.end(), {u"Caption", u"#DUMMY"});
        OptionsGump* g = open(e);
        g->SetTab(4);
        return g;
    }
    /** The current macro as the page shows it: key field, Shift, Alt, Ctrl, and the list's actions (blank rows as 0). */
    static std::string shown(OptionsGump* g)
    {
        std::string out = g->keyField->Text() + " " + std::to_string(g->shiftSwitch->ticked) +
                          std::to_string(g->altSwitch->ticked) + std::to_string(g->ctrlSwitch->ticked) + " :";
        for (const CMacroCmdGump* row : g->commandList->Rows())
            out += " " + std::to_string(row->Action());
        return out;
    }
    /** Presses one of the page's buttons with the mouse. */
    void press(OptionsGump* g, int id)
    {
        for (CGump* c = g->FirstChild(); c != nullptr; c = c->NextSibling())
            if (c->IsButtonGump() != 0 && static_cast<CButtonGump*>(c)->buttonId == id && c->page == OptionsGump::kMacroPage) {
                click(g, c->x + 5, c->y + 5);
                return;
            }
        FAIL() << "no button " << id;
    }
};

TEST_F(OptionsMacroTest, TheButtonsWalkAddAndDeleteTheWorkingCopyOnly)
{
    OptionsGump* g = openMacros(2);
    EXPECT_EQ(g->page, OptionsGump::kMacroPage);
    // Six captions at their places; the two beyond them are left out.
    int captions = 0;
    for (CGump* c = g->FirstChild(); c != nullptr; c = c->NextSibling())
        captions += c->page == OptionsGump::kMacroPage && c->IsButtonGump() == 0 && c->IsToggleControl() == 0 &&
                            c->IsInputControl() == 0 && c != g->commandList
                        ? 1
                        : 0;
    EXPECT_EQ(captions, 6);

    struct Step {
        int button;
        int current;
        std::string shown;
    };
    const Step steps[] = {
        {0, 0, "F1 000 : 1 18 0"},
        {OptionsGump::kPreviousMacro, 0, "F1 000 : 1 18 0"}, // nothing before the first
        {OptionsGump::kNextMacro, 1, "F2 101 : 19 0"},
        {OptionsGump::kNextMacro, 1, "F2 101 : 19 0"},       // nothing after the last
        {OptionsGump::kNewMacro, 2, " 000 : 0"},
        {OptionsGump::kPreviousMacro, 1, "F2 101 : 19 0"},
        {OptionsGump::kDeleteMacro, 1, " 000 : 0"},          // its successor shows
        {OptionsGump::kDeleteMacro, 0, "F1 000 : 1 18 0"},   // the last went: its predecessor shows
        {OptionsGump::kDeleteMacro, -1, " 000 : 0"},         // none left: no current macro
        {OptionsGump::kDeleteMacro, -1, " 000 : 0"},
        {OptionsGump::kNextMacro, -1, " 000 : 0"},
        {OptionsGump::kNewMacro, 0, " 000 : 0"},
    };
    for (const Step& step : steps) {
        if (step.button != 0)
            press(g, step.button);
        EXPECT_EQ(g->currentMacro, step.current) << step.button;
        EXPECT_EQ(shown(g), step.shown) << step.button;
    }
    EXPECT_EQ(g->workingMacros.size(), 1u);
    EXPECT_EQ(Macros().macros.size(), 2u); // nothing reaches the live macros before Apply

    // Without macros the page opens on one empty record; defaults on tab 4 touch no macro.
    ReplaceMacros({});
    OptionsGump* empty = openMacros();
    EXPECT_EQ(empty->workingMacros.size(), 1u);
    EXPECT_EQ(empty->currentMacro, 0);
    ReadMacros(testsupport::buildMacroFile({{"F1 0 0 0", {"Bow"}}}));
    OptionsGump* kept = openMacros();
    kept->HandleButtonPress(OptionsGump::kDefaults);
    EXPECT_EQ(shown(kept), "F1 000 : 18 0");
}

TEST_F(OptionsMacroTest, AKeyPressedInTheKeyFieldBecomesTheMacrosKeyAndDoesNothingElse)
{
    OptionsGump* g = openMacros();
    click(g, 150, 170); // the key field takes the keyboard
    ASSERT_EQ(CGumpManager::Focus(), g->keyField);
    // F2 starts the second macro anywhere else; here it is only the first macro's new key.
    driver.keyDown(platform::vk::F1 + 1, true, true, false);
    driver.typeChar('x');
    EXPECT_EQ(Macros().running, nullptr);
    EXPECT_EQ(g->workingMacros[0].key, platform::vk::F1 + 1);
    EXPECT_EQ(g->workingMacros[0].keyData, 60u << 16);
    EXPECT_EQ(g->keyField->Text(), "F2");
    // A key that no scan code gives could not be saved: it is ignored.
    driver.keyDown(platform::vk::F1 + 20);
    EXPECT_EQ(g->workingMacros[0].key, platform::vk::F1 + 1);
    // The switches set the modifiers.
    click(g, 258 + 4, 186 + 4);
    click(g, 258 + 4, 130 + 4);
    EXPECT_TRUE(g->workingMacros[0].ctrl);
    EXPECT_TRUE(g->workingMacros[0].shift);
    EXPECT_FALSE(g->workingMacros[0].alt);
    EXPECT_EQ(shown(g), "F2 101 : 1 18 0");

    // Once the field has let go of the keyboard, the key runs its macro again.
    press(g, OptionsGump::kNextMacro);
    EXPECT_EQ(CGumpManager::Focus(), nullptr);
    driver.keyDown(platform::vk::F1 + 1, true, true, false);
    EXPECT_NE(Macros().running, nullptr);
}

TEST_F(OptionsMacroTest, ACommandEditedOnThePageIsAppliedAndSavedInItsPlaceInApply)
{
    OptionsGump* g = openMacros();
    // The blank row after Bow becomes Say, typed into.
    CMacroCmdGump* blank = g->commandList->Rows().back();
    blank->actionField->value = MA_Say;
    blank->actionField->SetText(MacroEditorActionName(MA_Say));
    blank->OnChildChanged(blank->actionField);
    g->commandList->ScrollDown();
    h.drawFrame();
    ASSERT_EQ(blank->visible, 1);
    ASSERT_NE(blank->textField, nullptr);
    int tx = 12, ty = 5;
    blank->textField->GumpToScreenCoords(tx, ty);
    driver.click(tx, ty);
    for (char c : std::string("bye"))
        driver.typeChar(static_cast<uint16_t>(c));
    // A new macro with a key and no command, and an empty one that is left out.
    press(g, OptionsGump::kNewMacro);
    click(g, 150, 170);
    driver.keyDown(platform::vk::F1 + 2);
    press(g, OptionsGump::kNewMacro);
    EXPECT_EQ(Macros().macros.at(0).actions.size(), 2u);

    Macros().running = &Macros().macros[1];
    g->HandleButtonPress(OptionsGump::kApply);
    EXPECT_EQ(Macros().running, nullptr); // the list it ran from is gone
    const std::string expected = "F1 0 0 0\nSay hello\nBow \nSay bye\n########\nF2 1 0 1\nSalute \n########\nF3 0 0 0\n########\n";
    EXPECT_EQ(WriteMacros(), expected);
    const std::optional<std::string> saved = ReadConfigFile("macros.txt", "r");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, expected);
    // The keys of the applied macros run them.
    ASSERT_EQ(MacroKeyList.size(), 3u);
    EXPECT_EQ(MacroKeyList[2].virtualKey, platform::vk::F1 + 2);
    EXPECT_EQ(MacroKeyList[2].macroIndex, 2);
}

} // namespace
