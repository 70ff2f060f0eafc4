/** @file The whole client against the scripted shard and its second shard: the typed commands open a shard beside the one played, switch between them through the shard menu and close one. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/server_sessions.h"
#include "client/render/draw_manager.h"
#include "client/render/world_drawing.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;

CPopupMenuGump* menuShown()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* menu = dynamic_cast<CPopupMenuGump*>(g); menu != nullptr && !g->closing)
            return menu;
    return nullptr;
}

std::vector<std::string> menuRows(const CPopupMenuGump& menu)
{
    std::vector<std::string> rows;
    for (const PopupMenuItem& item : menu.Items())
        rows.push_back(item.text + (item.greyed ? " [grey]" : ""));
    return rows;
}

bool playerAt(int x, int y)
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && player->locX == x && player->locY == y;
}

/** The speech lines (0xAD) a shard's game connection received, as 8-bit text. */
std::vector<std::string> speechTo(testsupport::ScriptedShard& shard)
{
    std::vector<std::string> lines;
    for (const auto& [role, packet] : shard.received()) {
        if (role != Role::Game || packet.empty() || packet[0] != 0xAD)
            continue;
        std::string text;
        for (size_t at = 12; at + 1 < packet.size() && (packet[at] != 0 || packet[at + 1] != 0); at += 2)
            text.push_back(static_cast<char>(packet[at + 1]));
        lines.push_back(text);
    }
    return lines;
}

TEST(ClientShardSwitch, TypedCommandsOpenTheSecondShardSwitchThroughTheMenuBothWaysAndCloseOne)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    const testsupport::ShardSettings& served = client.shard().settings();
    const uint32_t firstObject = served.objects.front().serial;
    std::vector<std::string> firstMenu, secondMenu, closingMenu;
    bool firstWorldDropped = false, serialKept = false, firstFightDropped = false, gameWorldDropped = false;
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] {
        // A fight and a party in the first shard's world.
        client.shard().send(Role::Game, {ServerPacket(0xAA).u32(0x202).done(),
                                         ServerPacket(0xBF).u16(6).u8(1).u8(1).u32(0x202).done()});
        client.type(u".con Farwater\r");
    });
    client.then("the second shard beside it",
                [] {
                    return ServerSessions().size() == 2 && ServerSessions()[1]->connection != nullptr &&
                           ServerSessions()[1]->connection->PastLoginPhase() && ServerSessions()[1]->playerSerial != -1 &&
                           Game().combatant != 0 && Game().party.members[0].serial != 0;
                },
                [&] {
                    client.moveTo(200, 150);
                    client.type(u".sw\r");
                });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] {
        CPopupMenuGump& menu = *menuShown();
        firstMenu = menuRows(menu);
        const GumpRect row = menu.RowRect(1);
        client.click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    });
    int switchedAt = -1, dressedAt = -1;
    client.then("on the second shard", [] { return playerAt(40, 22); }, [&] {
        firstWorldDropped = CObjectManager::FindObject(firstObject) == nullptr;
        firstFightDropped = Game().combatant == 0 && Game().party.members[0].serial == 0;
        gameWorldDropped = Game().WorldDropped() && Walk::State().count == 0;
        serialKept = World().player->GetSerial() == served.playerSerial;
        switchedAt = client.passes();
    });
    // The player's figure (with this body, its clothes) stands in the new world as it is drawn.
    client.then("dressed on the second shard",
                [] {
                    const CPlayerMobile* player = World().player;
                    return player != nullptr && player->layers[5] != nullptr && player->inList != 0;
                },
                [&] { dressedAt = client.passes(); });
    // What the window shows a few passes on is what a drawing of the whole view shows.
    std::vector<uint16_t> shown, redrawn;
    WorldRect listedRect, figureRect;
    client.then("shown on the second shard", [&] { return client.passes() >= dressedAt + 3; }, [&] {
        // The figure is drawn inside the rectangle it was listed with: that is what it wears now.
        listedRect = World().player->rect;
        figureRect = WorldDrawing::SpriteRect(WorldDrawing::SpriteOf(*World().player));
        shown = client.window().lastFrame();
        DrawManager::RedrawAll();
    });
    client.then("drawn again there", [&] { return client.passes() >= dressedAt + 5; }, [&] {
        redrawn = client.window().lastFrame();
        client.type(u".sw\r");
    });
    client.then("the menu again", [] { return menuShown() != nullptr; }, [&] {
        CPopupMenuGump& menu = *menuShown();
        secondMenu = menuRows(menu);
        const GumpRect row = menu.RowRect(0);
        client.click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    });
    client.then("home again with its world", [&] {
        return playerAt(30, 24) && CObjectManager::FindObject(firstObject) != nullptr;
    }, [&] { client.type(u".dis\r"); });
    client.then("the closing menu", [] { return menuShown() != nullptr; }, [&] {
        CPopupMenuGump& menu = *menuShown();
        closingMenu = menuRows(menu);
        const GumpRect row = menu.RowRect(1);
        client.click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    });
    client.then("one shard left", [] { return ServerSessions().size() == 1; });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(firstMenu, (std::vector<std::string>{"Brindle [grey]", "Farwater"}));
    EXPECT_EQ(secondMenu, (std::vector<std::string>{"Brindle", "Farwater [grey]"}));
    EXPECT_EQ(closingMenu, (std::vector<std::string>{"Brindle", "Farwater"}));
    EXPECT_TRUE(firstWorldDropped) << "the first shard's objects go with the switch";
    EXPECT_TRUE(firstFightDropped) << "and its fight and party";
    EXPECT_TRUE(gameWorldDropped) << "nothing of the world stays in the game state or the walk's queue";
    EXPECT_TRUE(serialKept);
    EXPECT_LE((dressedAt - switchedAt) * static_cast<int>(client.msPerPass), 400)
        << "the player's figure came " << (dressedAt - switchedAt) * static_cast<int>(client.msPerPass) << " ms after the switch";
    EXPECT_LT(figureRect.left, figureRect.right) << "the clothes have frames to draw";
    EXPECT_TRUE(listedRect.left == figureRect.left && listedRect.top == figureRect.top &&
                listedRect.right == figureRect.right && listedRect.bottom == figureRect.bottom)
        << "listed " << listedRect.left << "," << listedRect.top << "-" << listedRect.right << "," << listedRect.bottom
        << " for a figure of " << figureRect.left << "," << figureRect.top << "-" << figureRect.right << ","
        << figureRect.bottom;
    ASSERT_EQ(shown.size(), redrawn.size());
    size_t stale = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        stale += shown[i] != redrawn[i] ? 1 : 0;
    EXPECT_EQ(stale, 0u) << "pixels the frames after the switch had not drawn yet";
    ASSERT_NE(client.shard().secondShard(), nullptr);
    // Each shard is asked for the player's place it keeps.
    const std::vector<std::string> toSecond = speechTo(*client.shard().secondShard());
    const std::vector<std::string> toFirst = speechTo(client.shard());
    ASSERT_EQ(toSecond.size(), 1u);
    EXPECT_EQ(toSecond[0].rfind("=tp (40 22 ", 0), 0u) << toSecond[0];
    ASSERT_EQ(toFirst.size(), 1u);
    EXPECT_EQ(toFirst[0].rfind("=tp (30 24 ", 0), 0u) << toFirst[0];
    EXPECT_TRUE(client.shard().failures().empty());
    EXPECT_TRUE(client.shard().secondShard()->failures().empty());
}

// The character played is the second of the account (slot 1) on Brindle; on Farwater the first
// (slot 0) is played. Opening Farwater beside leaves the slot of the character played, under
// which her desktop and her hues are saved; the switch makes Farwater's slot current, the switch
// back Brindle's again.
TEST(ClientShardSwitch, ASecondShardOpenedBesideKeepsTheSlotOfTheCharacterPlayedUntilTheSwitch)
{
    testsupport::ShardSettings settings;
    settings.body = 987; // the body that may type commands
    settings.serveSecondShard = true;
    settings.characters = {"Tessa", "Ann"};
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "DefaultChar=1\r\n";
    // The second shard knows other characters of the account: the name the world shows as the
    // player's (her trade window's, her bill's signature) follows the switch. Its list has a name
    // at the played slot too, which the window's title must not take while she plays on.
    client.shard().secondShard()->setCharacters({"Wren", "Pell"});
    int playedSlot = -1, besideSlot = -1, thereSlot = -1, backSlot = -1;
    std::vector<std::string> names, titles;
    // The title at each step, and every title a frame of the world was shown under until the switch.
    std::vector<std::string> titlesBeforeSwitch;
    bool inWorld = false, switched = false;
    client.afterPresent() = [&] {
        if (inWorld && !switched &&
            (titlesBeforeSwitch.empty() || titlesBeforeSwitch.back() != client.window().title()))
            titlesBeforeSwitch.push_back(client.window().title());
    };
    const auto shownName = [&] {
        names.emplace_back(loginState().characterName);
        titles.push_back(client.window().title());
    };
    const auto chooseRow = [&](int row) {
        const GumpRect rect = menuShown()->RowRect(row);
        client.click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] {
        playedSlot = DefaultChar;
        shownName();
        inWorld = true;
        client.type(u".con Farwater\r");
    });
    client.then("the second shard beside it",
                [] {
                    return ServerSessions().size() == 2 && ServerSessions()[1]->connection != nullptr &&
                           ServerSessions()[1]->connection->PastLoginPhase() && ServerSessions()[1]->playerSerial != -1;
                },
                [&] {
                    besideSlot = DefaultChar;
                    shownName();
                    switched = true;
                    client.type(u".sw\r");
                });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] { chooseRow(1); });
    client.then("on the second shard", [] { return playerAt(40, 22); }, [&] {
        thereSlot = DefaultChar;
        shownName();
        client.type(u".sw\r");
    });
    client.then("the menu again", [] { return menuShown() != nullptr; }, [&] { chooseRow(0); });
    client.then("home again", [] { return playerAt(30, 24); }, [&] {
        backSlot = DefaultChar;
        shownName();
    });
    client.run(5000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(playedSlot, 1);
    EXPECT_EQ(besideSlot, 1) << "the connection opened beside took the slot of the character played";
    EXPECT_EQ(thereSlot, 0);
    EXPECT_EQ(backSlot, 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Ann", "Wren", "Ann"}));
    // While she plays on the first shard the title names it; the switch names the other one.
    EXPECT_EQ(titles, (std::vector<std::string>{"Tavorn Vevovo - Brindle (tester)", "Tavorn Vevovo - Brindle (tester)",
                                                "Tavorn Vevovo - tester (Farwater)", "Tavorn Vevovo - tester (Brindle)"}));
    // The login beside it (its lists, its confirm) leaves the title to the world played.
    EXPECT_EQ(titlesBeforeSwitch, std::vector<std::string>{"Tavorn Vevovo - Brindle (tester)"});
    EXPECT_TRUE(client.shard().failures().empty());
}

// Her copy of kz.cfg names an edit server of its own: the shard opened beside is still reached
// through the login server the login chose, spoken to as that server is (seeded and enciphered),
// and the copy's server hears nothing.
TEST(ClientShardSwitch, ACopyNamingAnEditServerStillOpensTheSecondShardThroughTheLoginsServer)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    testsupport::LoopbackServer hers;
    const std::filesystem::path folder = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "kz.cfg", std::ios::binary) << "EditServer=127.0.0.1," << hers.port() << "\r\n";
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24) && EditServerGiven(); }, [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", [] {
        return ServerSessions().size() == 2 && ServerSessions()[1]->connection != nullptr &&
               ServerSessions()[1]->connection->PastLoginPhase() && ServerSessions()[1]->playerSerial != -1;
    });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_FALSE(hers.accept(0)) << "the copy's edit server was reached";
    EXPECT_TRUE(client.shard().failures().empty());
    EXPECT_TRUE(client.shard().secondShard()->failures().empty());
}

// The shard played goes away while a second shard's connection is still logging in (its login
// server's name still looked up): the client does not switch the world to that connection before
// it has logged in, so no packet of the world (the switch's place request) goes to its login
// server; once it has, the player goes on in the second shard's world.
TEST(ClientShardSwitch, ALossWhileTheSecondShardStillLogsInSendsNothingOfTheWorldToItsLoginServer)
{
    testsupport::ShardSettings settings;
    settings.body = 987; // the body that may type commands
    settings.serveSecondShard = true;
    e2e::ClientRun client(settings);
    e2e::TestResolver names;
    e2e::TestResolver::nameLoginServer(client);
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] {
        names.fake.holdAnswers();
        client.type(u".con Farwater\r");
    });
    client.then("the second shard looked up", [&] { return ServerSessions().size() == 2 && names.fake.unanswered() > 0; },
                [&] { client.shard().closeGame(); });
    int waited = 0;
    client.then("a while", [&] { return ++waited > 20; }, [&] { names.fake.answerHeld(); });
    int settled = 0;
    bool playing = false;
    client.then("settled", [&] { return ++settled > 150; }, [&] {
        const CClientSock* active = ActiveConnection();
        playing = g_bInGame && active != nullptr && active->HasSocket() && active->PastLoginPhase() && playerAt(40, 22);
    });
    client.run(4000);
    ASSERT_EQ(client.stoppedAt(), "");
    for (testsupport::ScriptedShard* shard : {&client.shard(), client.shard().secondShard()})
        for (const auto& [role, packet] : shard->received())
            if (role == Role::Login) {
                EXPECT_TRUE(packet[0] == 0x80 || packet[0] == 0xA0 || packet[0] == 0xA4)
                    << "the login server was sent packet 0x" << std::hex << int{packet[0]};
            }
    EXPECT_TRUE(playing) << "the player goes on in the second shard's world once it has logged in";
}

} // namespace
