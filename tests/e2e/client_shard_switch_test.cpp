/** @file The whole client against the scripted shard and its second shard: the typed commands open a shard beside the one played, switch between them through the shard menu and close one. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/server_sessions.h"
#include "client/render/draw_manager.h"
#include "client/render/graphic_manager.h"
#include "client/render/world_drawing.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"
#include "client/world/weather_manager.h"
#include "platform/window/virtual_keys.h"
#include "tests/e2e/world_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

/** An item of the first shard's world lying on the ground. */
void addGroundItem(testsupport::ShardSettings& settings, uint32_t serial, uint16_t graphic, uint16_t x, uint16_t y)
{
    testsupport::ShardObject item;
    item.serial = serial;
    item.graphic = graphic;
    item.x = x, item.y = y;
    item.name = "an item";
    settings.objects.push_back(item);
}

/** The second shard opened beside the first has logged in and entered its world. */
bool secondShardBeside()
{
    return ServerSessions().size() == 2 && ServerSessions()[1]->connection != nullptr &&
           ServerSessions()[1]->connection->PastLoginPhase() && ServerSessions()[1]->playerSerial != -1;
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

/** Tessa's folder of her own on Brindle, made; F1 opens her status bar, F2 saves the desktop. */
std::filesystem::path folderOfHerOwnWithDesktopMacros(e2e::ClientRun& client)
{
    const std::filesystem::path folder = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa";
    std::filesystem::create_directories(folder);
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary)
        << "F1 0 0 0\nOpen Status\n########\nF2 0 0 0\nSaveDesktop\n########\n";
    return folder;
}

/** Whether the desktop file at the path reads whole and holds a status bar; nullopt when it does not read. */
std::optional<bool> desktopHoldsAStatusBar(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<DesktopFile> desktop = ReadDesktopFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), nullptr);
    if (!desktop)
        return std::nullopt;
    return std::any_of(desktop->records.begin(), desktop->records.end(), [](const DesktopRecord& r) { return r.kind == 1; });
}

/** A click on a row of the shard menu shown. */
void chooseMenuRow(e2e::ClientRun& client, int row)
{
    const GumpRect rect = menuShown()->RowRect(row);
    client.click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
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
// which her desktop and her hues are saved; the switch makes Farwater's slot current, and its
// hues those she speaks in, the switch back Brindle's again.
TEST(ClientShardSwitch, ASecondShardOpenedBesideKeepsTheSlotOfTheCharacterPlayedUntilTheSwitch)
{
    testsupport::ShardSettings settings;
    settings.body = 987; // the body that may type commands
    settings.serveSecondShard = true;
    settings.characters = {"Tessa", "Ann"};
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "DefaultChar=1\r\n";
    // Each slot's speech hue (then the emote hues): the first character's 0x21, the second's 0x35.
    std::ofstream(client.layout().install / "chardata.mul", std::ios::binary)
        << std::string("\x21\0\x35\0\x22\0\x22\0\x22\0", 10) << std::string(10, '\0');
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
    // At each step she says so: her speech goes in the hue of her slot.
    std::vector<std::string> senders;
    const auto shownName = [&] {
        names.emplace_back(loginState().characterName);
        // Her messenger mail is signed by the character played, of the shard played.
        const std::u16string sender = SenderText(-1);
        senders.emplace_back(sender.begin(), sender.end());
        titles.push_back(client.window().title());
        client.type(u"step\r");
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
    client.then("the second shard beside it", secondShardBeside,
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
    int after = 0;
    client.then("her last line said", [&] { return ++after > 10; });
    client.run(5000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(playedSlot, 1);
    EXPECT_EQ(besideSlot, 1) << "the connection opened beside took the slot of the character played";
    EXPECT_EQ(thereSlot, 0);
    EXPECT_EQ(backSlot, 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Ann", "Wren", "Ann"}));
    EXPECT_EQ(senders, (std::vector<std::string>{"Ann of Brindle", "Ann of Brindle", "Wren of Farwater", "Ann of Brindle"}));
    const auto hues = [](testsupport::ScriptedShard& shard) {
        std::vector<int> said;
        for (const auto& [role, packet] : shard.received())
            if (role == Role::Game && packet[0] == 0xAD && packet.size() > 13 && packet[13] == 's')
                said.push_back(packet[4] << 8 | packet[5]);
        return said;
    };
    EXPECT_EQ(hues(client.shard()), (std::vector<int>{0x35, 0x35, 0x35}));
    EXPECT_EQ(hues(*client.shard().secondShard()), std::vector<int>{0x21}) << "Wren spoke in the hue of the slot left";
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
    client.then("the second shard beside it", secondShardBeside);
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

// On Brindle the lamp was the last object the player used, her right hand put the bottle away into
// her backpack, and she holds a bag she lifted when Brindle goes away while Farwater stands.
// Farwater's world has items of the lamp's and the bottle's serials (serials are each shard's own)
// and a bag of its own: the last-object and the hand's macros act on nothing there, and the bag can
// be lifted (the held item of the world left kept every pick-up waiting for good).
TEST(ClientShardSwitch, WhatTheWorldLeftRememberedOfItsObjectsActsOnNothingInTheWorldTakingOver)
{
    constexpr uint32_t kBackpack = 0x40000001, kLamp = 0x40000003, kBottle = 0x40000005, kHeld = 0x40000031,
                       kBag = 0x40000032;
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    addGroundItem(settings, kHeld, 0x0E75, 29, 25);
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary)
        << "F1 0 0 0\nLastObject\n########\nF2 0 0 0\nArm/Disarm RightHand\n########\n";
    const auto sentTo = [](testsupport::ScriptedShard& shard, uint8_t id, uint32_t serial) {
        int count = 0;
        for (const auto& [role, packet] : shard.received())
            if (role == Role::Game && packet.size() >= 5 && packet[0] == id &&
                (uint32_t{packet[1]} << 24 | uint32_t{packet[2]} << 16 | uint32_t{packet[3]} << 8 | packet[4]) == serial)
                ++count;
        return count;
    };
    const auto placed = [](uint32_t serial, uint16_t graphic, uint16_t x, uint16_t y) {
        return testsupport::ScriptedShard::PlacedItemPacket({serial, graphic, 1, 0, x, y, 0, 0, "an item", 0});
    };
    e2e::Point press;
    const auto lift = [&](uint32_t serial) {
        press = e2e::onWorldObject(serial);
        client.moveTo(press.x, press.y);
        client.leftDown(press.x, press.y);
        client.moveTo(press.x + 8, press.y);
    };
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24) && CObjectManager::FindObject(kLamp) != nullptr; }, [&] {
        const e2e::Point lamp = e2e::onWorldObject(kLamp);
        client.click(lamp.x, lamp.y);
        client.click(lamp.x, lamp.y);
        // The backpack worn and the bottle in the right hand.
        const uint32_t player = World().player->GetSerial();
        client.shard().send(Role::Game,
                            {ServerPacket(0x2E).u32(kBackpack).u16(0x0E75).u8(0).u8(21).u32(player).u16(0).done(),
                             ServerPacket(0x2E).u32(kBottle).u16(0x0F0E).u8(0).u8(1).u32(player).u16(0).done()});
    });
    client.then("the lamp used, the bottle in hand",
                [&] {
                    return sentTo(client.shard(), 0x06, kLamp) == 1 && World().player->layers[1] != nullptr &&
                           CObjectManager::FindObject(kHeld) != nullptr;
                },
                [&] { client.key(platform::vk::F1 + 1); });
    client.then("the bottle put away", [&] { return sentTo(client.shard(), 0x08, kBottle) == 1; },
                [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside,
                [&] { lift(kHeld); });
    client.then("the item on the pointer", [&] { return client.shard().lifted() == kHeld && CDragGump::Current(); },
                [&] { client.shard().closeGame(); });
    client.then("on the second shard", [] { return playerAt(40, 22) && g_bInGame; }, [&] {
        client.leftUp(press.x + 20, press.y);
        client.shard().secondShard()->send(Role::Game, {placed(kLamp, 0x0A22, 40, 24), placed(kBottle, 0x0F0E, 41, 23),
                                                        placed(kBag, 0x0E75, 39, 22)});
    });
    int settled = 0;
    client.then("its items there",
                [&] {
                    return CObjectManager::FindObject(kLamp) != nullptr && CObjectManager::FindObject(kBottle) != nullptr &&
                           CObjectManager::FindObject(kBag) != nullptr && ++settled > 30;
                },
                [&] {
                    client.key(platform::vk::F1);
                    lift(kBag);
                });
    int rested = 0;
    client.then("the macro's hands rested", [&] { return ++rested > 30; }, [&] { client.key(platform::vk::F1 + 1); });
    int after = 0;
    client.then("a while", [&] { return ++after > 30; });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    testsupport::ScriptedShard& farwater = *client.shard().secondShard();
    EXPECT_EQ(sentTo(farwater, 0x06, kLamp), 0) << "the last object of the world left was used in the one taking over";
    EXPECT_EQ(sentTo(farwater, 0x07, kBottle), 0) << "the hand took up an item of the put-away weapon's serial";
    EXPECT_EQ(sentTo(farwater, 0x07, kBag), 1) << "the bag was not lifted";
}

// The cursor a scroll used on Brindle brought up (the client's own pick, for a command) stands when
// Brindle goes away while Farwater stands. Farwater asks for a target: the player's pick answers
// that request, and no command of the scroll goes to Farwater.
TEST(ClientShardSwitch, APickTheWorldLeftWaitedForGoesWithItAndTheNextShardsTargetIsAnswered)
{
    constexpr uint32_t kScroll = 0x40000033, kBag = 0x40000032;
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    addGroundItem(settings, kScroll, 3827, 31, 23);
    e2e::ClientRun client(settings);
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24) && CObjectManager::FindObject(kScroll) != nullptr; },
                [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside,
                [&] {
                    const e2e::Point at = e2e::onWorldObject(kScroll);
                    client.click(at.x, at.y);
                    client.click(at.x, at.y);
                });
    client.then("the scroll's cursor up", [] { return g_bTargetMode; }, [&] { client.shard().closeGame(); });
    client.then("on the second shard", [] { return playerAt(40, 22) && g_bInGame; }, [&] {
        client.shard().secondShard()->send(
            Role::Game, {testsupport::ScriptedShard::PlacedItemPacket({kBag, 0x0E75, 1, 0, 39, 22, 0, 0, "a bag", 0}),
                         ServerPacket(0x6C).u8(0).u32(0x31).u8(0).bytes(testsupport::Bytes(12, 0)).done()});
    });
    client.then("its target asked", [] { return Game().target.answersClicks && CObjectManager::FindObject(kBag) != nullptr; },
                [&] {
                    const e2e::Point at = e2e::onWorldObject(kBag);
                    client.click(at.x, at.y);
                });
    int after = 0;
    client.then("a while", [&] { return ++after > 20; });
    client.run(5000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    std::vector<testsupport::Bytes> commands, answers;
    for (const auto& [role, packet] : client.shard().secondShard()->received()) {
        if (role == Role::Game && packet[0] == 0x12)
            commands.push_back(packet);
        if (role == Role::Game && packet[0] == 0x6C)
            answers.push_back(packet);
    }
    EXPECT_TRUE(commands.empty()) << testsupport::hex(commands.front());
    ASSERT_EQ(answers.size(), 1u) << "Farwater's target request was not answered";
    EXPECT_EQ(answers[0][7] << 24 | answers[0][8] << 16 | answers[0][9] << 8 | answers[0][10], static_cast<int>(kBag));
}

// Tessa has a folder of her own for her files. Her status bar stands on Brindle when she switches
// to Farwater, where the desktop is saved: her desktop file holds her own windows (written as the
// switch closed them), never Farwater's world in her name.
TEST(ClientShardSwitch, TheDesktopOfTheCharacterLeftIsHersAndTheWorldSwitchedToWritesNoneInHerName)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    const std::filesystem::path folder = folderOfHerOwnWithDesktopMacros(client);
    const auto chooseRow = [&](int row) { chooseMenuRow(client, row); };
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] { client.key(platform::vk::F1); });
    client.then("her status bar", [] { return FindStatusBar(World().player->GetSerial()) != nullptr; },
                [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside,
                [&] { client.type(u".sw\r"); });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] { chooseRow(1); });
    client.then("on the second shard", [] { return playerAt(40, 22); }, [&] { client.key(platform::vk::F1 + 1); });
    int after = 0;
    client.then("a while", [&] { return ++after > 10; });
    client.run(5000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    const std::optional<bool> statusBarKept = desktopHoldsAStatusBar(folder / "desktop.kzs");
    ASSERT_TRUE(statusBarKept.has_value()) << "her desktop was not written";
    EXPECT_TRUE(*statusBarKept) << "her status bar is not in her desktop";
}

// Her status bar stands on Brindle when she switches to Farwater and back: her world shows her
// windows again, and the desktop she saves there still holds it.
TEST(ClientShardSwitch, HerWindowsComeBackWithHerWorldAndStayInHerDesktop)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    const std::filesystem::path folder = folderOfHerOwnWithDesktopMacros(client);
    const auto chooseRow = [&](int row) { chooseMenuRow(client, row); };
    const auto statusBar = [] { return World().player != nullptr && FindStatusBar(World().player->GetSerial()) != nullptr; };
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] { client.key(platform::vk::F1); });
    client.then("her status bar", statusBar, [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside, [&] { client.type(u".sw\r"); });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] { chooseRow(1); });
    client.then("on the second shard", [] { return playerAt(40, 22); }, [&] { client.type(u".sw\r"); });
    client.then("the menu again", [] { return menuShown() != nullptr; }, [&] { chooseRow(0); });
    int settled = 0;
    bool shownAgain = false;
    client.then("home again", [&] { return playerAt(30, 24) && ++settled > 30; }, [&] {
        shownAgain = statusBar();
        std::filesystem::remove(folder / "desktop.kzs");
        client.key(platform::vk::F1 + 1);
    });
    client.then("her desktop saved", [&] { return std::filesystem::exists(folder / "desktop.kzs"); });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(shownAgain) << "her status bar did not come back with her world";
    const std::optional<bool> statusBarKept = desktopHoldsAStatusBar(folder / "desktop.kzs");
    ASSERT_TRUE(statusBarKept.has_value());
    EXPECT_TRUE(*statusBarKept) << "her status bar went from her desktop at the switch back";
}

// Her status bar stands on Brindle when she switches to Farwater, and Farwater goes away while
// Brindle stands: the world the loss leaves is Farwater's, another character's, whose windows go
// into no file of hers. Back in her world her desktop still holds her status bar and shows it.
TEST(ClientShardSwitch, TheLossOfTheShardSwitchedToLeavesHerDesktopHers)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    const std::filesystem::path folder = folderOfHerOwnWithDesktopMacros(client);
    const auto statusBar = [] { return World().player != nullptr && FindStatusBar(World().player->GetSerial()) != nullptr; };
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] { client.key(platform::vk::F1); });
    client.then("her status bar", statusBar, [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside, [&] { client.type(u".sw\r"); });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] { chooseMenuRow(client, 1); });
    int there = 0;
    client.then("on the second shard", [&] { return playerAt(40, 22) && ++there > 10; },
                [&] { client.shard().secondShard()->closeGame(); });
    int settled = 0;
    bool shownAgain = false;
    client.then("home again", [&] { return playerAt(30, 24) && ServerSessions().size() == 1 && ++settled > 30; },
                [&] { shownAgain = statusBar(); });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    std::ifstream in(folder / "desktop.kzs", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<DesktopFile> desktop = ReadDesktopFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), nullptr);
    ASSERT_TRUE(desktop.has_value()) << "her desktop was not written";
    EXPECT_TRUE(std::any_of(desktop->records.begin(), desktop->records.end(),
                            [](const DesktopRecord& r) { return r.kind == 1; }))
        << "Farwater's windows replaced hers in her desktop";
    EXPECT_TRUE(shownAgain) << "her status bar did not come back with her world";
}

// Desktop saving is off, and her folder holds an old desktop with the options window in it, which
// she has closed since: her status bar stands when she switches to Farwater and back. Her world
// shows again the windows she left it with, and no file is written.
TEST(ClientShardSwitch, WithDesktopSavingOffHerWindowsComeBackAsSheLeftThem)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    const std::filesystem::path folder = folderOfHerOwnWithDesktopMacros(client);
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "SaveDesktop=off\r\n";
    // The old desktop: her serial, then the options window (kind 6) at 100, 100.
    std::ofstream(folder / "desktop.kzs", std::ios::binary)
        << std::string("\x01\x01\0\0\x06\x64\0\0\0\x64\0\0\0\0", 14);
    const auto statusBar = [] { return World().player != nullptr && FindStatusBar(World().player->GetSerial()) != nullptr; };
    const auto optionsOpen = [] {
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsOptionsGump() != 0 && !g->closing)
                return true;
        return false;
    };
    bool oldOptionsShown = false;
    client.enterWorld(u"tester", u"secret");
    int home = 0;
    client.then("at home", [&] { return playerAt(30, 24) && ++home > 10; }, [&] {
        oldOptionsShown = optionsOpen();
        CGump* options = nullptr;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsOptionsGump() != 0)
                options = g;
        if (options != nullptr)
            CGumpManager::DestroyGump(options);
        client.key(platform::vk::F1);
    });
    client.then("her status bar", statusBar, [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside, [&] { client.type(u".sw\r"); });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] { chooseMenuRow(client, 1); });
    client.then("on the second shard", [] { return playerAt(40, 22); }, [&] { client.type(u".sw\r"); });
    client.then("the menu again", [] { return menuShown() != nullptr; }, [&] { chooseMenuRow(client, 0); });
    int settled = 0;
    bool shownAgain = false, optionsAgain = true;
    client.then("home again", [&] { return playerAt(30, 24) && ++settled > 30; }, [&] {
        shownAgain = statusBar();
        optionsAgain = optionsOpen();
    });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_TRUE(oldOptionsShown) << "the old desktop was not read at the login";
    EXPECT_TRUE(shownAgain) << "her status bar did not come back with her world";
    EXPECT_FALSE(optionsAgain) << "the options window she had closed came back from the old file";
    EXPECT_EQ(std::filesystem::file_size(folder / "desktop.kzs"), 14u) << "a desktop was written with desktop saving off";
}

// Her paperdoll stands on Brindle when she switches to Farwater, where the character played is a
// ghost, and Farwater goes away: Brindle's world (where she lives) asks again for her paperdoll.
TEST(ClientShardSwitch, HerWindowsComeBackAlthoughTheCharacterLeftOnTheOtherShardIsAGhost)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    std::filesystem::create_directories(client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa");
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary) << "F1 0 0 0\nOpen Paperdoll\n########\n";
    const uint32_t serial = client.shard().settings().playerSerial;
    const auto paperdollAsks = [&] {
        int count = 0;
        for (const auto& [role, packet] : client.shard().received())
            if (role == Role::Game && packet.size() >= 5 && packet[0] == 0x06 &&
                (uint32_t{packet[1]} << 24 | uint32_t{packet[2]} << 16 | uint32_t{packet[3]} << 8 | packet[4]) ==
                    (serial | 0x80000000u))
                ++count;
        return count;
    };
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] { client.key(platform::vk::F1); });
    client.then("her paperdoll", [&] { return FindPaperdollGump(serial) != nullptr; },
                [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside, [&] { client.type(u".sw\r"); });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] { chooseMenuRow(client, 1); });
    client.then("on the second shard", [] { return playerAt(40, 22); }, [&] {
        client.shard().secondShard()->send(
            Role::Game, {ServerPacket(0x20).u32(serial).u16(402).u8(0).u16(0).u8(0).u16(40).u16(22).u16(0).u8(0).u8(0).done()});
    });
    // A ghost types no commands: Farwater goes away, and Brindle's world takes over.
    client.then("a ghost there", [] { return World().player->IsGhost() != 0; },
                [&] { client.shard().secondShard()->closeGame(); });
    int settled = 0;
    client.then("home again", [&] { return playerAt(30, 24) && ++settled > 30; });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(paperdollAsks(), 2) << "her paperdoll was not asked for again on her return";
}

// She dies on Brindle and switches to Farwater while the death's fade darkens the world: the fade
// ends with the world it happened in, telling Brindle so, and Farwater hears nothing of it.
TEST(ClientShardSwitch, ADeathFadeCutShortByASwitchEndsInTheWorldItHappenedIn)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    const auto deathEnds = [](testsupport::ScriptedShard& shard) {
        int count = 0;
        for (const auto& [role, packet] : shard.received())
            if (role == Role::Game && packet.size() == 2 && packet[0] == 0x2C && packet[1] == 0x02)
                ++count;
        return count;
    };
    bool fading = false;
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside,
                [&] { client.shard().send(Role::Game, {ServerPacket(0x2C).u8(0).done()}); });
    client.then("the fade", [] { return GraphicManager::DeathFadeRunning(); }, [&] { client.type(u".sw\r"); });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] {
        fading = GraphicManager::DeathFadeRunning();
        chooseMenuRow(client, 1);
    });
    int settled = 0;
    client.then("on the second shard a while", [&] { return playerAt(40, 22) && ++settled > 60; });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_TRUE(fading) << "the fade ended before the switch";
    EXPECT_EQ(deathEnds(client.shard()), 1) << "Brindle never heard the end of her death's fade";
    EXPECT_EQ(deathEnds(*client.shard().secondShard()), 0);
}

// Brindle's world put her bank box on her (a layer the world reset keeps) with a coin in it: the
// world of Farwater, another character's, holds neither.
TEST(ClientShardSwitch, TheBankBoxOfTheWorldLeftIsNoneOfTheWorldSwitchedTo)
{
    constexpr uint32_t kBank = 0x40000041, kCoin = 0x40000042;
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] {
        client.shard().send(Role::Game,
                            {ServerPacket(0x2E).u32(kBank).u16(0x0E75).u8(0).u8(29).u32(World().player->GetSerial()).u16(0).done(),
                             ServerPacket(0x25).u32(kCoin).u16(0x0EED).u8(0).u16(5).u16(40).u16(40).u32(kBank).u16(0).done()});
        client.type(u".con Farwater\r");
    });
    bool bankHome = false;
    client.then("the second shard beside it", secondShardBeside, [&] {
        bankHome = CObjectManager::FindObject(kCoin) != nullptr && World().player->layers[29] != nullptr;
        client.type(u".sw\r");
    });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] {
        const GumpRect rect = menuShown()->RowRect(1);
        client.click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
    int settled = 0;
    bool bankThere = true, coinThere = true;
    client.then("on the second shard", [&] { return playerAt(40, 22) && ++settled > 20; }, [&] {
        bankThere = World().player->layers[29] != nullptr || CObjectManager::FindObject(kBank) != nullptr;
        coinThere = CObjectManager::FindObject(kCoin) != nullptr;
    });
    client.run(5000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_TRUE(bankHome);
    EXPECT_FALSE(bankThere) << "Brindle's bank box is worn in Farwater's world";
    EXPECT_FALSE(coinThere) << "Brindle's coin is in Farwater's world";
}

// Rain on Brindle, whose weather Farwater's world never had while it stood beside (a shard beside
// sends nothing to the screen): Farwater's world, once its server has sent it again, has none of
// Brindle's rain.
TEST(ClientShardSwitch, TheWeatherOfTheWorldLeftStaysWithIt)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    bool rainHome = false, rainThere = true;
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); },
                [&] { client.shard().send(Role::Game, {ServerPacket(0x65).u8(0).u8(40).u8(10).done()}); });
    // The rain is read before the second shard opens: it belongs to Brindle's world.
    client.then("rain at home", [] { return !WeatherManager::State().IsFresh(); }, [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside, [&] {
        rainHome = !WeatherManager::State().IsFresh();
        client.type(u".sw\r");
    });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] {
        const GumpRect rect = menuShown()->RowRect(1);
        client.click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
    int settled = 0;
    client.then("on the second shard", [&] { return playerAt(40, 22) && ++settled > 20; },
                [&] { rainThere = !WeatherManager::State().IsFresh(); });
    client.run(5000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(rainHome);
    EXPECT_FALSE(rainThere) << "Brindle's rain falls in Farwater's world";
}

// A line said on Brindle waits behind the speech rate limit when the player switches to Farwater:
// it was said to Brindle's world and never reaches Farwater.
TEST(ClientShardSwitch, SpeechHeldByTheRateLimitIsNeverSaidInTheWorldSwitchedTo)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "SpamLimit=10\r\n";
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside, [&] {
        client.type(u"a line long enough to hold the next\r");
        client.type(u"the vault code is 4711\r");
    });
    client.then("the second line held", [] { return QueuedSpeechLines() == 1; }, [&] { client.type(u".sw\r"); });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] {
        const GumpRect rect = menuShown()->RowRect(1);
        client.click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
    int settled = 0;
    client.then("on the second shard a while", [&] { return playerAt(40, 22) && ++settled > 150; });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    for (const std::string& line : speechTo(*client.shard().secondShard()))
        EXPECT_EQ(line.find("vault"), std::string::npos) << line;
    EXPECT_EQ(QueuedSpeechLines(), 0u);
}

// A macro pressed on Brindle waits before it speaks when the player switches to Farwater: the rest
// of it was meant for Brindle's world and none of it is done in Farwater's.
TEST(ClientShardSwitch, AMacroRunningInTheWorldLeftEndsWithIt)
{
    testsupport::ShardSettings settings = testsupport::GameMasterWithSecondShard();
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary)
        << "F1 0 0 0\nDelay 40\nSay the vault code is 4711\n########\n";
    client.enterWorld(u"tester", u"secret");
    client.then("at home", [] { return playerAt(30, 24); }, [&] { client.type(u".con Farwater\r"); });
    client.then("the second shard beside it", secondShardBeside, [&] {
        client.key(platform::vk::F1);
        client.type(u".sw\r");
    });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] {
        const GumpRect rect = menuShown()->RowRect(1);
        client.click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
    int settled = 0;
    bool stillWaiting = false;
    client.then("on the second shard", [&] { return playerAt(40, 22); }, [&] { stillWaiting = speechTo(client.shard()).size() == 0; });
    client.then("a while there", [&] { return ++settled > 120; });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_TRUE(stillWaiting) << "the macro spoke before the switch";
    for (const std::string& line : speechTo(*client.shard().secondShard()))
        EXPECT_EQ(line.find("vault"), std::string::npos) << line;
}

} // namespace
