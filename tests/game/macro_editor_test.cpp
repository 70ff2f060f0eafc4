/** @file Tests of the macro command editor: the action and argument tables, the row rules, the arrows, the drop-downs through the window procedure, and the editor over the loaded macros. */
#include "client/gumps/game/macro_editor.h"

#include "client/core/app.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/mouse_manager.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/skill_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;
using Choices = std::vector<MacroChoice>;
using Kind = MacroArgumentKind;

/** The skill and spell tables the editor reads, put back after each test. */
class NamedTables {
public:
    NamedTables()
    {
        // Skill 1 cannot be used (flag bit 0 clear), skill 4 has no name.
        testsupport::setSkillNames({{"Tracking", 1}, {"Alchemy", 0}, {"Begging", 1}, {"Anatomy", 3}, {"", 1}});
        MacroSpellNames() = {"Ember Touch (Ka Ka)", "Frost Ward (Vo)", "Mist Step", "", "Gale Call (Lo)"};
    }
    ~NamedTables()
    {
        SkillNames().SetPlaceholders();
        MacroSpellNames().clear();
    }
};

std::vector<std::string> captions(const Choices& choices)
{
    std::vector<std::string> out;
    for (const MacroChoice& c : choices)
        out.push_back(c.caption);
    return out;
}

TEST(MacroEditorTables, EachActionEditsItsArgumentWithItsOwnKindOfField)
{
    const NamedTables tables;
    struct Case {
        int action;
        Kind kind;
        std::vector<std::string> offered;
    };
    const std::vector<std::string> windows = {"Configuration", "Paperdoll", "Status",  "Journal",  "Skills",        "Spellbook",
                                              "Chat",          "Backpack",  "Overview", "Mail",    "PartyManifest", "PartyChat"};
    std::vector<std::string> resized = windows;
    resized.erase(resized.begin() + 8, resized.begin() + 10);
    const std::vector<std::string> directions = {"NW (top)",    "N (topright)",   "NE (right)", "E (bottomright)",
                                                 "SE (bottom)", "S (bottomleft)", "SW (left)",  "W (topleft)"};
    const Case cases[] = {
        {MA_None, Kind::None, {}},
        {MA_Say, Kind::Text, {}},
        {MA_Emote, Kind::Text, {}},
        {MA_Whisper, Kind::Text, {}},
        {MA_Yell, Kind::Text, {}},
        {MA_Delay, Kind::Text, {}},
        {MA_Command, Kind::Text, {}},
        {MA_Walk, Kind::Direction, directions},
        {MA_Open, Kind::Window, windows},
        {MA_Close, Kind::Window, windows},
        {MA_Minimize, Kind::Window, resized},
        {MA_Maximize, Kind::Window, resized},
        // Usable, named skills only, in name order.
        {MA_UseSkill, Kind::Skill, {"Anatomy", "Begging", "Tracking"}},
        // Up to the first spell without a name, each up to its "(".
        {MA_CastSpell, Kind::Spell, {"Ember Touch", "Frost Ward", "Mist Step"}},
        {MA_ArmDisarm, Kind::Hand, {"Left Hand", "Right Hand"}},
        {MA_LastSkill, Kind::None, {}},
        {MA_WresStun, Kind::None, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroArgumentKindOf(c.action), c.kind) << "action " << c.action;
        EXPECT_EQ(captions(MacroArgumentChoices(c.action)), c.offered) << "action " << c.action;
    }
    EXPECT_EQ(MacroArgumentChoices(MA_UseSkill), (Choices{{3, "Anatomy"}, {2, "Begging"}, {0, "Tracking"}}));
    EXPECT_EQ(MacroArgumentChoices(MA_ArmDisarm), (Choices{{1, "Left Hand"}, {2, "Right Hand"}}));
    EXPECT_EQ(MacroArgumentChoices(MA_Minimize)[8], (MacroChoice{10, "PartyManifest"}));

    // The action list: 1 to 36 without Command, then "(NONE)"; an existing Command row still has its name.
    const Choices actions = MacroActionChoices();
    ASSERT_EQ(actions.size(), 36u);
    EXPECT_EQ(actions.front(), (MacroChoice{1, "Say"}));
    EXPECT_EQ(actions[28], (MacroChoice{29, "CircleTrans"}));
    EXPECT_EQ(actions[29], (MacroChoice{31, "CloseGumps"}));
    EXPECT_EQ(actions[34], (MacroChoice{36, "WresStun"}));
    EXPECT_EQ(actions.back(), (MacroChoice{kMacroNoneAction, "(NONE)"}));
    EXPECT_EQ(MacroEditorActionName(MA_Command), "Command");
    EXPECT_EQ(MacroEditorActionName(0), "NULL");
    EXPECT_EQ(MacroEditorActionName(37), "37 missing name");
}

TEST(MacroEditorTables, AStoredArgumentOpensOnItsEntryOrTheFirstOne)
{
    NamedTables tables;
    struct Case {
        int action;
        int argument;
        MacroChoice shown;
    };
    const Case cases[] = {
        {MA_Walk, 3, {3, "E (bottomright)"}},
        {MA_Walk, 9, {0, "NW (top)"}},            // outside the table: its first entry
        {MA_Minimize, 8, {8, "Overview"}},        // a window the list does not offer is still named
        {MA_Open, 11, {11, "PartyChat"}},
        {MA_ArmDisarm, 0, {1, "Left Hand"}},      // shown and kept alike
        {MA_ArmDisarm, 2, {2, "Right Hand"}},
        {MA_CastSpell, 1, {1, "Frost Ward"}},
        {MA_CastSpell, 40, {0, "Ember Touch"}},
        {MA_UseSkill, 0, {0, "Tracking"}},
        {MA_UseSkill, 1, {2, "Begging"}},         // not usable: the next usable one
        {MA_UseSkill, 4, {0, "Tracking"}},        // none usable after it: the first usable one
        {MA_UseSkill, 700, {0, "Tracking"}},
        {MA_UseSkill, -3, {0, "Tracking"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacroArgumentShown(c.action, c.argument), c.shown) << "action " << c.action << " argument " << c.argument;

    // Without a usable skill, or before the tables are loaded, nothing is shown and the stored
    // number is kept (a row that is not touched saves what it read).
    testsupport::setSkillNames({{"Tracking", 0}, {"Alchemy", 0}, {"Begging", 0}, {"Anatomy", 2}, {"", 0}});
    EXPECT_EQ(MacroUsableSkillFrom(0), -1);
    EXPECT_EQ(MacroArgumentShown(MA_UseSkill, 3), (MacroChoice{3, ""}));
    testsupport::setSkillNames({});
    MacroSpellNames().clear();
    EXPECT_TRUE(MacroArgumentChoices(MA_UseSkill).empty());
    EXPECT_EQ(MacroArgumentShown(MA_CastSpell, 5), (MacroChoice{5, ""}));
}

// ---- The list in a window ---------------------------------------------------------------------

constexpr int kActionWidth = 80, kArgumentWidth = 120, kFieldHeight = 16;
constexpr int kBoxWidth = 90;
constexpr int kBoxTop = 4, kBoxBottom = 4;

/** Stands in for the options window's macro page: it copies the list's commands into its macro. */
class MacroPage : public CGump {
public:
    MacroPage(int x0, int y0)
    {
        x = x0;
        y = y0;
        width = 500;
        height = 360;
        GumpBitmap* frame = MakeFrame(0, width, height);
        std::fill(frame->pixels.begin(), frame->pixels.end(), uint16_t{0x0101});
        AttachToParent(nullptr);
    }
    void OnChildChanged(CGump* child) override
    {
        ++reports;
        if (child == list && macro != nullptr)
            macro->actions = list->Commands();
    }
    void OnRButtonUp(int, int) override { ++rightClicks; }

    CMacroListGump* list = nullptr;
    Macro* macro = nullptr;
    int reports = 0;
    int rightClicks = 0;
};

class MacroEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.addGumpArt(CMacroCmdGump::kActionArt, TestImage::solid(kActionWidth, kFieldHeight - 1, 0x0210));
        h.addGumpArt(CMacroCmdGump::kArgumentArt, TestImage::solid(kArgumentWidth, kFieldHeight - 1, 0x0220));
        h.addGumpArt(CMacroListGump::kUpArt, TestImage::solid(8, 8, 0x0230));
        h.addGumpArt(CMacroListGump::kUpHoverArt, TestImage::solid(8, 8, 0x0231));
        h.addGumpArt(CMacroListGump::kDownArt, TestImage::solid(8, 8, 0x0240));
        h.addGumpArt(CMacroListGump::kDownHoverArt, TestImage::solid(8, 8, 0x0241));
        h.addGumpArt(CMacroCmdGump::kListBoxArt, TestImage::solid(kBoxWidth, kBoxTop, 0x0250));
        for (int i = 1; i <= 3; ++i)
            h.addGumpArt(CMacroCmdGump::kListBoxArt + i, TestImage::solid(kBoxWidth - 10, 5, 0x0251));
        h.addGumpArt(CMacroCmdGump::kListBoxArt + 4, TestImage::solid(kBoxWidth, kBoxBottom, 0x0252));
        h.useFixedWidthFonts(6, 8);
        h.start();
        UnicodeSpeech = 0;
        page = new MacroPage(20, 20);
        // As the options window places it: 314 x 70 at (130, 220), ten rows.
        list = new CMacroListGump(130, 220, 314, 70, 0, 10);
        list->AttachToParent(page);
        page->list = list;
    }
    void TearDown() override
    {
        CApp::FreeMacros();
        UnicodeSpeech = 0;
    }

    /** The rows' actions from the top down (0 for a blank row). */
    std::vector<int> actions() const
    {
        std::vector<int> out;
        for (const CMacroCmdGump* row : list->Rows())
            out.push_back(row->Action());
        return out;
    }
    std::vector<int> ys() const
    {
        std::vector<int> out;
        for (const CMacroCmdGump* row : list->Rows())
            out.push_back(row->y);
        return out;
    }
    std::vector<int> shown() const
    {
        std::vector<int> out;
        for (const CMacroCmdGump* row : list->Rows())
            out.push_back(row->visible);
        return out;
    }
    static std::vector<MacroAction> commands(const std::vector<int>& types)
    {
        std::vector<MacroAction> out;
        for (int t : types)
            out.push_back({t, 0, ""});
        return out;
    }
    /** Sets a row's action as a pick from its list does, outside any input event (a deletion is done at once). */
    static void pick(CMacroCmdGump* row, int action)
    {
        row->actionField->value = action;
        row->actionField->SetText(MacroEditorActionName(action));
        row->OnChildChanged(row->actionField);
    }
    /** The screen point inside a gump at (dx, dy) from its corner. */
    static std::pair<int, int> at(const CGump* g, int dx, int dy)
    {
        int sx = dx, sy = dy;
        g->GumpToScreenCoords(sx, sy);
        return {sx, sy};
    }
    /**
     * Presses a drop-down field, then holds the pointer under the box until the item shows, moves
     * onto it and lets go: the way a player picks from the list.
     */
    void choose(CInputControlGump* field, const std::string& caption)
    {
        const auto [fx, fy] = at(field, 5, 5);
        driver.move(fx, fy);
        driver.leftDown(fx, fy);
        auto* box = dynamic_cast<CListBoxControlGump*>(MouseManager::Capture());
        ASSERT_NE(box, nullptr);
        int item = -1;
        for (int i = 0; i < box->ItemCount(); ++i)
            if (box->ItemText(i) == caption)
                item = i;
        ASSERT_GE(item, 0) << caption;
        for (int guard = 0; guard < 100 && box->scrolling != 0 && item >= box->firstShown + box->visibleRows; ++guard) {
            driver.move(box->x + 10, box->y + box->height + 10);
            driver.pass();
        }
        const int row = item - box->firstShown;
        const auto [bx, by] = at(box, 10, kBoxTop + row * CListBoxControlGump::kRowHeight + 5);
        driver.move(bx, by);
        driver.pass();
        ASSERT_EQ(box->hoveredItem, item);
        driver.leftUp(bx, by);
        driver.pass();
    }

    /** Every drawn pixel of the gump's picture is on the presented frame where the gump stands. */
    ::testing::AssertionResult showsItsPicture(CGump* g)
    {
        const GumpBitmap* picture = g->Frame(0);
        if (picture == nullptr)
            return ::testing::AssertionFailure() << "no picture";
        int painted = 0;
        for (int py = 0; py < picture->height; ++py)
            for (int px = 0; px < picture->width; ++px) {
                const uint16_t want = picture->pixel(px, py);
                if (want == 0)
                    continue;
                ++painted;
                const auto [sx, sy] = at(g, px, py);
                if (h.framePixel(sx, sy) != want)
                    return ::testing::AssertionFailure() << "pixel " << px << "," << py << " shows " << h.framePixel(sx, sy)
                                                         << " instead of " << want;
            }
        return painted > 0 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "a blank picture";
    }

    GumpHarness h;
    GumpEventDriver driver{h};
    NamedTables tables;
    MacroPage* page = nullptr;
    CMacroListGump* list = nullptr;
};

TEST_F(MacroEditorTest, RowsStand26ApartAndTheArrowsScrollThemAsTheListSays)
{
    list->SetCommands(commands({MA_Bow, MA_Salute}));
    // Three rows in a list 70 high: the third is hidden until the down arrow is pressed.
    EXPECT_EQ(ys(), (std::vector<int>{14, 40, 66}));
    EXPECT_EQ(shown(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(list->Rows()[0]->x, 10);
    EXPECT_EQ(list->scrollUpButton->visible, 0);
    ASSERT_EQ(list->scrollDownButton->visible, 1);
    EXPECT_EQ(list->scrollDownButton->x, 314 - 8);
    EXPECT_EQ(list->scrollDownButton->y, 70 - 14);

    struct Step {
        bool down;
        std::vector<int> ys;
        std::vector<int> shown;
        int up, downShown;
    };
    const Step steps[] = {
        {true, {-12, 14, 40}, {0, 1, 1}, 1, 1},
        {true, {-38, -12, 14}, {0, 0, 1}, 1, 0}, // exactly two lay below: the down arrow goes
        {true, {-38, -12, 14}, {0, 0, 1}, 1, 0}, // one below: nothing moves
        {false, {-12, 14, 40}, {0, 1, 1}, 1, 1},
        {false, {14, 40, 66}, {1, 1, 0}, 0, 1},  // that was the only row above: the up arrow goes
        {false, {14, 40, 66}, {1, 1, 0}, 0, 1},
    };
    for (const Step& s : steps) {
        // The arrows are pressed through the window procedure while they show, else called.
        CButtonGump* arrow = s.down ? list->scrollDownButton : list->scrollUpButton;
        if (arrow->visible != 0) {
            const auto [ax, ay] = at(arrow, 3, 3);
            driver.click(ax, ay);
        } else {
            s.down ? list->ScrollDown() : list->ScrollUp();
        }
        EXPECT_EQ(ys(), s.ys);
        EXPECT_EQ(shown(), s.shown);
        EXPECT_EQ(list->scrollUpButton->visible, s.up);
        EXPECT_EQ(list->scrollDownButton->visible, s.downShown);
    }
    // A right click on the list is the window's.
    const auto [lx, ly] = at(list, 300, 30);
    driver.rightClick(lx, ly);
    EXPECT_EQ(page->rightClicks, 1);
}

TEST_F(MacroEditorTest, TheLastRowStaysBlankWhileThereIsRoomAndNoneDeletesItsRow)
{
    struct Case {
        const char* what;
        std::vector<int> before;  // the commands the list opens with
        int row;                  // the row picked
        int action;               // what is picked for it
        std::vector<int> after;   // the rows' actions then
        int reports;              // how often the window hears of it
    };
    const Case cases[] = {
        {"filling the blank last row adds a blank row", {MA_Bow}, 1, MA_Salute, {MA_Bow, MA_Salute, 0}, 1},
        {"another action for a row keeps the rows", {MA_Bow, MA_Salute}, 0, MA_OpenDoor, {MA_OpenDoor, MA_Salute, 0}, 1},
        {"a full list adds none", {1, 6, 7, 12, 14, 16, 17, 18, 19}, 9, MA_Bow, {1, 6, 7, 12, 14, 16, 17, 18, 19, MA_Bow}, 1},
        {"(NONE) on a middle row moves the rows below up", {MA_Bow, MA_Salute, MA_AllNames}, 1, kMacroNoneAction,
         {MA_Bow, MA_AllNames, 0}, 1},
        {"(NONE) on the blank last row puts a blank row in its place", {MA_Bow}, 1, kMacroNoneAction, {MA_Bow, 0}, 1},
        {"(NONE) on the only command leaves the blank row", {MA_Bow}, 0, kMacroNoneAction, {0}, 1},
        {"(NONE) in a full list makes room for a blank row", {6, 7, 12, 14, 16, 17, 18, 19, 20, 21}, 3, kMacroNoneAction,
         {6, 7, 12, 16, 17, 18, 19, 20, 21, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->SetCommands(commands(c.before));
        page->reports = 0;
        ASSERT_LT(static_cast<size_t>(c.row), list->Rows().size());
        pick(list->Rows()[static_cast<size_t>(c.row)], c.action);
        EXPECT_EQ(actions(), c.after);
        EXPECT_EQ(page->reports, c.reports);
        // Still 26 apart from the first row down, each shown only when wholly inside.
        for (size_t i = 0; i < list->Rows().size(); ++i) {
            EXPECT_EQ(list->Rows()[i]->y, 14 + 26 * static_cast<int>(i));
            EXPECT_EQ(list->Rows()[i]->visible, 14 + 26 * static_cast<int>(i) + 26 <= 70 ? 1 : 0);
        }
    }
    // The commands are the rows with an action, in order.
    list->SetCommands({{MA_Say, 0, "hello"}, {MA_Walk, 3, ""}, {MA_Command, 0, "raw"}, {MA_ArmDisarm, 2, ""}});
    const std::vector<MacroAction> back = list->Commands();
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].text, "hello");
    EXPECT_EQ(back[1].number, 3);
    EXPECT_EQ(back[2].type, MA_Command); // not offered, but an existing one shows and is kept
    EXPECT_EQ(back[2].text, "raw");
    EXPECT_EQ(back[3].number, 2);
    // A text longer than the field's typing limit is kept whole.
    const std::string longText(120, 'x');
    list->SetCommands({{MA_Say, 0, longText}});
    EXPECT_EQ(list->Commands().at(0).text, longText);
}

TEST_F(MacroEditorTest, PicksFromTheDropDownsChangeTheRowAndNoneDeletesItThroughTheWindowProcedure)
{
    list->SetCommands({{MA_Walk, 0, ""}, {MA_Bow, 0, ""}});
    CMacroCmdGump* walk = list->Rows()[0];
    // The argument field stands beside the action field; its box opens under it, 4 pixels wider.
    ASSERT_NE(walk->argumentField, nullptr);
    EXPECT_EQ(walk->argumentField->x, 4 + kActionWidth + 4);
    EXPECT_EQ(walk->textField, nullptr);
    {
        const auto [fx, fy] = at(walk->argumentField, 5, 5);
        driver.move(fx, fy);
        driver.leftDown(fx, fy);
        auto* box = dynamic_cast<CListBoxControlGump*>(MouseManager::Capture());
        ASSERT_NE(box, nullptr);
        const GumpRect field = walk->argumentField->ScreenRect();
        EXPECT_EQ(box->x, field.left - 2);
        EXPECT_EQ(box->y, field.bottom + 1);
        EXPECT_EQ(box->width, walk->argumentField->width + 4);
        EXPECT_EQ(box->ItemCount(), 8);
        EXPECT_EQ(box->scrolling, 0);
        // The field and the box show what they painted (their text and items over their art),
        // not the bare art.
        h.drawFrame();
        EXPECT_TRUE(showsItsPicture(box));
        EXPECT_TRUE(showsItsPicture(walk->argumentField));
        EXPECT_TRUE(showsItsPicture(walk->actionField));
        driver.leftUp(fx, fy); // let go on the field: nothing chosen
        driver.pass();
    }
    choose(walk->argumentField, "E (bottomright)");
    EXPECT_EQ(walk->Command().number, 3);
    EXPECT_EQ(walk->argumentField->Text(), "E (bottomright)");

    // A new action rebuilds the argument field: Say takes a text field, typed into.
    page->reports = 0;
    choose(walk->actionField, "Say");
    ASSERT_NE(walk->textField, nullptr);
    EXPECT_EQ(walk->argumentField, nullptr);
    const auto [tx, ty] = at(walk->textField, 12, 5);
    driver.click(tx, ty);
    for (char c : std::string("hi"))
        driver.typeChar(static_cast<uint16_t>(c));
    EXPECT_EQ(walk->Command().type, MA_Say);
    EXPECT_EQ(walk->Command().text, "hi");
    EXPECT_EQ(page->reports, 3); // the action, then each kept key

    // "(NONE)", the last entry of the action list (scrolled to), deletes the row: the list tells
    // the window once, and the rows below move up.
    page->reports = 0;
    choose(walk->actionField, "(NONE)");
    EXPECT_EQ(actions(), (std::vector<int>{MA_Bow, 0}));
    EXPECT_EQ(page->reports, 1);
    h.drawFrame();
    EXPECT_EQ(list->Rows()[0]->y, 14);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
}

TEST_F(MacroEditorTest, AListBoxLeftOpenGoesWithTheList)
{
    list->SetCommands({{MA_Walk, 0, ""}});
    const auto [fx, fy] = at(list->Rows()[0]->argumentField, 5, 5);
    driver.move(fx, fy);
    driver.leftDown(fx, fy);
    CGump* box = MouseManager::Capture();
    ASSERT_NE(box, nullptr);
    CGumpManager::DestroyGump(page);
    EXPECT_FALSE(IsLiveGump(box) && !box->closing);
    driver.leftUp(fx, fy);
    driver.pass();
}

// ---- The editor over the loaded macros ----------------------------------------------------------

TEST_F(MacroEditorTest, EditsMadeInTheEditorAreSavedAsTheMacroFileWritesThem)
{
    ReadKeyNames(nullptr);
    ReadMacros(testsupport::buildMacroFile({
        {"F1 0 0 0", {"Say hello", "Walk N", "Bow", "CastSpell Frost Ward", "Arm/Disarm LeftHand"}},
        {"F2 1 0 0", {"UseSkill Begging"}},
    }));
    ASSERT_EQ(Macros().macros.size(), 2u);
    Macro& macro = Macros().macros[0];
    page->macro = &macro;
    list->SetCommands(macro.actions);
    ASSERT_EQ(actions(), (std::vector<int>{MA_Say, MA_Walk, MA_Bow, MA_CastSpell, MA_ArmDisarm, 0}));
    EXPECT_EQ(list->Rows()[3]->argumentField->Text(), "Frost Ward");

    // Walk N becomes Walk E; Bow goes through "(NONE)"; the greeting gets more words.
    choose(list->Rows()[1]->argumentField, "E (bottomright)");
    list->ScrollDown(); // Bow is the third row: hidden in a list 70 high until scrolled to
    choose(list->Rows()[2]->actionField, "(NONE)");
    list->ScrollUp();
    const auto [tx, ty] = at(list->Rows()[0]->textField, 60, 5);
    driver.click(tx, ty);
    for (char c : std::string(" there"))
        driver.typeChar(static_cast<uint16_t>(c));
    // The blank last row becomes Open PartyChat, a window only the editor offers.
    for (int i = 0; i < 3; ++i)
        list->ScrollDown();
    CMacroCmdGump* last = list->Rows().back();
    ASSERT_EQ(last->visible, 1);
    choose(last->actionField, "Open");
    choose(last->argumentField, "PartyChat");
    EXPECT_EQ(list->Rows().back()->Action(), 0); // and a blank row follows it
    h.drawFrame();

    CApp::SaveMacros();
    const std::optional<std::string> saved = ReadConfigFile("macros.txt", "r");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, "F1 0 0 0\nSay hello there\nWalk E\nCastSpell Frost Ward\nArm/Disarm LeftHand\nOpen PartyChat\n"
                      "########\nF2 1 0 0\nUseSkill Begging\n########\n");
    // What was saved reads back as the same macros.
    ReadMacros(*saved);
    EXPECT_EQ(Macros().macros.at(0).actions.at(4).number, 11);
    EXPECT_EQ(WriteMacros(), *saved);
}

TEST_F(MacroEditorTest, ALineThePageCannotShowIsCarriedThroughAnEditOfItsMacro)
{
    ReadKeyNames(nullptr);
    ReadMacros(testsupport::buildMacroFile({{"F1 0 0 0", {"Say hello", "CastSpell Frobnicate", "Bow"}}}));
    ASSERT_EQ(Macros().macros.size(), 1u);
    Macro& macro = Macros().macros[0];
    page->macro = &macro;
    list->SetCommands(macro.actions);
    ASSERT_EQ(actions(), (std::vector<int>{MA_Say, 0, MA_Bow, 0}));
    for (int i = 0; i < 3; ++i)
        list->ScrollDown();
    CMacroCmdGump* last = list->Rows().back();
    ASSERT_EQ(last->visible, 1);
    choose(last->actionField, "Salute");
    CApp::SaveMacros();
    EXPECT_EQ(ReadConfigFile("macros.txt", "r").value_or(""),
              "F1 0 0 0\nSay hello\nCastSpell Frobnicate\nBow \nSalute \n########\n");
}

} // namespace
