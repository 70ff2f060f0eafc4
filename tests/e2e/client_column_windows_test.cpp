/** @file The whole client against the scripted shard with the column windows: the tip at login (asked for, from the shard played), a post to the bulletin board read back, and the player's profile edited. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/data/font_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/game/board_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/profile_gump.h"
#include "client/gumps/game/tips_gump.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using e2e::Point;
using e2e::onWorldObject;
using e2e::openGump;

// Two clicks at the same point, queued back to back, make the double-click.
void doubleClick(e2e::ClientRun& client, Point p)
{
    client.click(p.x, p.y);
    client.click(p.x, p.y);
}

// Returns the first bulletin-board message window in the gump list whose composing flag matches
// compose: true finds the window being written, false one being read. Windows already closing are
// skipped, so a right-clicked window stops counting at once.
CBBMsgGump* messageWindow(bool compose)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsBBMsgGump() != 0 && !g->closing && static_cast<CBBMsgGump*>(g)->Composing() == compose)
            return static_cast<CBBMsgGump*>(g);
    return nullptr;
}

TEST(ClientColumnWindows, ATipGreetsThePlayerABoardPostIsReadBackAndTheProfileIsEdited)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddColumnWindowExtras(settings);
    e2e::ClientRun client(settings);
    int settled = 0;
    // Holds the message id of the new board line, read before the line is opened, so the read-back
    // step can find that message's window. 0 means not yet known.
    uint32_t posted = 0;

    client.enterWorld(u"tester", u"secret");
    // The tip is awaited right after entering the world, with no settle count, since it comes with
    // the login.
    client.then("the tip", [] { return openGump<CTipsGump>() != nullptr; }, [&] {
        const CTipsGump* tip = openGump<CTipsGump>();
        EXPECT_EQ(tip->Lines().front(), "Welcome to Brindle.");
        // Each line, cut at the tip's width, fits the window's text area and is not wrapped again.
        EXPECT_GT(tip->Lines().size(), 2u);
        for (const std::string& line : tip->Lines()) {
            int32_t w = 0, h = 0, baseline = 0;
            // Measures each line in font 6; its width must not exceed the text area's, or the
            // window would wrap it again.
            FontManager::GetStringExtent(6, line.c_str(), &w, &h, &baseline);
            EXPECT_LE(w, tip->TextArea().width()) << line;
        }
        // A left click, then a right press and release, all at the same point inside the tip; the
        // next step waits for the tip to be gone.
        client.click(tip->x + 20, tip->y + 150);
        client.rightDown(tip->x + 20, tip->y + 150);
        client.rightUp(tip->x + 20, tip->y + 150);
    });
    // The settle count starts only once the tip is closed, so the board is double-clicked on the
    // 31st pass after that.
    client.then("tip closed", [&] { return openGump<CTipsGump>() == nullptr && ++settled > 30; },
                [&] { doubleClick(client, onWorldObject(testsupport::kShardBoard)); });
    client.then("board open", [] { return FindBoardGump(testsupport::kShardBoard) != nullptr; }, [&] {
        CBBGump* board = FindBoardGump(testsupport::kShardBoard);
        // Three lines before posting; the posted step later waits for the shard to hold four
        // subjects.
        EXPECT_EQ(board->Lines().size(), 3u);
        client.click(board->x + 50, board->y + 210); // the post area
    });
    client.then("compose open", [] { return messageWindow(true) != nullptr; }, [&] {
        // The subject is typed without a click first, so the compose window must give its subject
        // field the focus when it opens.
        client.type(u"Rooms to let");
        const CBBMsgGump* compose = messageWindow(true);
        // The click at 40, 125 inside the window moves the focus to the body; the next step checks
        // that the compose window holds the focus before typing.
        client.click(compose->x + 40, compose->y + 125);
    });
    client.then("body focused", [] { return messageWindow(true) != nullptr && CGumpManager::Focus() == messageWindow(true); },
                [&] { client.type(u"Two rooms over the inn, ask Bram."); });
    client.then("body typed", [] { return !messageWindow(true)->Body().Lines().empty(); }, [&] {
        const CBBMsgGump* compose = messageWindow(true);
        const int row = compose->height - 12 - 24; // the post button's row (the handle is 12 high)
        // 37 + 10 from the left edge and 8 down into that row land on the post button.
        client.click(compose->x + 37 + 10, compose->y + row + 8);
    });
    // The shard records each subject it receives; a fourth after the three already there is the
    // new post.
    client.then("posted", [&] { return client.shard().boardSubjects().size() == 4; }, [&] {
        EXPECT_EQ(client.shard().boardSubjects().back(), "Rooms to let");
    });
    client.then("line listed", [&] {
        CBBGump* board = FindBoardGump(testsupport::kShardBoard);
        return board != nullptr && board->Lines().size() == 4;
    }, [&] {
        CBBGump* board = FindBoardGump(testsupport::kShardBoard);
        // The last line is taken to be the new post; its message id identifies the window to look
        // for once it is read.
        CBBLineGump* line = board->Lines().back();
        posted = line->Message();
        // Brought to the front so the double-click at the line lands on the board, not on a window
        // lying over it.
        board->BringToFront(false);
        // The point 60, 6 is inside the line in its own coordinates and is turned into screen
        // pixels in place.
        int sx = 60, sy = 6;
        line->GumpToScreenCoords(sx, sy);
        doubleClick(client, {sx, sy});
    });
    client.then("post read back", [&] { return posted != 0 && FindBoardMessageGump(posted) != nullptr; }, [&] {
        std::string body;
        for (const std::string& l : FindBoardMessageGump(posted)->Body().Lines())
            body += l;
        EXPECT_EQ(body, "Two rooms over the inn, ask Bram.");
        // The message window and the board close with a right click.
        for (CGump* window : {static_cast<CGump*>(FindBoardMessageGump(posted)),
                              static_cast<CGump*>(FindBoardGump(testsupport::kShardBoard))}) {
            client.rightDown(window->x + 30, window->y + 100);
            client.rightUp(window->x + 30, window->y + 100);
        }
    });
    client.then("board closed", [&] {
        return FindBoardGump(testsupport::kShardBoard) == nullptr && FindBoardMessageGump(posted) == nullptr;
    }, [&] { doubleClick(client, onWorldObject(settings.playerSerial, true)); });
    client.then("paperdoll open", [] { return openGump<CPaperdollGump>() != nullptr; }, [&] {
        CPaperdollGump* doll = openGump<CPaperdollGump>();
        doll->BringToFront(false);
        doubleClick(client, {doll->x + 23 + 7, doll->y + 196 + 14}); // the profile scroll
    });
    client.then("profile open", [&] { return FindProfileGump(settings.playerSerial) != nullptr; }, [&] {
        CProfileGump* profile = FindProfileGump(settings.playerSerial);
        profile->BringToFront(false);
        // Clicking the profile's text at 135, 150 starts editing; a right click at the same point
        // later ends it and sends the text.
        client.click(profile->x + 135, profile->y + 150);
    });
    client.then("editing", [&] { return FindProfileGump(settings.playerSerial)->Editing(); }, [&] {
        client.type(u"Hi");
    });
    client.then("typed", [&] { return FindProfileGump(settings.playerSerial)->Editor().Text() == u"Hi"; }, [&] {
        const CProfileGump* profile = FindProfileGump(settings.playerSerial);
        client.rightDown(profile->x + 135, profile->y + 150);
        client.rightUp(profile->x + 135, profile->y + 150);
    });
    // profileText is what the shard received, so this holds only if the right click sent the
    // edited text.
    client.then("profile sent", [&] { return client.shard().profileText() == u"Hi"; });
    // 5000 passes bound this longer walk; the other tests in the file use 3000.
    client.run(5000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
    // The tip came because the client asked for it (the sample's kz.cfg has tips on).
    EXPECT_EQ(client.sentOnGame(0xA7).size(), 1u);
}

/** The shard list's row of a shard, on the screen (the list stands at 150, 90). */
Point shardRow(int row)
{
    // Looks for a gump at 80, 12 inside the list's corner. The cast yields null when no list
    // stands there, and {0, 0} then tells the caller the row is not shown yet.
    auto* list = dynamic_cast<CScrollChoiceGump*>(CGumpManager::GetGumpAt(150 + 80, 90 + 12, nullptr, 1));
    if (list == nullptr)
        return {0, 0};
    // Scans the list's own y from 0 until the row at x 80 is the one wanted, then aims 2 pixels
    // below that first y so the point falls inside the row.
    for (int y = 0; y < list->height; ++y)
        if (list->RowAt(80, y) == row) {
            int sx = 80, sy = y + 2;
            list->GumpToScreenCoords(sx, sy);
            return {sx, sy};
        }
    return {0, 0};
}

TEST(ClientColumnWindows, WithTipsOffTheLoginBringsNoTip)
{
    testsupport::ShardSettings settings;
    testsupport::AddColumnWindowExtras(settings);
    e2e::ClientRun client(settings);
    // Appended in binary mode so the CR LF is written as it stands.
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "ShowTips=no\r\n";
    int settled = 0;
    bool tipSeen = false;
    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] {
        // Checked on each of the 61 passes, so a tip open at any of them fails the test.
        tipSeen = tipSeen || openGump<CTipsGump>() != nullptr;
        return ++settled > 60;
    });
    client.run(3000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_FALSE(tipSeen);
    // No 0xA7 packet at all: with tips off the client does not ask for one.
    EXPECT_TRUE(client.sentOnGame(0xA7).empty());
}

TEST(ClientColumnWindows, LoggedInToTheSecondShardTheTipAskedForIsThatShardsOwn)
{
    testsupport::ShardSettings settings;
    testsupport::AddColumnWindowExtras(settings);
    settings.serveSecondShard = true;
    e2e::ClientRun client(settings);
    std::string tip;
    // No enterWorld here: the login is walked by hand so the second shard can be picked.
    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
        // The password goes first, followed by Tab, then the account with Enter, matching the
        // field that holds the focus at the main menu.
        client.type(u"secret\t");
        client.type(u"tester\r");
    });
    // A non-zero x from shardRow(1) means the list's second row is on the screen.
    client.then("shard list", [&] { return client.shardRan("account-login") && shardRow(1).x != 0; }, [&] {
        const Point row = shardRow(1);
        client.click(row.x, row.y);
    });
    client.then("character list", [] { return loginState().characterScreen != nullptr; },
                [&] { client.click(610 + 5, 445 + 5); });
    client.then("the tip", [] { return openGump<CTipsGump>() != nullptr; },
                [&] { tip = openGump<CTipsGump>()->Lines().front(); });
    client.run(3000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(tip, "Welcome to Farwater.");
    ASSERT_NE(client.shard().secondShard(), nullptr);
    size_t asked = 0;
    // Only the second shard's received packets are counted; one 0xA7 there means the tip was asked
    // of the shard being played.
    for (const auto& [role, packet] : client.shard().secondShard()->received())
        asked += packet[0] == 0xA7 ? 1 : 0;
    EXPECT_EQ(asked, 1u);
}

} // namespace
