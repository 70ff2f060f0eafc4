/** @file The whole client against the scripted shard: logging out of the world to the login screens and back in within one run. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/login/login_state.h"
#include "client/net/server_sessions.h"
#include "client/render/graphic_manager.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;

/** The message gump showing a text, or null. */
CWaitingGump* messageShowing(const std::string& text)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* message = dynamic_cast<CWaitingGump*>(g); message != nullptr && !g->closing && message->Text() == text)
            return message;
    return nullptr;
}

/** How many of the shard's objects the client holds. */
int shardObjectsKnown(const testsupport::ShardSettings& settings)
{
    int count = 0;
    for (const testsupport::ShardObject& object : settings.objects)
        count += CObjectManager::FindObject(object.serial) != nullptr ? 1 : 0;
    return count;
}

/** A desktop for the player that places the game window at 800 x 600. */
void writeWideDesktop(e2e::ClientRun& client)
{
    const std::filesystem::path folder = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa";
    std::filesystem::create_directories(folder);
    DesktopFile desktop;
    desktop.serial = client.shard().settings().playerSerial;
    DesktopRecord game;
    game.kind = 16;
    game.v = {0, 0, 20, 10, 800, 600, 0, 0};
    desktop.records.push_back(game);
    const std::vector<uint8_t> bytes = WriteDesktopFile(desktop);
    std::ofstream(folder / "desktop.kzs", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ClientLogout, TheShardsClosingNoticeLogsOutToAFreshLoginScreenAndTheNextLoginEntersAgain)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    const testsupport::ShardSettings& served = client.shard().settings();
    writeWideDesktop(client);
    const char* const closing = "You entered an incorrect password.  Closing...";
    struct AfterLogout {
        bool inGame = true, viewVisible = true, menu = false, player = false;
        int objects = -1, sessions = -1, width = 0, height = 0, playWidth = 0, screenWidth = 0;
        GumpRect area{};
        uint32_t attackTarget = 1, partyMember = 1;
    } out;
    int objectsInWorld = 0;
    client.enterWorld(u"tester", u"secret");
    client.then("a wide window, a party and a target",
                [&] {
                    int w = 0, h = 0;
                    client.window().clientSize(w, h);
                    return w == 800 && h == 600;
                },
                [&] {
                    objectsInWorld = shardObjectsKnown(served);
                    Game().attackTarget = 0x202;
                    client.shard().send(Role::Game, {ServerPacket(0xBF).u16(6).u8(1).u8(1).u32(0x202).done()});
                });
    client.then("the shard closes the session", [] { return Game().party.members[0].serial == 0x202; },
                [&] { client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()}); });
    client.then("its notice", [&] { return messageShowing(closing) != nullptr; }, [&] { client.type(u"\r"); });
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; }, [&] {
        out.inGame = g_bInGame;
        out.viewVisible = GraphicManager::pMapGump != nullptr && GraphicManager::pMapGump->visible != 0;
        out.menu = loginState().acctLogin != nullptr;
        out.objects = shardObjectsKnown(served);
        out.player = World().player != nullptr;
        out.sessions = static_cast<int>(ServerSessions().size());
        client.window().clientSize(out.width, out.height);
        out.playWidth = GraphicManager::GetPlayWidth();
        out.screenWidth = ScreenWidth;
        out.area = CGumpManager::GameArea();
        out.attackTarget = Game().attackTarget;
        out.partyMember = Game().party.members[0].serial;
    });
    client.enterWorldAgain(u"secret");
    bool viewShownAgain = false;
    client.then("the world view again", [] { return g_bInGame; },
                [&] { viewShownAgain = GraphicManager::pMapGump != nullptr && GraphicManager::pMapGump->visible != 0; });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_FALSE(out.inGame);
    EXPECT_TRUE(out.menu);
    EXPECT_FALSE(out.viewVisible);
    EXPECT_EQ(objectsInWorld, static_cast<int>(served.objects.size()));
    EXPECT_EQ(out.objects, 0);
    EXPECT_TRUE(out.player) << "the player stays";
    EXPECT_EQ(out.sessions, 0) << "every connection was told and closed";
    EXPECT_EQ(out.width, 640);
    EXPECT_EQ(out.height, 480);
    EXPECT_EQ(out.playWidth, 640);
    EXPECT_EQ(out.screenWidth, 640);
    EXPECT_EQ(out.area.left, 0);
    EXPECT_EQ(out.area.top, 0);
    EXPECT_EQ(out.area.right, 640);
    EXPECT_EQ(out.area.bottom, 480);
    EXPECT_EQ(out.attackTarget, 0u);
    EXPECT_EQ(out.partyMember, 0u);
    EXPECT_TRUE(viewShownAgain);
    EXPECT_EQ(client.shard().gameConnections(), 2);
    EXPECT_FALSE(client.sentOnGame(0x01).empty()) << "the game connection was told of the logout";
    EXPECT_TRUE(client.shard().failures().empty());
}

} // namespace
