/** @file Tests of the desktop file: reading and writing it, restoring windows and the re-request queue, and saving. */
#include "client/core/display_mode.h"
#include "client/core/app.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "platform/fs/path.h"
#include "tests/gumps/recording_gump.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The defaults these tests mean: no desktop host is there (serial 0, nothing sent).
const testsupport::SuiteDefaults kDesktopTestDefaults("DesktopTest", {"desktop host"});

using testsupport::DesktopFileBuilder;
using testsupport::GumpHarness;
using testsupport::RecordingGump;
using testsupport::TestImage;
using Bytes = std::vector<uint8_t>;

// The serials the recording host answers for: the player, and three objects it reports as existing
// and in the player's possessions, the backpack at nesting depth 1 and the pouch and book at depth
// 2.
constexpr uint32_t kPlayer = 0x1000;
constexpr uint32_t kBackpack = 0x40000001;
constexpr uint32_t kPouch = 0x40000002;
constexpr uint32_t kBook = 0x40000003;

/** A window of one kind, as the windows of the game answer the kind questions. */
class KindGump : public RecordingGump {
public:
    // A window standing for one record kind; kind_ keeps the record number so that find and the
    // host's Describe can pick it out, and the size is fixed at 40 by 30, the size of art 5000.
    KindGump(int record, int x0, int y0, uint32_t shownSerial = 0)
        : RecordingGump(x0, y0, 40, 30, 0x0123), kind_(record), serial(shownSerial)
    {
        // Record 2 is the text (journal) kind, 3 a container, 5 a spellbook, 6 the options window;
        // any other number gives a plain window.
        kind = record == 2   ? GumpKind::Text
               : record == 3 ? GumpKind::Container
               : record == 5 ? GumpKind::Spellbook
               : record == 6 ? GumpKind::Options
                             : GumpKind::Plain;
    }
    // The third argument is ignored and the size is taken as passed, so a test sees exactly what
    // the desktop code asks for; the journal keeping width 40 shows the loader passes the window's
    // own width.
    void Resize(int w, int h, int) override
    {
        width = w;
        height = h;
    }
    // serial is the object a container or spellbook window shows, written into its record by
    // Describe; it stays 0 for other windows.
    int kind_;
    uint32_t serial;
};

// A host with fixed answers about the world that records each open request as a string in calls,
// so tests can check both the order and the arguments of what a load asked for.
class RecordingDesktopHost : public DesktopHost {
public:
    uint32_t PlayerSerial() override { return kPlayer; }
    bool PlayerIsGhost() override { return ghost; }
    uint32_t BackpackSerial() override { return kBackpack; }
    // 0x9999 exists but is not among the player's possessions, and 0x7777 does not exist at all;
    // the queue tests use both to see objects dropped without a request.
    bool ObjectExists(uint32_t s) override { return s == kBackpack || s == kPouch || s == kBook || s == 0x9999; }
    bool InPossessions(uint32_t s) override { return s == kBackpack || s == kPouch || s == kBook; }
    // Depths give the order containers are saved in: outer ones (depth 1) before inner ones (depth
    // 2).
    int NestingDepth(uint32_t s) override { return s == kBackpack ? 1 : s == kPouch || s == kBook ? 2 : 0; }
    int CharacterSlot() override { return slot; }
    void OpenStatusBar(int x, int y, bool minimized) override
    {
        calls.push_back("status bar " + std::to_string(x) + "," + std::to_string(y) + (minimized ? " minimized" : ""));
    }
    // The minimized flag is left out of the string, so a fighting-style record's last field is not
    // checked.
    void OpenFightingStyle(int x, int y, bool) override { calls.push_back("fighting " + std::to_string(x) + "," + std::to_string(y)); }
    void OpenSpellIcon(int, int, int spell) override { calls.push_back("spell icon " + std::to_string(spell)); }
    void OpenSkillWindowWhenListArrives() override { calls.push_back("skills later"); }
    // Always succeeds, so a load never falls back to the default placement while this host is set.
    bool PlaceGameWindow(int ax, int ay, int left, int top, int w, int h, bool maximized) override
    {
        calls.push_back("game window " + std::to_string(ax) + "," + std::to_string(ay) + " " + std::to_string(left) + "," +
                        std::to_string(top) + " " + std::to_string(w) + "x" + std::to_string(h) + (maximized ? " maximized" : ""));
        return true;
    }
    // Fixed values, so a saved desktop's game window record carries them; with left 100 the
    // record's third field reads 100.
    void GameWindowPlacement(int& ax, int& ay, int& left, int& top, int& w, int& h, bool& maximized) override
    {
        ax = 8, ay = 9, left = 100, top = 50, w = 640, h = 480, maximized = true;
    }
    // Container windows write x, y, serial and 0; spellbooks write x, y, 0, 7 and the serial, the
    // serial in the fifth field as the builder's spellbook record puts it; every other window gets
    // the base answer.
    bool Describe(CGump* gump, DesktopRecord& r) override
    {
        auto* k = dynamic_cast<KindGump*>(gump);
        if (k != nullptr && k->kind_ == 3) {
            r.kind = 3;
            r.v = {gump->x, gump->y, k->serial, 0};
            return true;
        }
        if (k != nullptr && k->kind_ == 5) {
            r.kind = 5;
            r.v = {gump->x, gump->y, 0, 7, k->serial};
            return true;
        }
        return DesktopHost::Describe(gump, r);
    }
    bool InGame() override { return true; }
    // Recorded so the SaveDesktop=off test can see the options saved even when no desktop file is
    // written.
    void SaveRelated() override { calls.push_back("options saved"); }

    std::vector<std::string> calls;
    bool ghost = false;
    int slot = 2;
};

class DesktopTest : public ::testing::Test {
protected:
    // Art 5000 matches KindGump's 40 by 30 size; factory 7 makes a journal-like window (record 2)
    // and factory 5000 the options window (record 6), which a loaded file opens by those ids.
    // Desktop state is reset so nothing queued or pending from another test carries over, and the
    // tick starts at 100.
    void SetUp() override
    {
        harness.addGumpArt(5000, TestImage::solid(40, 30, 0x0111));
        harness.addGumpArt(5001, TestImage::solid(4, 4, 0x0111));
        harness.start();
        SetDesktopHost(&host);
        Desktop() = {};
        CGumpManager::RegisterGumpFactory(7, [](const GumpOpenRequest&) { return new KindGump(2, 0, 0); });
        CGumpManager::RegisterGumpFactory(5000, [](const GumpOpenRequest&) { return new KindGump(6, 0, 0); });
        GameTickCount = 100;
    }
    // Undoes SetUp in reverse, so the host pointer, the two factories and the desktop state do not
    // reach the next test.
    void TearDown() override
    {
        SetDesktopHost(nullptr);
        CGumpManager::UnregisterGumpFactory(7);
        CGumpManager::UnregisterGumpFactory(5000);
        Desktop() = {};
    }
    std::vector<Bytes>& sent() { return harness.packets().packets; }
    // A 0x06 packet followed by the serial high byte first; kBackpack 0x40000001 gives {0x06,
    // 0x40, 0x00, 0x00, 0x01}.
    static Bytes use(uint32_t serial)
    {
        return {0x06, static_cast<uint8_t>(serial >> 24), static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 8),
                static_cast<uint8_t>(serial)};
    }
    template <class Kind>
    static Kind* find(int kind)
    {
        // Walks the top-level windows front to back and skips those already closing, so a window
        // closed but not yet destroyed is not found.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (auto* k = dynamic_cast<Kind*>(g); k != nullptr && k->kind_ == kind && !g->closing)
                return k;
        return nullptr;
    }

    GumpHarness harness;
    RecordingDesktopHost host;
};

TEST_F(DesktopTest, FilesReadBackWhatWasWritten)
{
    // Each pair is a field's width in bytes and its value; the file holds eight records, among
    // them two game-window records and a kind-40 record with no fields.
    const Bytes bytes = DesktopFileBuilder(kPlayer)
                            .window(0, 10, 20, 0)
                            .record(2, {{4, -5}, {4, 6}, {1, 1}, {2, 300}, {2, 200}})
                            .container(50, 60, kPouch, 1)
                            .spellbook(3, 4, 1, 2, kBook)
                            .record(10, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 0}, {4, 1}})
                            .gameWindow(true, 1, 2, 3, 4, 5, 6, 0)
                            .gameWindow(false, 1, 2, 3, 4, 5, 6, 1)
                            .record(40, {})
                            .bytes();
    std::string why;
    const std::optional<DesktopFile> file = ReadDesktopFile(bytes, &why);
    ASSERT_TRUE(file);
    EXPECT_TRUE(why.empty());
    EXPECT_EQ(file->serial, kPlayer);
    ASSERT_EQ(file->records.size(), 8u);
    // Record 1 is the journal: its first 4-byte field reads back signed as -5 and its 2-byte width
    // as 300.
    EXPECT_EQ(file->records[1].v[0], -5);
    EXPECT_EQ(file->records[1].v[3], 300);
    EXPECT_EQ(file->records[2].v[2], kPouch);
    EXPECT_EQ(file->records[3].v[4], kBook);
    EXPECT_EQ(file->records[7].kind, 40);
    // Writing what was read gives the same bytes, so nothing is lost or reordered between reading
    // and writing.
    EXPECT_EQ(WriteDesktopFile(*file), bytes);
    // A record cut short ends the reading; the records before it stand.
    const Bytes cut = DesktopFileBuilder(kPlayer).window(1, 1, 2, 0).raw({3, 1, 0, 0, 0, 2}).bytes();
    const std::optional<DesktopFile> partial = ReadDesktopFile(cut, &why);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->records.size(), 1u);
    EXPECT_EQ(why, "record of kind 3 cut short");
    // Three bytes are too short for even the file's serial, so no file is read.
    EXPECT_FALSE(ReadDesktopFile({1, 2, 3}, &why));
}

TEST_F(DesktopTest, LoadingRequestsAndOpensWhatTheRecordsName)
{
    const Bytes bytes = DesktopFileBuilder(kPlayer)
                            .window(0, 10, 20, 0)
                            .window(1, 30, 40, 1)
                            .record(2, {{4, 70}, {4, 80}, {1, 0}, {2, 120}, {2, 90}})
                            .container(50, 60, kPouch, 0)
                            .record(4, {{4, 5}, {4, 6}, {1, 0}, {2, 10}, {2, 10}})
                            .window(6, 200, 100, 1)
                            .window(7, 11, 12, 0)
                            .record(8, {{4, 1}, {4, 2}, {1, 17}})
                            .record(9, {{4, 300}, {4, 301}})
                            .gameWindow(true, 1, 2, 3, 4, 640, 480, 0)
                            .gameWindow(false, 0, 0, 30, 40, 800, 600, 1)
                            .bytes();
    EXPECT_EQ(CGumpManager::LoadDesktop(bytes, false), 3);
    EXPECT_TRUE(Desktop().restorePending);
    // The paperdoll is asked for with a use of the player's serial with its top bit set.
    EXPECT_EQ(sent().at(0), use(kPlayer | 0x80000000u));
    // The status bar's and the skills' requests, in record order; the skill window itself waits
    // for the list.
    EXPECT_EQ(sent().at(1), (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 4, 0, 0, 0x10, 0}));
    EXPECT_EQ(sent().at(2), (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 5, 0, 0, 0x10, 0}));
    // Host calls come in record order; the status bar opens minimized because its record's last
    // field is 1, and the game window with last field 1 opens maximized.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"status bar 30,40 minimized", "skills later", "fighting 11,12", "spell icon 17",
                                                    "game window 1,2 3,4 640x480", "game window 0,0 30,40 800x600 maximized"}));
    KindGump* journal = find<KindGump>(2);
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->x, 70);
    // The record asks for width 120, but the journal is resized only in height.
    EXPECT_EQ(journal->width, 40) << "the journal keeps its own width";
    KindGump* options = find<KindGump>(6);
    ASSERT_NE(options, nullptr);
    // The options record's last field 1 opens it minimized, with the remembered x 200 kept as its
    // normal place.
    EXPECT_EQ(options->minimized, 1);
    EXPECT_EQ(options->normalX, 200);
    // The container is not opened at load: its serial is queued and asked for later by
    // ProcessDesktopQueue.
    EXPECT_EQ(Desktop().queue, std::deque<uint32_t>{kPouch});
    EXPECT_EQ(Desktop().objectText[0], 300);
}

// Two hundred copies of each record: each kind acts only as many times as one desktop can hold
// such windows, and the overflow is logged once.
TEST_F(DesktopTest, ADamagedFileActsOnlyAsOftenAsADesktopHoldsItsWindows)
{
    DesktopFileBuilder file(kPlayer);
    for (int i = 0; i < 200; ++i) {
        file.window(0, i, i, 0).window(1, i, i, 0).record(4, {{4, i}, {4, i}, {1, 0}, {2, 10}, {2, 10}});
        file.record(10, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 0}, {4, 1}});
        file.record(8, {{4, i}, {4, i}, {1, i % 100}});
        file.container(i, i, 0x40001000u + static_cast<uint32_t>(i), 0);
    }
    EXPECT_EQ(CGumpManager::LoadDesktop(file.bytes(), false), static_cast<int>(DesktopState::kMaxEntries));
    size_t uses = 0, statusRequests = 0, chats = 0;
    for (const Bytes& p : sent()) {
        uses += p.at(0) == 0x06 ? 1 : 0;
        statusRequests += p.at(0) == 0x34 ? 1 : 0;
        chats += p.at(0) == 0xB5 ? 1 : 0;
    }
    EXPECT_EQ(uses, 1u) << "the paperdoll";
    EXPECT_EQ(statusRequests, 2u) << "the status bar's and the skills'";
    EXPECT_EQ(chats, 1u);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "status bar 0,0"), 1);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "skills later"), 1);
    // The spell icon records carry 100 different spells, yet only 64 icons are asked to open.
    EXPECT_EQ(std::count_if(host.calls.begin(), host.calls.end(),
                            [](const std::string& c) { return c.rfind("spell icon", 0) == 0; }),
              64);
    // The containers the table remembers beside the paperdoll's and the skill window's entries.
    EXPECT_EQ(Desktop().queue.size(), DesktopState::kMaxEntries - 2);
    EXPECT_EQ(harness.logCount("records repeat windows past what a desktop holds"), 1u);
}

TEST_F(DesktopTest, PlacesFromTheFileAreHeldToTheScreenRange)
{
    const Bytes bytes = DesktopFileBuilder(kPlayer)
                            .window(1, INT32_MIN, INT32_MAX, 0)
                            .window(6, INT32_MIN, INT32_MAX, 0)
                            .record(2, {{4, INT32_MAX}, {4, INT32_MIN}, {1, 0}, {2, 120}, {2, 90}})
                            .window(7, INT32_MAX, INT32_MAX, 0)
                            .bytes();
    CGumpManager::LoadDesktop(bytes, false);
    // Both ends are held to plus or minus 32767, so INT32_MIN becomes -32767 and not -32768.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"status bar -32767,32767", "fighting 32767,32767"}));
    KindGump* options = find<KindGump>(6);
    ASSERT_NE(options, nullptr);
    EXPECT_LE(std::abs(options->x), 32767);
    KindGump* journal = find<KindGump>(2);
    ASSERT_NE(journal, nullptr);
    EXPECT_LE(std::abs(journal->y), 32767);
}

TEST_F(DesktopTest, RestoredSizesStayWithinWhatTheWindowsAllowOnTheScreen)
{
    // The journal: its own width, from 220 rows to 20 above the bottom of the 480-row screen.
    struct Case {
        int32_t top;
        int64_t width;
        int64_t height;
        int expected;
    };
    // With a 480-row screen: top 10 allows at most 480 - 20 - 10 = 450; 100 rises to the 220
    // minimum; 300 fits as is; at top 400 only 60 rows remain, yet the minimum 220 wins; a top
    // above the screen still allows no more than 460, the full 480 less 20.
    const Case cases[] = {{10, 4000, 4000, 450}, {10, 40, 100, 220}, {10, 40, 300, 300}, {400, 40, 300, 220}, {-50, 65535, 65535, 460}};
    for (const Case& c : cases) {
        CGumpManager::LoadDesktop(DesktopFileBuilder(kPlayer).record(2, {{4, 5}, {4, c.top}, {1, 0}, {2, c.width}, {2, c.height}}).bytes(),
                                  false);
        KindGump* journal = find<KindGump>(2);
        ASSERT_NE(journal, nullptr);
        EXPECT_EQ(journal->width, 40) << c.top << " " << c.height;
        EXPECT_EQ(journal->height, c.expected) << c.top << " " << c.height;
        // Closing and passing the events removes this journal, so the next case finds the one its
        // own load opens.
        CGumpManager::CloseWorldGumps();
        testsupport::GumpEventDriver(harness).pass();
    }
    // The chat window opens later at the remembered size: never larger than the screen.
    CGumpManager::LoadDesktop(DesktopFileBuilder(kPlayer)
                                  .record(10, {{4, 0}, {4, 0}, {4, 32767}, {4, 32767}, {4, 0}, {4, 0}, {4, 0}, {4, 0}})
                                  .bytes(),
                              false);
    // The third and fourth fields of the chat record, 32767 each, are cut down to the screen size.
    EXPECT_EQ(Desktop().chat[2], ScreenWidth);
    EXPECT_EQ(Desktop().chat[3], ScreenHeight);
}

TEST_F(DesktopTest, ForeignSerialsGhostsAndEmptyFiles)
{
    // A file for another player's serial opens nothing and sends nothing.
    EXPECT_EQ(CGumpManager::LoadDesktop(DesktopFileBuilder(kPlayer + 1).window(0, 1, 1, 0).bytes(), false), 0);
    EXPECT_TRUE(sent().empty());
    // Only the serial: nothing opens and no restore is pending.
    EXPECT_EQ(CGumpManager::LoadDesktop(DesktopFileBuilder(kPlayer).bytes(), false), 0);
    EXPECT_FALSE(Desktop().restorePending);
    // A ghost reads the records but asks for nothing.
    host.ghost = true;
    EXPECT_EQ(CGumpManager::LoadDesktop(DesktopFileBuilder(kPlayer).window(0, 1, 1, 0).container(5, 5, kPouch, 0).bytes(), false), 1);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(Desktop().queue.empty());
    // The new-player desktop takes any serial and opens the backpack in place of its containers.
    host.ghost = false;
    // The new-player load skips the serial check and queues the backpack in place of the unknown
    // container 0x1234.
    EXPECT_EQ(CGumpManager::LoadDesktop(DesktopFileBuilder(7).container(5, 5, 0x1234, 0).bytes(), true), 1);
    EXPECT_EQ(Desktop().queue, std::deque<uint32_t>{kBackpack});
}

TEST_F(DesktopTest, TheQueueAsksForOneObjectEveryThreeTicks)
{
    CGumpManager::LoadDesktop(DesktopFileBuilder(kPlayer)
                                  .container(5, 6, kBackpack, 0)
                                  .container(50, 60, 0x7777, 0)
                                  .container(70, 80, 0x9999, 0)
                                  .container(90, 95, kPouch, 1)
                                  .bytes(),
                              false);
    ASSERT_EQ(Desktop().queue.size(), 4u);
    // Marking a request at this tick means the first call, less than three ticks later, sends
    // nothing.
    Desktop().lastRequestTick = GameTickCount;
    CGumpManager::ProcessDesktopQueue();
    EXPECT_TRUE(sent().empty());
    GameTickCount += 3;
    CGumpManager::ProcessDesktopQueue();
    ASSERT_EQ(sent().size(), 1u);
    // The queue is asked in file order, so the backpack comes first.
    EXPECT_EQ(sent()[0], use(kBackpack));
    // The backpack opens: it gets its place and leaves the queue.
    KindGump* pack = new KindGump(3, 300, 300, kBackpack);
    pack->AttachToParent(nullptr);
    // Applying the queued place moves the window to the record's 5,6 and takes the serial off the
    // queue.
    CGumpManager::ApplyDesktopPosition(kBackpack, pack, nullptr);
    EXPECT_EQ(pack->x, 5);
    EXPECT_EQ(pack->y, 6);
    // An object that no longer exists is dropped; once the backpack was seen, an object outside
    // the player's possessions too, without a request.
    GameTickCount += 3;
    CGumpManager::ProcessDesktopQueue();
    GameTickCount += 3;
    CGumpManager::ProcessDesktopQueue();
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(Desktop().queue, std::deque<uint32_t>{kPouch});
    GameTickCount += 3;
    CGumpManager::ProcessDesktopQueue();
    EXPECT_EQ(sent().back(), use(kPouch));
    KindGump* pouch = new KindGump(3, 0, 0, kPouch);
    pouch->AttachToParent(nullptr);
    CGumpManager::ApplyDesktopPosition(kPouch, pouch, nullptr);
    // The pouch's record had flag 1, so it opens minimized; it was the last queued entry, so the
    // restore is done.
    EXPECT_EQ(pouch->minimized, 1);
    EXPECT_TRUE(Desktop().restoreDone);
    // A container that was not queued keeps its place.
    KindGump* other = new KindGump(3, 33, 44, kBook);
    other->AttachToParent(nullptr);
    CGumpManager::ApplyDesktopPosition(kBook, other, nullptr);
    EXPECT_EQ(other->x, 33);
}

TEST_F(DesktopTest, AContainerWhoseWindowNeverOpensIsGivenUpAndTheNextOneAskedFor)
{
    CGumpManager::LoadDesktop(DesktopFileBuilder(kPlayer).container(5, 6, kBook, 0).container(7, 8, kBackpack, 0).bytes(),
                              false);
    ASSERT_EQ(Desktop().queue.size(), 2u);
    // The book's window never opens: it is asked for a bounded number of times, then the backpack.
    for (int pass = 0; pass < 40 && Desktop().queue.size() == 2; ++pass) {
        GameTickCount += 3;
        CGumpManager::ProcessDesktopQueue();
    }
    ASSERT_EQ(Desktop().queue, std::deque<uint32_t>{kBackpack});
    // Every request sent so far was for the book, so the count equals the per-object limit.
    EXPECT_EQ(static_cast<int>(sent().size()), DesktopState::kMaxUseRequests);
    GameTickCount += 3;
    CGumpManager::ProcessDesktopQueue();
    EXPECT_EQ(sent().back(), use(kBackpack));
    // The backpack's window answers: the restore is done.
    KindGump* pack = new KindGump(3, 300, 300, kBackpack);
    pack->AttachToParent(nullptr);
    CGumpManager::ApplyDesktopPosition(kBackpack, pack, nullptr);
    EXPECT_EQ(pack->x, 7);
    EXPECT_TRUE(Desktop().restoreDone);
}

TEST_F(DesktopTest, ASavedDesktopRestoresTheSameWindowsInTheSamePlaces)
{
    // The journal from factory 7 is moved to 123,45 and then made 300 rows high; the options
    // window from factory 5000 goes to 200,210.
    CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0)->MoveBy(123, 45, true, nullptr, true);
    find<KindGump>(2)->Resize(40, 300, 0);
    CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0)->MoveBy(200, 210, true, nullptr, true);
    // Containers: the inner pouch in front of the backpack, a spellbook inside the backpack.
    (new KindGump(5, 60, 70, kBook))->AttachToParent(nullptr);
    (new KindGump(3, 20, 30, kPouch))->AttachToParent(nullptr);
    (new KindGump(3, 10, 10, kBackpack))->AttachToParent(nullptr);
    const Bytes saved = CGumpManager::BuildDesktop();
    const std::optional<DesktopFile> file = ReadDesktopFile(saved, nullptr);
    ASSERT_TRUE(file);
    std::vector<int> kinds;
    for (const DesktopRecord& r : file->records)
        kinds.push_back(r.kind);
    // Windows front to back, chat, game window, containers by depth (outer first, each depth
    // from the front), object text.
    EXPECT_EQ(kinds, (std::vector<int>{6, 2, 10, 16, 3, 3, 5, 9}));
    EXPECT_EQ(file->records[4].v[2], kBackpack);
    // The game window record's third field is the host's left, 100.
    EXPECT_EQ(file->records[3].v[2], 100);

    CGumpManager::CloseWorldGumps();
    testsupport::GumpEventDriver(harness).pass();
    // After the close and the pass, no journal is left, so the one found after loading comes from
    // the saved file.
    ASSERT_EQ(find<KindGump>(2), nullptr);
    CGumpManager::LoadDesktop(saved, false);
    KindGump* journal = find<KindGump>(2);
    KindGump* options = find<KindGump>(6);
    ASSERT_NE(journal, nullptr);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(journal->x, 123);
    EXPECT_EQ(journal->y, 45);
    EXPECT_EQ(journal->height, 300);
    EXPECT_EQ(options->x, 200);
    EXPECT_EQ(options->y, 210);
    // Containers are queued in the order they were saved: outer first, then each depth from the
    // front.
    EXPECT_EQ(Desktop().queue, (std::deque<uint32_t>{kBackpack, kPouch, kBook}));
    KindGump* pouch = new KindGump(3, 0, 0, kPouch);
    pouch->AttachToParent(nullptr);
    CGumpManager::ApplyDesktopPosition(kPouch, pouch, nullptr);
    EXPECT_EQ(pouch->x, 20);
    EXPECT_EQ(pouch->y, 30);
}

TEST_F(DesktopTest, PlacesReadButNotAppliedYetAreWrittenBackAsRead)
{
    const Bytes read = DesktopFileBuilder(kPlayer).container(7, 8, kBackpack, 0).container(50, 60, kPouch, 1)
                           .spellbook(3, 4, 1, 2, kBook).bytes();
    // Keeps the kind and first five fields of each container and spellbook record, so the lists
    // compare only what the queue restores.
    const auto containerRecords = [](const Bytes& bytes) {
        std::vector<std::vector<int64_t>> out;
        const std::optional<DesktopFile> file = ReadDesktopFile(bytes, nullptr);
        if (file)
            for (const DesktopRecord& r : file->records)
                if (r.kind == 3 || r.kind == 5)
                    out.push_back({r.kind, r.v[0], r.v[1], r.v[2], r.v[3], r.v[4]});
        return out;
    };
    const std::vector<std::vector<int64_t>> asRead = containerRecords(read);
    ASSERT_EQ(asRead.size(), 3u);
    // Saved before any window reopened (a log-out at once), or by a ghost, who reopens none.
    for (const bool ghost : {false, true}) {
        SCOPED_TRACE(ghost ? "a ghost" : "nothing reopened yet");
        // Reset before each load so the queue and the places read belong to this round only.
        Desktop() = {};
        host.ghost = ghost;
        CGumpManager::LoadDesktop(read, false);
        // Nothing reopened, so each queued place is written back exactly as it was read.
        EXPECT_EQ(containerRecords(CGumpManager::BuildDesktop()), asRead);
    }
    // The backpack reopened and the player moved it, then closed the pouch once it reopened: the
    // open window is written as it stands, the closed one not, the book still waiting as read.
    host.ghost = false;
    Desktop() = {};
    CGumpManager::LoadDesktop(read, false);
    KindGump* pack = new KindGump(3, 0, 0, kBackpack);
    pack->AttachToParent(nullptr);
    // The backpack takes its read place 7,8 and is then moved 10 to the right, to 17.
    CGumpManager::ApplyDesktopPosition(kBackpack, pack, nullptr);
    pack->MoveBy(10, 0, true, nullptr, true);
    KindGump* pouch = new KindGump(3, 0, 0, kPouch);
    pouch->AttachToParent(nullptr);
    CGumpManager::ApplyDesktopPosition(kPouch, pouch, nullptr);
    // The pouch is closed after reopening, so it is no longer written at all.
    CGumpManager::DestroyGump(pouch);
    testsupport::GumpEventDriver(harness).pass();
    const std::vector<std::vector<int64_t>> saved = containerRecords(CGumpManager::BuildDesktop());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0][1], 17);
    EXPECT_EQ(saved[0][3], kBackpack);
    // The book never reopened, so its record is written back as read.
    EXPECT_EQ(saved[1], asRead[2]);
}

TEST_F(DesktopTest, OnlyScreenSizesTheClientShowsPlaceTheWindow)
{
    // Without a host the default one is used, which knows no player, so files for serial 0 are
    // loaded.
    SetDesktopHost(nullptr);
    // The default host knows no player: serial 0 is its own.
    harness.window().setPosition(5, 5);
    // A 4000 by 3000 game window is refused with a log line, and the window stays where it was.
    CGumpManager::LoadDesktop(DesktopFileBuilder(0).gameWindow(false, 0, 0, 30, 40, 4000, 3000, 0).bytes(), false);
    EXPECT_EQ(harness.logCount("a game window of 4000 x 3000 is not a size the client shows"), 1u);
    int left = 0, top = 0, w = 0, h = 0;
    harness.window().position(left, top);
    EXPECT_EQ(left, 5);
    CGumpManager::LoadDesktop(DesktopFileBuilder(0).gameWindow(true, 0, 0, -30, 40, 800, 600, 0).bytes(), false);
    harness.window().position(left, top);
    harness.window().clientSize(w, h);
    // The left of -30 comes out as 0, while the top 40 and the 800 by 600 size are used as given.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 40);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

TEST_F(DesktopTest, SavingWritesTheCharactersFileOrTheSlotFileWhole)
{
    testsupport::TempDir dir;
    SetConfigFolder(dir.path().string());
    // With no account, shard or player name set, the desktop goes to desktop.kz3 in the config
    // folder, holding what BuildDesktop gives.
    CGumpManager::SaveDesktop();
    EXPECT_EQ(ReadConfigFile("desktop.kz3", "rb").value_or("").size(), CGumpManager::BuildDesktop().size());
    CopyConfigText(AcctID, "acct");
    CopyConfigText(ShardName, "Shard");
    CopyConfigText(PlayerName, "Hero");
    // With all three names set, the file goes to the character's folder, and macros.txt is written
    // beside it.
    CGumpManager::SaveDesktop();
    const std::string path = "Desktop/acct/Shard/Hero/desktop.kzs";
    const std::optional<std::string> written = ReadConfigFile(path, "rb");
    ASSERT_TRUE(written);
    EXPECT_TRUE(ReadConfigFile("Desktop/acct/Shard/Hero/macros.txt", "r"));
    {
        // A failed write leaves the old file whole.
        platform::ScopedWriteFailureForTests failing(3);
        (new KindGump(6, 1, 1))->AttachToParent(nullptr);
        // An options window is added so this save would write different bytes, but the write
        // fails, so the earlier file must read back unchanged.
        CGumpManager::SaveDesktop();
    }
    EXPECT_EQ(ReadConfigFile(path, "rb"), written);
    // Restoring reads the character's file.
    Desktop() = {};
    // The state is reset first, so what restorePending shows comes only from this restore.
    CGumpManager::RestoreDesktop();
    EXPECT_FALSE(Desktop().restorePending);
    EXPECT_EQ(harness.logCount("LoadDesktop"), 0u);
    // Clears the names and the folder so later tests save and read with the defaults.
    ShardName[0] = PlayerName[0] = AcctID[0] = '\0';
    SetConfigFolder("");
}

TEST_F(DesktopTest, SaveDesktopOffKeepsTheDesktopUnwrittenButNotTheOptions)
{
    testsupport::TempDir dir;
    SetConfigFolder(dir.path().string());
    // "off" comes first so that a missing desktop.kz3 cannot be explained by an earlier write in
    // the same folder.
    for (const char* value : {"off", "on"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(ReplaceConfigFileBytes("kz.cfg", std::string("SaveDesktop=") + value + "\r\n"));
        host.calls.clear();
        CGumpManager::SaveDesktop();
        // The options are saved whichever value the setting has; only the desktop file depends on
        // it.
        EXPECT_EQ(host.calls, std::vector<std::string>{"options saved"});
        EXPECT_EQ(ReadConfigFile("desktop.kz3", "rb").has_value(), std::string(value) == "on");
    }
    SetConfigFolder("");
}

} // namespace
