/** @file Tests of the bulletin board: threads of lines (fold, reply placement, removal, scrolling), message requests, the message window's reply and remove, composing and posting. */
#include "client/gumps/game/board_gump.h"

#include "client/core/config_store.h"
#include "tests/support/game_area_cases.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/login/login_state.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packets_windows.h"
#include "client/net/packets_world.h"
#include "client/render/text_manager.h"
#include "client/session/windows.h"
#include "client/session/world.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "tests/support/gump_harness.h"
#include "tests/support/packet_writer.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The suite's name tied to the defaults it expects: texts, world drawing and world gumps.
const testsupport::SuiteDefaults kBoardDefaults("BulletinBoardTest", {"texts", "world drawing", "world gumps"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::Pkt;
using testsupport::TestImage;
using Bytes = std::vector<uint8_t>;

// Each of these serials is made a world object in the constructor, so lines for them are taken;
// 0x40000999 is never made, and its line is dropped.
constexpr uint32_t kBoard = 0x40000100;
constexpr uint32_t kThreadA = 0x40000101, kThreadB = 0x40000102, kReply = 0x40000103, kThreadC = 0x40000104;

class BulletinBoardTest : public ::testing::Test {
protected:
    BulletinBoardTest()
    {
        // A 400 x 360 board picture: that size is what places the board at (640 - 400) / 2 = 120.
        h.addGumpArt(2170, TestImage::solid(400, 360, 0x0101));
        h.addGumpArt(5411, TestImage::solid(12, 12, 0x0202));
        h.addGumpArt(5401, TestImage::solid(16, 16, 0x0303));
        h.addGumpArt(55, TestImage::solid(10, 10, 0x0404));
        h.addGumpArt(56, TestImage::solid(10, 10, 0x0505));
        h.addGumpArt(2088, TestImage::solid(14, 14, 0x0606));
        h.addGumpArt(2080, TestImage::solid(270, 40, 0x0707));
        for (int art : {2081, 2082, 2083})
            h.addGumpArt(art, TestImage::solid(270, 30, 0x0808));
        for (int art : {2094, 2095, 2084, 2085, 2091, 2101, 2179, 2180, 2181, 2182})
            h.addGumpArt(art, TestImage::solid(20, 14, 0x0909));
        // Characters 6 pixels wide, which the wrapping checks below count with.
        h.useFixedWidthFonts(6, 12, 10);
        h.start();
        CObjectManager::startup();
        // The objects exist before any packet names them.
        for (uint32_t serial : {kBoard, kThreadA, kThreadB, kReply, kThreadC})
            CObjectManager::FindOrMakeObject(serial, 0x1E5E, 0);
        // The login chose Ann, the character played.
        std::strcpy(PlayerName, "Ann");
        // Both names are set, so authorship holds whichever name the client reads; after a switch
        // only the login state's name decides it.
        std::strcpy(loginState().characterName, "Ann");
    }
    ~BulletinBoardTest() override
    {
        // Each pass deletes the front-most gump until none are left, then the objects, the game
        // state and both names are emptied for the next test.
        while (CGump* g = CGumpManager::First())
            delete g;
        CObjectManager::shutdown();
        ResetGameState();
        PlayerName[0] = 0;
        loginState().characterName[0] = 0;
    }

    // A packet goes through the same decode-then-apply step the client uses for a received 0x71.
    void dispatch(const Bytes& p) { packetdispatch::DecodeThenApply<DecodeBulletinBoard, ApplyBulletinBoard>(p.data(), p.size()); }
    // Subcommand 0 opens the board: its serial and a zero-ended title.
    void open() { dispatch(Pkt(0x71).u8(0).u32(kBoard).text0("Town board").done()); }
    void line(uint32_t message, uint32_t parent, const std::string& poster, const std::string& subject)
    {
        // Subcommand 1 adds a line: board, message, parent (0 for a thread), length-prefixed
        // poster and subject, then the time "noon" with length 4.
        dispatch(Pkt(0x71)
                     .u8(1)
                     .u32(kBoard)
                     .u32(message)
                     .u32(parent)
                     .u8(static_cast<uint32_t>(poster.size()))
                     .raw(poster)
                     .u8(static_cast<uint32_t>(subject.size()))
                     .raw(subject)
                     .u8(4)
                     .raw("noon")
                     .done());
    }
    void body(uint32_t message, const std::string& poster, const std::vector<std::string>& lines)
    {
        Pkt p(0x71);
        // Subcommand 2 is a message's body; its subject "Hello" is what a reply's "RE: Hello"
        // comes from.
        p.u8(2).u32(kBoard).u32(message).u8(static_cast<uint32_t>(poster.size())).raw(poster).u8(5).raw("Hello").u8(4).raw("noon");
        // Two 16-bit zeros and a zero byte, then the count of body lines, each length-prefixed.
        p.u16(0).u16(0).u8(0).u8(static_cast<uint32_t>(lines.size()));
        for (const std::string& l : lines)
            p.u8(static_cast<uint32_t>(l.size())).raw(l);
        dispatch(p.done());
    }
    CBBGump* board() { return FindBoardGump(kBoard); }
    CBBMsgGump* composeWindow()
    {
        // The front-most message window that is not closing and is composing.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsBBMsgGump() != 0 && !g->closing && static_cast<CBBMsgGump*>(g)->Composing())
                return static_cast<CBBMsgGump*>(g);
        return nullptr;
    }
    /** A double click on a line, in screen coordinates. */
    void doubleClick(CBBLineGump* l)
    {
        GumpEventDriver drive(h);
        int sx = 30, sy = 5;
        // The point (30, 5) of the line, further right than the (5, 5) the fold test clicks.
        l->GumpToScreenCoords(sx, sy);
        drive.click(sx, sy);
        // Clicks 10 ms apart make a double click; the 600 ms pass lets the click timing run out
        // before the test looks.
        drive.pass(10);
        drive.click(sx, sy);
        drive.pass(600);
    }

    GumpHarness h;
};

TEST_F(BulletinBoardTest, RepliesFoldUnderTheirThreadAndRowsStep18)
{
    line(kThreadA, 0, "Bob", "Sale");
    // A line for a board not open is dropped.
    EXPECT_EQ(board(), nullptr) << "no lines before the board is open";
    open();
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->x, (640 - 400) / 2);
    line(kThreadA, 0, "Bob", "Sale");
    line(kThreadB, 0, "Cy", "Lost dog");
    line(kReply, kThreadA, "Ann", "Re sale");
    // Its message is no world object, so the board keeps three lines.
    line(0x40000999, 0, "X", "a message not in the world");
    CBBLineGump* a = board()->FindLine(kThreadA);
    CBBLineGump* b = board()->FindLine(kThreadB);
    CBBLineGump* reply = board()->FindLine(kReply);
    ASSERT_EQ(board()->Lines().size(), 3u);
    EXPECT_EQ(board()->Lines()[1], reply) << "a reply goes after its thread";
    EXPECT_EQ(a->Text(), "Bob - Sale [noon]");
    // `replyState` 0 is folded, 1 unfolded, -1 a thread without replies.
    EXPECT_EQ(a->replyState, 0) << "a thread with a reply starts folded";
    EXPECT_EQ(reply->visible, 0);
    EXPECT_EQ(a->y, CBBGump::kAreaTop);
    // Rows step 18 pixels down from the area's top.
    EXPECT_EQ(b->y, CBBGump::kAreaTop + 18);
    // A click on the box unfolds at once: the reply shows, indented, and the next thread moves a row down.
    GumpEventDriver drive(h);
    int sx = 5, sy = 5;
    a->GumpToScreenCoords(sx, sy);
    drive.click(sx, sy);
    EXPECT_EQ(a->replyState, 1);
    EXPECT_EQ(reply->visible, 1);
    // An unfolded reply is indented 20 pixels.
    EXPECT_EQ(reply->x, CBBGump::kAreaLeft + 20);
    EXPECT_EQ(reply->y, CBBGump::kAreaTop + 18);
    EXPECT_EQ(b->y, CBBGump::kAreaTop + 36);
    // The only reply goes: the thread loses its box and the lines move up.
    board()->RemoveMessageLine(kReply);
    EXPECT_EQ(a->replyState, -1);
    EXPECT_EQ(b->y, CBBGump::kAreaTop + 18);
}

// In a window larger than the game area (a restored desktop: the 640 x 480 area at the top left
// of a 1024 x 738 window) the board opens centred on the game area, wholly inside it.
TEST_F(BulletinBoardTest, TheBoardOpensCentredOnTheGameArea)
{
    testsupport::ForEachGameAreaInALargerWindow([&](const GumpRect& area) {
        open();
        ASSERT_NE(board(), nullptr);
        EXPECT_EQ(board()->x, area.left + (640 - 400) / 2);
        EXPECT_EQ(board()->y, area.top + (480 - 360) / 2);
        delete board();
    });
}

TEST_F(BulletinBoardTest, ScrollingMovesTheFirstShownLineAndHidesRowsOutsideTheArea)
{
    open();
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t serial = 0x40000200 + i;
        CObjectManager::FindOrMakeObject(serial, 0x1E5E, 0);
        line(serial, 0, "P", std::string("S") + std::to_string(i)); // not "S" + ...: GCC 12 -Wrestrict false alarm
    }
    const std::vector<CBBLineGump*>& lines = board()->Lines();
    // As many whole 18-pixel rows as fit in the area; the row at index `rows` is the first whose
    // bottom would pass it.
    const int rows = (CBBGump::kAreaBottom - CBBGump::kAreaTop + 1) / 18;
    EXPECT_EQ(lines[static_cast<size_t>(rows - 1)]->visible, 1);
    EXPECT_EQ(lines[static_cast<size_t>(rows)]->visible, 0) << "a row whose bottom passes the area is hidden";
    board()->HandleButtonPress(CBBGump::kDown);
    EXPECT_EQ(board()->FirstVisible(), 1u);
    EXPECT_EQ(lines[0]->visible, 0);
    EXPECT_EQ(lines[1]->y, CBBGump::kAreaTop);
    // The thumb dragged far past its end stops at 11, the last of the 12 lines.
    board()->OnThumbMove(1000, 1000, nullptr);
    EXPECT_EQ(board()->FirstVisible(), 11u) << "the thumb's end shows the last line first, never past it";
    board()->HandleButtonPress(CBBGump::kUp);
    EXPECT_EQ(board()->FirstVisible(), 10u);
}

// A server posting line after line: the board keeps its most, and only the rows shown hold a picture.
TEST_F(BulletinBoardTest, ABoardKeepsAtMostItsLinesAndOnlyTheRowsShownHoldAPicture)
{
    open();
    // 20 more lines than the board keeps; only `kMostLines` stay.
    for (uint32_t i = 0; i < CBBGump::kMostLines + 20; ++i) {
        const uint32_t serial = 0x40001000 + i;
        CObjectManager::FindOrMakeObject(serial, 0x1E5E, 0);
        line(serial, 0, "P", std::string("S") + std::to_string(i));
    }
    const std::vector<CBBLineGump*>& lines = board()->Lines();
    ASSERT_EQ(lines.size(), CBBGump::kMostLines);
    // The indices of the lines that hold a picture in their first frame.
    const auto pictured = [&] {
        std::vector<size_t> rows;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i]->Frame(0) != nullptr)
                rows.push_back(i);
        return rows;
    };
    const size_t rows = (CBBGump::kAreaBottom - CBBGump::kAreaTop + 1) / 18;
    std::vector<size_t> shown(rows);
    for (size_t i = 0; i < rows; ++i)
        shown[i] = i;
    EXPECT_EQ(pictured(), shown);
    // One step down moves the pictured rows one line along.
    board()->HandleButtonPress(CBBGump::kDown);
    for (size_t& row : shown)
        ++row;
    EXPECT_EQ(pictured(), shown);
}

TEST_F(BulletinBoardTest, ADoubleClickAsksForTheMessageOnceAndItOpensWithReplyAndRemove)
{
    open();
    line(kThreadA, 0, "Ann", "Mine");
    line(kThreadB, 0, "Bob", "His");
    line(kReply, kThreadB, "Cy", "Re his");
    doubleClick(board()->FindLine(kThreadA));
    ASSERT_EQ(h.packets().packets.size(), 1u);
    // 0x71, length 12 as two bytes, subcommand 3 (ask for a message), the board serial 0x40000100,
    // then the message 0x40000101.
    EXPECT_EQ(h.packets().packets[0], (Bytes{0x71, 0, 12, 3, 0x40, 0, 1, 0, 0x40, 0, 1, 1}));
    // While a request waits, a second double click sends nothing.
    EXPECT_TRUE(Game().boardRequestPending);
    doubleClick(board()->FindLine(kThreadB));
    EXPECT_EQ(h.packets().packets.size(), 1u) << "one request at a time";

    body(kThreadA, "Ann", {"first line", std::string(120, 'w')});
    EXPECT_FALSE(Game().boardRequestPending);
    CBBMsgGump* mine = FindBoardMessageGump(kThreadA);
    ASSERT_NE(mine, nullptr);
    // A 120-character body line shows as its first 79.
    EXPECT_EQ(mine->Body().Lines(), (std::vector<std::string>{"first line", std::string(79, 'w')}));
    ASSERT_NE(mine->RemoveButton(), nullptr) << "the author's message without replies can be removed";
    mine->HandleButtonPress(CBBMsgGump::kRemove);
    // Remove sends subcommand 6 with the same board and message.
    EXPECT_EQ(h.packets().packets.back(), (Bytes{0x71, 0, 12, 6, 0x40, 0, 1, 0, 0x40, 0, 1, 1}));
    // A reply arriving takes the remove button away.
    CObjectManager::FindOrMakeObject(kThreadC, 0x1E5E, 0);
    // A reply to Ann's message arrives; her remove button goes.
    line(kThreadC, kThreadA, "Bob", "Re mine");
    EXPECT_EQ(mine->RemoveButton(), nullptr);

    std::strcpy(PlayerName, "Bob");
    // The player is now Bob, the author of thread B.
    std::strcpy(loginState().characterName, "Bob");
    body(kThreadB, "Bob", {"x"});
    CBBMsgGump* his = FindBoardMessageGump(kThreadB);
    ASSERT_NE(his, nullptr);
    EXPECT_EQ(his->RemoveButton(), nullptr) << "a message with replies offers no remove, even to its author";
    body(kReply, "Cy", {"y"});
    FindBoardMessageGump(kReply)->HandleButtonPress(CBBMsgGump::kSend);
    CBBMsgGump* compose = composeWindow();
    ASSERT_NE(compose, nullptr);
    // The reply window from a reply answers kThreadB, the parent of kReply.
    EXPECT_EQ(compose->ReplyTo(), kThreadB) << "a reply answers the thread's first message";
    EXPECT_EQ(compose->SubjectField()->Text(), "RE: Hello");
}

// After a switch to a shard opened beside, the character played there (Wren) is not the one the
// login chose (Ann): her own message is hers to remove, Ann's is not.
TEST_F(BulletinBoardTest, TheAuthorIsTheCharacterPlayedAfterASwitch)
{
    // Only the login state's name changes; `PlayerName` stays Ann.
    std::strcpy(loginState().characterName, "Wren");
    open();
    line(kThreadA, 0, "Wren", "Mine");
    line(kThreadB, 0, "Ann", "Not mine");
    // Each message with its poster and whether a remove button is expected.
    for (const auto& [message, poster, removable] :
         {std::tuple{kThreadA, "Wren", true}, std::tuple{kThreadB, "Ann", false}}) {
        body(message, poster, {"x"});
        const CBBMsgGump* shown = FindBoardMessageGump(message);
        ASSERT_NE(shown, nullptr) << poster;
        EXPECT_EQ(shown->RemoveButton() != nullptr, removable) << poster;
    }
}

// The message a reply is written to is deleted: the reply keeps what the player wrote, the player
// is told, and it is posted as a message of its own (no reply serial the server may reuse).
TEST_F(BulletinBoardTest, AReplyWhoseMessageIsDeletedKeepsItsTextAndPostsAsANewMessage)
{
    // The board's world-gump services are chained in so that object deletions reach its windows;
    // the unchain at the end takes them out again.
    ChainWorldGumpServices(BoardWorldGumps());
    open();
    line(kThreadA, 0, "Bob", "Sale");
    body(kThreadA, "Bob", {"first line"});
    FindBoardMessageGump(kThreadA)->HandleButtonPress(CBBMsgGump::kSend);
    CBBMsgGump* reply = composeWindow();
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->ReplyTo(), kThreadA);
    GumpEventDriver drive(h);
    // A click at (40, 125) moves the keys to the body.
    drive.click(reply->x + 40, reply->y + 125);
    drive.pass(600);
    ASSERT_EQ(CGumpManager::Focus(), reply);
    drive.typeChar('o');
    drive.typeChar('k');
    testsupport::ExpectDefaults({"system barks"}); // the player is told in the journal
    // 0x1D deletes the object of thread A, the message the reply answers.
    const Bytes deleted = Pkt(0x1D).u32(kThreadA).done();
    packetdispatch::DecodeThenApply<DecodeDeleteObject, ApplyDeleteObject>(deleted.data(), deleted.size());
    drive.pass();
    EXPECT_EQ(FindBoardMessageGump(kThreadA), nullptr) << "the message's own window closes";
    ASSERT_EQ(composeWindow(), reply) << "the reply stays open";
    EXPECT_EQ(reply->Body().Lines(), std::vector<std::string>{"ok"});
    EXPECT_EQ(reply->ReplyTo(), 0u);
    ASSERT_NE(TextManager::Newest(), nullptr);
    EXPECT_NE(TextManager::Newest()->text.find("deleted"), std::string::npos) << TextManager::Newest()->text;
    h.packets().packets.clear();
    reply->HandleButtonPress(CBBMsgGump::kSend);
    ASSERT_EQ(h.packets().packets.size(), 1u);
    const Bytes& post = h.packets().packets[0];
    // Byte 3 is the subcommand, 5 for a post; bytes 8 to 11 are the reply-to serial.
    EXPECT_EQ(post[3], 5);
    EXPECT_EQ((Bytes(post.begin() + 8, post.begin() + 12)), (Bytes{0, 0, 0, 0})) << "no reply serial";
    UnchainWorldGumpServices(BoardWorldGumps());
}

TEST_F(BulletinBoardTest, TheServerDeletingAMessageWhileItsHandleIsHeldLeavesTheReleaseHarmless)
{
    ChainWorldGumpServices(BoardWorldGumps());
    open();
    line(kThreadA, 0, "Bob", "Sale");
    body(kThreadA, "Bob", {"first line"});
    CBBMsgGump* message = FindBoardMessageGump(kThreadA);
    ASSERT_NE(message, nullptr);
    GumpEventDriver drive(h);
    int hx = 5, hy = 5;
    message->ResizeHandle()->GumpToScreenCoords(hx, hy);
    drive.move(hx, hy);
    drive.pass();
    // Pressed on the handle and dragged 30 pixels down, a resize is under way when the message is
    // deleted.
    drive.leftDown(hx, hy);
    drive.pass();
    drive.move(hx, hy + 30);
    drive.pass();
    ASSERT_NE(testsupport::findTop<CResizeGump>(), nullptr);
    const Bytes deleted = Pkt(0x1D).u32(kThreadA).done();
    packetdispatch::DecodeThenApply<DecodeDeleteObject, ApplyDeleteObject>(deleted.data(), deleted.size());
    drive.pass();
    EXPECT_EQ(FindBoardMessageGump(kThreadA), nullptr);
    drive.leftUp(hx, hy + 30);
    drive.pass();
    // After the release no resize window is left and nothing holds the mouse.
    EXPECT_EQ(testsupport::findTop<CResizeGump>(), nullptr);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    UnchainWorldGumpServices(BoardWorldGumps());
}

TEST_F(BulletinBoardTest, ComposingWrapsTheBodyAndPostsIt)
{
    open();
    GumpEventDriver drive(h);
    // A click at (40, 200) on the board opens a new compose window.
    drive.click(board()->x + 40, board()->y + 200);
    drive.pass(600);
    CBBMsgGump* compose = composeWindow();
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(CGumpManager::Focus(), compose->SubjectField()) << "the subject takes the keys first";
    for (char c : std::string("Sale"))
        drive.typeChar(static_cast<uint16_t>(c));
    drive.click(compose->x + 40, compose->y + 125);
    drive.pass(600);
    ASSERT_EQ(CGumpManager::Focus(), compose);
    // 213 pixels of 6-pixel characters: 35 a line; the last word moves down.
    const std::string text = "twenty four words of text that wrap along the body";
    for (char c : text)
        drive.typeChar(static_cast<uint16_t>(c));
    // Key 13 ends the line; "!" starts the third.
    drive.typeChar(13);
    drive.typeChar('!');
    // The first line keeps its trailing space; "wrap" moves to the second.
    ASSERT_EQ(compose->Body().Lines(), (std::vector<std::string>{"twenty four words of text that ", "wrap along the body", "!"}));
    h.drawFrame();
    compose->HandleButtonPress(CBBMsgGump::kSend);
    drive.pass();
    EXPECT_EQ(composeWindow(), nullptr);
    ASSERT_EQ(h.packets().packets.size(), 1u);
    Pkt expected(0x71);
    // Subcommand 5, the board, reply serial 0, then the subject with a length counting its zero
    // ending ("Sale" is 5), then 3 lines.
    expected.u8(5).u32(kBoard).u32(0).u8(5).text0("Sale").u8(3);
    for (const std::string l : {"twenty four words of text that ", "wrap along the body", "!"})
        expected.u8(static_cast<uint32_t>(l.size() + 1)).text0(l);
    EXPECT_EQ(h.packets().packets[0], expected.done());

    // A post written while its board went names no board.
    drive.click(board()->x + 40, board()->y + 200);
    drive.pass(600);
    compose = composeWindow();
    ASSERT_NE(compose, nullptr);
    // The board is deleted while an empty post is being written.
    CObjectManager::DeleteObject(kBoard);
    compose->HandleButtonPress(CBBMsgGump::kSend);
    ASSERT_EQ(h.packets().packets.size(), 2u);
    // Board 0, an empty subject of length 1 (its zero ending) and no lines.
    EXPECT_EQ(h.packets().packets[1], Pkt(0x71).u8(5).u32(0).u32(0).u8(1).text0("").u8(0).done());
}

TEST_F(BulletinBoardTest, TheBoardObjectGoingClosesItsWindowAndAMessageGoingRemovesItsLine)
{
    ChainWorldGumpServices(BoardWorldGumps());
    open();
    line(kThreadA, 0, "Bob", "Sale");
    line(kReply, kThreadA, "Cy", "Re");
    // Deleting the reply's object removes its line, and the thread, now without replies, goes to
    // -1.
    CObjectManager::DeleteObject(kReply);
    EXPECT_EQ(board()->FindLine(kReply), nullptr);
    EXPECT_EQ(board()->FindLine(kThreadA)->replyState, -1);
    CObjectManager::DeleteObject(kBoard);
    // The board's window goes after a pass, not at once.
    GumpEventDriver(h).pass();
    EXPECT_EQ(board(), nullptr);
    UnchainWorldGumpServices(BoardWorldGumps());
}

} // namespace
