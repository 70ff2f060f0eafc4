/** @file Tests of the skills window and the skill groups: the skill lists that open it, the lock cycle and its packet, the use button, the change report, group edits and the group file. */
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/skill_groups.h"

#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/macro_editor.h"
#include "client/net/packets_trade.h"
#include "client/render/text_manager.h"
#include "client/session/trade.h"
#include "client/data/data_files.h"
#include "client/world/game_state.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/journal_texts.h"
#include "tests/support/maker_fakes.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

const testsupport::SuiteDefaults kSkillDefaults("SkillWindowTest", {"texts", "macro host", "system barks", "macros", "desktop host"});
const testsupport::SuiteDefaults kSkillNamesDefaults("SkillNames", {"texts", "macro host", "system barks", "macros", "desktop host"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;
using Bytes = std::vector<uint8_t>;

constexpr int kLeft = 100, kTop = 100;

/** A store whose writes all fail, as a full or read-only disk would. */
class FailingStore final : public ConfigFileStore {
public:
    std::optional<std::string> read(const std::string&) override { return std::nullopt; }
    bool replace(const std::string&, std::string_view) override { return false; }
};

class SkillWindowTest : public ::testing::Test {
protected:
    SkillWindowTest()
    {
        for (int art : {2080, 2083})
            h.addGumpArt(art, TestImage::solid(270, 40, 0x0101));
        for (int art : {2081, 2082})
            h.addGumpArt(art, TestImage::solid(254, 32, 0x0102));
        h.addGumpArt(2093, TestImage::solid(24, 14, 0x0505));
        h.addGumpArt(2094, TestImage::solid(24, 12, 0x0606));
        h.addGumpArt(2095, TestImage::solid(24, 12, 0x0607));
        h.addGumpArt(2084, TestImage::solid(14, 14, 0x0808));
        h.addGumpArt(2085, TestImage::solid(14, 14, 0x0909));
        h.addGumpArt(2088, TestImage::solid(14, 14, 0x0A0A));
        h.addGumpArt(2105, TestImage::solid(60, 20, 0x0B0B));
        h.addGumpArt(2106, TestImage::solid(40, 16, 0x0C0C));
        h.addGumpArt(2086, TestImage::solid(10, 10, 0x0D0D));
        h.addGumpArt(2087, TestImage::solid(10, 10, 0x0E0E));
        h.addGumpArt(2101, TestImage::solid(8, 2, 0x0F0F));
        h.addGumpArt(2103, TestImage::solid(10, 10, 0x1010));
        h.addGumpArt(2104, TestImage::solid(10, 10, 0x1111));
        h.addGumpArt(2436, TestImage::solid(10, 10, 0x1212));
        h.addGumpArt(2438, TestImage::solid(10, 10, 0x1313));
        h.addGumpArt(2092, TestImage::solid(10, 10, 0x1414));
        h.addGumpArt(210, TestImage::solid(12, 12, 0x1515));
        h.addGumpArt(211, TestImage::solid(12, 12, 0x1616));
        h.useFixedWidthFonts(6, 12, 10);
        h.start();
        TextManager::startup();
        testsupport::InstallMessageGumpMaker([this](const char* text, CGump*, int, int, int) -> CGump* {
            boxes.push_back(text);
            return nullptr;
        });
        SetConfigFileStore(&files);
        setCharacter("guest", "Brindle", "Tessa");
        ResetSkillGroups();
        SkillReportDiff = 1;
        // Tinkering and Mining are used directly; the window lists Alchemy, Carving, Mining, Tinkering.
        SkillsPacket names;
        names.kind = 0xFE;
        names.names = {{1, "Tinkering"}, {0, "Alchemy"}, {1, "Mining"}, {2, "Carving"}};
        ApplySkills(names);
    }
    ~SkillWindowTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallMessageGumpMaker(nullptr);
        SetConfigFileStore(nullptr);
        SetSkillGumpPending(false);
        setCharacter("", "", "");
        SkillNames().SetPlaceholders();
        ResetSkillGroups();
        ResetGameState();
        TextManager::shutdown();
    }
    static void setCharacter(const char* account, const char* shard, const char* player)
    {
        std::snprintf(AcctID, sizeof AcctID, "%s", account);
        std::snprintf(ShardName, sizeof ShardName, "%s", shard);
        std::snprintf(PlayerName, sizeof PlayerName, "%s", player);
    }
    static SkillsPacket list(uint8_t kind, std::vector<SkillsPacket::Row> rows)
    {
        SkillsPacket p;
        p.kind = kind;
        p.rows = std::move(rows);
        return p;
    }
    static void change(uint16_t index, uint16_t value, uint16_t real = 0, uint8_t lock = 0)
    {
        SkillsPacket p;
        p.kind = 0xFF;
        p.index = index;
        p.change = {0, value, real, lock};
        ApplySkills(p);
    }
    CSkillGump* openWindow()
    {
        SetSkillGumpPending(true);
        ApplySkills(list(0, {{1, 500, 450, 0}, {2, 100, 90, 1}, {3, 333, 300, 2}, {4, 70, 70, 0}}));
        return PlayerSkillGump();
    }
    int skillWindows() const
    {
        int n = 0;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            n += g->IsSkillGump() != 0 && !g->closing ? 1 : 0;
        return n;
    }
    /** A lone click: the press, the release, and the tick after the double-click time. */
    void clickAt(int x, int y)
    {
        input.click(x, y);
        input.pass(600);
    }
    /** The screen point of a visible row, x pixels from the window's left. */
    static std::pair<int, int> rowPoint(const CSkillGump& w, size_t visibleIndex, int x)
    {
        return {w.x + x, w.y + w.RowTop(visibleIndex) + 5};
    }
    CButtonGump* rowButton(const CSkillGump& w, int id) const
    {
        for (CButtonGump* b : w.RowButtons())
            if (b->visible != 0 && b->buttonId == id)
                return b;
        return nullptr;
    }
    void press(const CButtonGump& b)
    {
        int sx = 0, sy = 0;
        b.GumpToScreenCoords(sx, sy);
        input.click(sx + 2, sy + 2);
        input.pass();
    }
    std::vector<Bytes> sent(uint8_t id)
    {
        std::vector<Bytes> out;
        for (const Bytes& p : h.packets().packets)
            if (!p.empty() && p[0] == id)
                out.push_back(p);
        return out;
    }
    std::optional<SkillData::SkillGroupFile> groupFile(const std::string& name)
    {
        const std::optional<std::string> bytes = files.read(name);
        if (!bytes)
            return std::nullopt;
        return SkillData::ReadSkillGroups(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), nullptr);
    }

    GumpHarness h;
    GumpEventDriver input{h};
    MemoryConfigFileStore files;
    std::vector<std::string> boxes;
    static constexpr const char* kCharacterFile = "Desktop/guest/Brindle/Tessa/skillgrp.mul";
};

TEST_F(SkillWindowTest, SkillListsOpenTheWindowsTheyAreFor)
{
    // Without the pending flag the list only fills the table; numbers are 1-based and those past 50 ignored.
    ApplySkills(list(0, {{1, 500, 450, 0}, {50, 7, 7, 2}, {51, 9, 9, 1}}));
    EXPECT_EQ(skillWindows(), 0);
    EXPECT_EQ(Game().skills.values[0].value, 500);
    EXPECT_EQ(Game().skills.values[49].lock, 2);

    SetSkillGumpPending(true);
    ApplySkills(list(0, {{2, 100, 90, 1}}));
    CSkillGump* own = PlayerSkillGump();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(IsSkillGumpPending());
    EXPECT_EQ(own->x, kLeft);
    EXPECT_EQ(own->y, kTop);
    EXPECT_EQ(Game().skills.values[0].value, 0) << "a type-0 list clears the values first";
    EXPECT_EQ(own->ShownValue(1), 100);

    // A second list raises the same window; another type stores nothing.
    own->Minimize();
    SetSkillGumpPending(true);
    ApplySkills(list(2, {{2, 999, 999, 0}}));
    EXPECT_EQ(own->minimized, 0);
    EXPECT_EQ(skillWindows(), 1);
    EXPECT_EQ(Game().skills.values[1].value, 100);

    // Another character's list opens a window of its own and leaves the player's values.
    ApplySkills(list(1, {{2, 640, 600, 2}, {60, 1, 1, 1}}));
    EXPECT_EQ(skillWindows(), 2);
    CSkillGump* other = nullptr;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsSkillGump() != 0 && g != own)
            other = static_cast<CSkillGump*>(g);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->ShowsOther());
    EXPECT_EQ(other->ShownValue(1), 640);
    EXPECT_EQ(other->LockOf(1), 2);
    EXPECT_EQ(Game().skills.values[1].value, 100);

    // One skill's change goes to the player's window.
    change(3, 420, 400, 1);
    EXPECT_EQ(own->ShownValue(3), 420);
    own->SetShowReal(true);
    EXPECT_EQ(own->ShownValue(3), 400);
    EXPECT_EQ(own->TotalRealValue(), 90 + 400);
}

TEST_F(SkillWindowTest, ALockCyclesUpDownLockedAndTellsTheServer)
{
    CSkillGump* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->SetExpanded(0, true);
    h.drawFrame();
    // Alchemy (skill 1) is the first row under the header; its lock starts at down (1).
    CButtonGump* lock = rowButton(*w, CSkillGump::kLockButtonBase + 1);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->artId, CSkillGump::kLockDownArt);
    std::vector<int> locks;
    for (int i = 0; i < 3; ++i) {
        press(*lock);
        h.drawFrame();
        locks.push_back(Game().skills.values[1].lock);
    }
    EXPECT_EQ(locks, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(lock->artId, CSkillGump::kLockDownArt);
    const std::vector<Bytes> packets = sent(0x3A);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0], (Bytes{0x3A, 0, 6, 0, 1, 2}));
    EXPECT_EQ(packets[1], (Bytes{0x3A, 0, 6, 0, 1, 0}));

    // In another character's window the lock sends nothing (the packet names no character, so the
    // server would set the player's own lock) and changes nothing.
    ApplySkills(list(1, {{2, 640, 600, 2}}));
    CSkillGump* other = nullptr;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsSkillGump() != 0 && g != w)
            other = static_cast<CSkillGump*>(g);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->ShowsOther());
    other->SetExpanded(0, true);
    h.drawFrame();
    CButtonGump* otherLock = rowButton(*other, CSkillGump::kLockButtonBase + 1);
    ASSERT_NE(otherLock, nullptr);
    press(*otherLock);
    EXPECT_EQ(sent(0x3A).size(), 3u);
    EXPECT_EQ(other->LockOf(1), 2);
    EXPECT_EQ(Game().skills.values[1].lock, 1);
}

TEST_F(SkillWindowTest, AUseButtonSendsTheSkillsCommand)
{
    CSkillGump* w = openWindow();
    w->SetExpanded(0, true);
    h.drawFrame();
    EXPECT_EQ(rowButton(*w, 1), nullptr) << "Alchemy is not used directly";
    CButtonGump* mining = rowButton(*w, 2);
    ASSERT_NE(mining, nullptr);
    press(*mining);
    ASSERT_EQ(sent(0x12).size(), 1u);
    EXPECT_EQ(sent(0x12)[0], (Bytes{0x12, 0, 8, 36, '2', ' ', '0', 0}));
}

TEST_F(SkillWindowTest, ChangesAreReportedOnceTheirSumReachesTheStep)
{
    testsupport::ScopedSystemLineFont font;
    const testsupport::JournalTexts journal;
    SkillReportDiff = 5;
    for (uint16_t v = 1; v <= 4; ++v)
        change(1, v);
    EXPECT_FALSE(journal.has("Your skill in Alchemy has increased by 0.1%.  It is now 0.4%."));
    change(1, 5);
    EXPECT_TRUE(journal.has("Your skill in Alchemy has increased by 0.1%.  It is now 0.5%."));
    change(1, 5);
    change(1, 0);
    EXPECT_TRUE(journal.has("Your skill in Alchemy has decreased by 0.5%.  It is now 0.0%."));

    // Steps of 100 tenths: two rises of 60 sum to 120 and report (a byte-wide sum would have wrapped).
    SkillReportDiff = 100;
    change(2, 60);
    EXPECT_FALSE(journal.has("Your skill in Mining has increased by 6.0%.  It is now 6.0%."));
    change(2, 120);
    EXPECT_TRUE(journal.has("Your skill in Mining has increased by 6.0%.  It is now 12.0%."));
    change(2, 1120);
    EXPECT_TRUE(journal.has("Your skill in Mining has increased by 100.0%.  It is now 112.0%."));
}

TEST_F(SkillWindowTest, GroupsAreMadeFilledRenamedAndDeletedWithTheFileWrittenEachTime)
{
    const testsupport::JournalTexts journal;
    CSkillGump* w = openWindow();
    ASSERT_NE(w, nullptr);
    h.drawFrame();

    // New Group: appended collapsed, the file written in the character's folder.
    w->NewGroup();
    ASSERT_EQ(SkillGroups().Count(), 2);
    EXPECT_EQ(SkillGroups().Name(1), "New Group");
    ASSERT_TRUE(groupFile(kCharacterFile));
    EXPECT_EQ(groupFile(kCharacterFile)->count, 2);

    // The new group is the first row shown. Back to the top, then drag Alchemy from Miscellaneous
    // onto the new group's header.
    EXPECT_EQ(w->VisibleRows().front().group, 1);
    w->ScrollBy(-10);
    w->SetExpanded(0, true);
    w->SetExpanded(1, true);
    h.drawFrame();
    const auto [fromX, fromY] = rowPoint(*w, 1, CSkillGump::kListLeft + 24);
    const auto [toX, toY] = rowPoint(*w, 5, CSkillGump::kListLeft + 20);
    input.drag(fromX, fromY, toX, toY);
    input.pass();
    EXPECT_EQ(SkillGroups().GroupOf(1), 1);
    EXPECT_EQ(groupFile(kCharacterFile)->groups[1], 1);
    h.drawFrame();

    // Select the new group, click it again to rename in place, type, Enter.
    w->SetExpanded(0, false);
    h.drawFrame();
    const auto [headerX, headerY] = rowPoint(*w, 1, CSkillGump::kListLeft + 30);
    clickAt(headerX, headerY);
    EXPECT_EQ(w->SelectedGroup(), 1);
    clickAt(headerX, headerY);
    ASSERT_TRUE(w->Editing());
    w->EditField()->SetText("");
    for (char c : std::string("Brewing"))
        input.typeChar(static_cast<uint16_t>(c));
    input.typeChar(13);
    EXPECT_FALSE(w->Editing());
    EXPECT_EQ(SkillGroups().Name(1), "Brewing");
    std::string saved(groupFile(kCharacterFile)->names[1].data());
    EXPECT_EQ(saved, "Brewing");

    // An empty name keeps the old one.
    w->BeginRename(1);
    w->EditField()->SetText("");
    w->EndEditing();
    EXPECT_EQ(SkillGroups().Name(1), "Brewing");

    // Delete with the group still selected: its skill goes back to Miscellaneous and the player is told.
    ASSERT_EQ(w->SelectedGroup(), 1);
    ASSERT_EQ(CGumpManager::Focus(), w);
    input.keyDown(0x2E);
    EXPECT_EQ(SkillGroups().Count(), 1);
    EXPECT_EQ(SkillGroups().GroupOf(1), 0);
    EXPECT_EQ(groupFile(kCharacterFile)->count, 1);
    EXPECT_TRUE(journal.has("Skills moved to Miscellaneous."));

    // Miscellaneous cannot be deleted; the thirteenth group is refused.
    const auto [miscX, miscY] = rowPoint(*w, 0, CSkillGump::kListLeft + 30);
    clickAt(miscX, miscY);
    ASSERT_EQ(w->SelectedGroup(), 0);
    w->OnTypedChar(kKeyDelete);
    EXPECT_EQ(SkillGroups().Count(), 1);
    for (int i = 0; i < 11; ++i)
        w->NewGroup();
    EXPECT_EQ(SkillGroups().Count(), 12);
    w->NewGroup();
    EXPECT_EQ(SkillGroups().Count(), 12);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot delete this group.", "Too many skill groups."}));
}

TEST_F(SkillWindowTest, DeletingAGroupMovesTheLaterGroupsDown)
{
    for (int i = 0; i < 3; ++i)
        AddSkillGroup();
    RenameSkillGroup(3, "Third");
    MoveSkillToGroup(0, 2);
    MoveSkillToGroup(2, 3);
    bool moved = false;
    ASSERT_TRUE(DeleteSkillGroup(2, &moved));
    EXPECT_TRUE(moved);
    EXPECT_EQ(SkillGroups().Count(), 3);
    EXPECT_EQ(SkillGroups().Name(2), "Third");
    EXPECT_EQ(SkillGroups().GroupOf(0), 0);
    EXPECT_EQ(SkillGroups().GroupOf(2), 2);
    EXPECT_FALSE(DeleteSkillGroup(0, &moved));
}

TEST_F(SkillWindowTest, TheGroupFileFallsBackAndAFileThatCannotBeWrittenIsOnlyLogged)
{
    // The character's file comes first; without it the working folder's.
    SkillData::SkillGroupFile plain;
    plain.count = 2;
    std::snprintf(plain.names[1].data(), plain.names[1].size(), "%s", "Plain");
    const Bytes plainBytes = SkillData::WriteSkillGroups(plain);
    files.replace("skillgrp.mul", std::string(plainBytes.begin(), plainBytes.end()));
    ASSERT_TRUE(LoadSkillGroups());
    EXPECT_EQ(SkillGroups().Name(1), "Plain");
    SkillData::SkillGroupFile own = plain;
    std::snprintf(own.names[1].data(), own.names[1].size(), "%s", "Own");
    const Bytes ownBytes = SkillData::WriteSkillGroups(own);
    files.replace(kCharacterFile, std::string(ownBytes.begin(), ownBytes.end()));
    ASSERT_TRUE(LoadSkillGroups());
    EXPECT_EQ(SkillGroups().Name(1), "Own");

    // A damaged file leaves the defaults.
    files.replace(kCharacterFile, std::string("\x0D\0\0\0", 4));
    EXPECT_FALSE(LoadSkillGroups());
    EXPECT_EQ(SkillGroups().Count(), 1);
    EXPECT_NE(h.log().find("group count outside 1 to 12"), std::string::npos);

    // Without a shard or character name the working folder's file is written.
    setCharacter("guest", "", "");
    AddSkillGroup();
    EXPECT_EQ(groupFile("skillgrp.mul")->count, 2);

    // Nothing can be written: logged, and the game goes on.
    FailingStore failing;
    SetConfigFileStore(&failing);
    EXPECT_FALSE(SaveSkillGroups());
    EXPECT_TRUE(AddSkillGroup());
    EXPECT_NE(h.log().find("SaveSkillGroups: cannot open file 'skillgrp.mul' for writing"), std::string::npos);
}

TEST_F(SkillWindowTest, ARestoredDesktopPlacesTheWindowAndAResizeLengthensTheList)
{
    // The desktop's skills record gives the first window its place, height and minimized state, once.
    Desktop().table.push_back({4, 0, 1, 0, 345, 400, 220, 40});
    CSkillGump* w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->normalX, 220);
    EXPECT_EQ(w->normalY, 40);
    EXPECT_EQ(w->height, 400);
    EXPECT_NE(w->minimized, 0);
    EXPECT_TRUE(Desktop().table.empty());
    DesktopRecord record;
    ASSERT_TRUE(desktopHost().Describe(w, record));
    EXPECT_EQ(record.kind, 4);
    EXPECT_EQ(record.v[4], 400);

    // A resize keeps the width (raised to a multiple of 8) and moves what lies in the lower half with the bottom.
    w->Restore();
    int newGroupY = 0;
    for (CGump* c = w->FirstChild(); c != nullptr; c = c->NextSibling())
        if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && b->buttonId == CSkillGump::kNewGroupButton)
            newGroupY = b->y;
    const int bottom = w->ListBottom();
    w->Resize(w->width, 460, 0);
    EXPECT_EQ(w->width, 352);
    EXPECT_EQ(w->ListBottom(), bottom + 60);
    for (CGump* c = w->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && b->buttonId == CSkillGump::kNewGroupButton) {
            EXPECT_EQ(b->y, newGroupY + 60);
        }
    }
}

/** The skill names of the install's skill files, then the server's: one table for the skills window and the macros. */
TEST(SkillNames, TheServersNamesServeTheMacrosAndOutliveTheWindowsReload)
{
    GumpHarness h;
    for (auto [index, record] : {std::pair<uint32_t, std::string>{0, std::string("\x01" "Cooking\0", 9)},
                                 std::pair<uint32_t, std::string>{1, std::string("\x01" "Fishing\0", 9)}})
        h.data().indexed(FILE_SKILLS).add(index, formats::Bytes(record.begin(), record.end()));
    h.useFixedWidthFonts(6, 12, 10);
    h.start();
    TextManager::startup();
    ASSERT_EQ(LoadSkillNames(), 2u) << "the install's names";
    const auto useSkill = [](const std::string& name) {
        MacroAction action;
        ParseMacroAction("UseSkill " + name, action);
        return action;
    };
    EXPECT_EQ(useSkill("Fishing").number, 1);

    SkillsPacket names;
    names.kind = 0xFE;
    names.names = {{1, "Tracking"}, {0, "Alchemy"}, {1, "Herding"}};
    ApplySkills(names);
    std::vector<std::string> offered;
    for (const MacroChoice& choice : MacroArgumentChoices(MA_UseSkill))
        offered.push_back(choice.caption);
    EXPECT_EQ(offered, (std::vector<std::string>{"Herding", "Tracking"})) << "the macro editor offers the server's skills";
    const MacroAction herding = useSkill("Herding");
    EXPECT_EQ(herding.number, 2) << "the macro reader finds a skill the server named";
    EXPECT_EQ(MacroActionArgument(herding), "Herding");

    SetSkillGumpPending(true);
    SkillsPacket list;
    list.kind = 0;
    list.rows = {{1, 500, 450, 0}};
    ApplySkills(list);
    ASSERT_NE(PlayerSkillGump(), nullptr);
    EXPECT_EQ(SkillNames().count, 3u) << "opening the skills window keeps the server's names";
    EXPECT_STREQ(SkillNames().Name(2), "Herding");
    EXPECT_EQ(useSkill("Herding").number, 2);

    while (CGump* g = CGumpManager::First())
        delete g;
    SetSkillGumpPending(false);
    SkillNames().SetPlaceholders();
    ResetSkillGroups();
    ResetGameState();
    TextManager::shutdown();
}

} // namespace
