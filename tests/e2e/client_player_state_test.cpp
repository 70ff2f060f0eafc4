/** @file The whole client against the scripted shard: war mode toggled by the keys and set by the shard's answer, a death that asks for peace and fades to "You are dead." and closes the windows, the message, the drag and the texts, a ghost's request preceded by its death status, the shard's light level darkening the world, the typed line redrawn with the frame rate, the map block report sent once the shard turns the check on, and a shard lost while an item is lifted ending the drag. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/input_gump.h"
#include "client/gumps/login/login_state.h"
#include "client/world/game_state.h"
#include "client/render/graphic_manager.h"
#include "client/render/scene_state.h"
#include "client/render/text_manager.h"
#include "client/world/object_manager.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::Bytes;
using testsupport::ServerPacket;
using e2e::playAreaBrightness;
using e2e::warModeAnswer;
using Kind = platform::WindowMessage::Kind;

/** The ids of the packets the client sent on the game connection, oldest first. */
std::vector<uint8_t> sentIds(e2e::ClientRun& client)
{
    // Packets are kept in send order. An empty packet has no id byte, so it is skipped.
    std::vector<uint8_t> out;
    for (const auto& [role, packet] : client.shard().received())
        if (role == Role::Game && !packet.empty())
            out.push_back(packet[0]);
    return out;
}

void ctrlShiftW(e2e::ClientRun& client)
{
    // Both key-down and key-up are posted, so the press ends and the keys are not left held.
    platform::WindowMessage down = platform::WindowMessage::of(Kind::KeyDown);
    down.key = 'W';
    down.ctrl = down.shift = true;
    client.window().postMessage(down);
    platform::WindowMessage up = platform::WindowMessage::of(Kind::KeyUp);
    up.key = 'W';
    up.ctrl = up.shift = true;
    client.window().postMessage(up);
}

// Only the given kind is posted, so a test can hold Tab with a key-down and release it later with
// a key-up.
void tab(e2e::ClientRun& client, Kind kind)
{
    platform::WindowMessage message = platform::WindowMessage::of(kind);
    message.key = platform::vk::Tab;
    client.window().postMessage(message);
}

// Returns the first input line that is not closing, or null when none is open.
const CInputGump* inputLine()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (const auto* line = dynamic_cast<const CInputGump*>(g); line != nullptr && !g->closing)
            return line;
    return nullptr;
}

/** The shard's closing notice is showing. */
bool closingNoticeShown()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (const auto* message = dynamic_cast<const CWaitingGump*>(g);
            message != nullptr && !g->closing && message->Text() == "You entered an incorrect password.  Closing...")
            return true;
    return false;
}

// Before the world is entered there is no player; that case reads as not at war.
bool playerAtWar()
{
    return World().player != nullptr && World().player->warMode != 0;
}

// Only a text with no speaker matches, so a line spoken by the player or anyone else with the same
// words is not taken for it.
const CBarkGump* deathText()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (const auto* bark = dynamic_cast<const CBarkGump*>(g);
            bark != nullptr && !g->closing && bark->Speaker() == nullptr && bark->WideText() == u"You are dead.")
            return bark;
    return nullptr;
}

TEST(ClientPlayerState, CtrlShiftWAndTabAskForWarOrPeaceAndTheShardsAnswerSetsIt)
{
    e2e::ClientRun client;
    std::vector<Bytes> requests;
    // Refreshes `requests` on each call, so the steps below can read the newest 0x72 packets by
    // index once the count is reached.
    const auto requested = [&](size_t count) {
        requests = client.sentOnGame(0x72);
        return requests.size() >= count;
    };

    client.enterWorld(u"tester", u"secret");
    client.then("war by Ctrl+Shift+W", [] { return true; }, [&] { ctrlShiftW(client); });
    client.then("war asked", [&] { return requested(1); }, [&] {
        // The first request asks for war; every byte is checked exactly as sent.
        EXPECT_EQ(requests[0], (Bytes{0x72, 1, 0, 0, 4}));
        // The player's mode changes only on the shard's answer. The next condition waits for it,
        // and for the request counter back at -1.
        client.shard().send(Role::Game, {warModeAnswer(1)});
    });
    client.then("at war", [] { return playerAtWar() && AppSession().warModeRequested == -1; },
                [&] { ctrlShiftW(client); });
    client.then("peace asked", [&] { return requested(2); }, [&] {
        // The toggle asks for the opposite of the player's mode, with the bytes the shard gave.
        EXPECT_EQ(requests[1], (Bytes{0x72, 0, 0, 0x32, 0}));
        client.shard().send(Role::Game, {warModeAnswer(0)});
    });
    client.then("at peace", [] { return !playerAtWar() && AppSession().warModeRequested == -1; },
                [&] { tab(client, Kind::KeyDown); });
    // A held Tab is war; letting it go makes peace.
    client.then("tab held", [&] { return requested(3); }, [&] {
        // Byte 1 of each request is the mode asked for: 1 while Tab is held, 0 once it is let go.
        EXPECT_EQ(requests[2][1], 1);
        client.shard().send(Role::Game, {warModeAnswer(1)});
    });
    client.then("at war while held", [] { return playerAtWar(); }, [&] { tab(client, Kind::KeyUp); });
    client.then("tab let go", [&] { return requested(4); }, [&] {
        EXPECT_EQ(requests[3][1], 0);
        client.shard().send(Role::Game, {warModeAnswer(0)});
    });
    client.then("at peace again", [] { return !playerAtWar(); });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // Exactly four requests: one per key action, none repeated.
    EXPECT_EQ(client.sentOnGame(0x72).size(), 4u);
    EXPECT_TRUE(client.shard().failures().empty());
}

TEST(ClientPlayerState, ALocalShardThatGrantsWarModeLetsCtrlShiftWToggleIt)
{
    testsupport::ShardSettings settings;
    // With this setting the shard answers on its own, so this test never sends warModeAnswer.
    settings.grantsWarMode = true;
    e2e::ClientRun client(settings);

    client.enterWorld(u"tester", u"secret");
    client.then("war by Ctrl+Shift+W", [] { return true; }, [&] { ctrlShiftW(client); });
    client.then("at war", [] { return playerAtWar() && AppSession().warModeRequested == -1; });
    // The pointer takes the war set of cursors, and the peace set again.
    client.then("war cursor", [] { return MouseManager::GetCursor() >= 0 && MouseManager::GetCursor() < MouseManager::kPeaceOffset; },
                [&] { ctrlShiftW(client); });
    client.then("at peace", [] { return !playerAtWar() && AppSession().warModeRequested == -1; });
    client.then("peace cursor", [] { return MouseManager::GetCursor() >= MouseManager::kPeaceOffset; });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(client.sentOnGame(0x72).size(), 2u);
    EXPECT_TRUE(client.shard().failures().empty());
}

TEST(ClientPlayerState, DeathAsksForPeaceFadesToTheDeathTextAndAGhostReportsItsDeathFirst)
{
    e2e::ClientRun client;
    // `before` holds the 0x72 count at the moment of death, so a new request can be told apart
    // from the earlier ones.
    size_t before = 0;
    int fadeSteps = 0;
    bool textBeforeStep16 = false;

    client.enterWorld(u"tester", u"secret");
    client.then("war", [] { return true; },
                [&] { client.shard().send(Role::Game, {warModeAnswer(1)}); });
    client.then("die at war", [] { return playerAtWar(); }, [&] {
        before = client.sentOnGame(0x72).size();
        // The shard's 0x2C with 0 kills the player while at war.
        client.shard().send(Role::Game, {ServerPacket(0x2C).u8(0).done()});
    });
    client.then("peace asked on death", [&] { return client.sentOnGame(0x72).size() > before; }, [&] {
        // The request sent on death asks for peace.
        EXPECT_EQ(client.sentOnGame(0x72).back()[1], 0);
    });
    // The hook runs on every pass. It keeps the last nonzero fade step, and notes whether the
    // death text appeared while the fade was still below step 16. The checks after the run need
    // the fade to pass 15 with no text before step 16.
    client.afterSteps = [&] {
        const int step = GraphicManager::DeathFadeStep();
        if (step != 0)
            fadeSteps = step;
        if (deathText() != nullptr && step != 0 && step < 16)
            textBeforeStep16 = true;
    };
    client.then("the death text", [] { return deathText() != nullptr; }, [&] {
        const CBarkGump* text = deathText();
        // The text is centred in the play area. For example, a play width of 640 and a text 100
        // wide give x = 320 − 50 = 270.
        EXPECT_EQ(text->x, GraphicManager::GetPlayWidth() / 2 - text->width / 2);
        EXPECT_EQ(text->y, GraphicManager::GetPlayHeight() / 2 - text->height / 2);
    });
    // The client reports status 2 through a 0x2C packet once the fade ends. Only then does the
    // shard make the player a ghost.
    client.then("the fade ends with status 2", [&] {
        for (const Bytes& packet : client.sentOnGame(0x2C))
            if (packet == Bytes{0x2C, 2})
                return true;
        return false;
    }, [&] {
        // The shard turns the player into a ghost.
        const auto& s = client.shard().settings();
        // The player's current position is sent back unchanged, so only the player's form changes.
        client.shard().send(Role::Game, {ServerPacket(0x20)
                                             .u32(s.playerSerial).u16(402).u8(0).u16(0).u8(0)
                                             .u16(client.shard().playerX()).u16(client.shard().playerY()).u16(0)
                                             .u8(0).u8(static_cast<uint8_t>(client.shard().playerZ()))
                                             .done()});
    });
    client.then("a ghost", [] { return World().player->IsGhost() != 0; }, [&] {
        // The count of every game packet so far lets the next step check the order of the ghost's
        // first two packets.
        before = sentIds(client).size();
        ctrlShiftW(client);
    });
    client.then("the ghost asks", [&] { return client.sentOnGame(0x72).size() > 1; }, [&] {
        const std::vector<uint8_t> ids = sentIds(client);
        // The ghost's war request must come right after a 0x2C carrying status 0.
        ASSERT_GE(ids.size(), before + 2);
        EXPECT_EQ(ids[before], 0x2C);
        EXPECT_EQ(ids[before + 1], 0x72);
        EXPECT_EQ(client.sentOnGame(0x2C).back(), (Bytes{0x2C, 0}));
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_FALSE(textBeforeStep16);
    EXPECT_GT(fadeSteps, 15);
    EXPECT_TRUE(client.shard().failures().empty());
}

/** The live texts: overhead texts and system texts, closing ones left out. */
size_t liveTexts()
{
    size_t count = 0;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (dynamic_cast<const CBarkGump*>(g) != nullptr && !g->closing)
            ++count;
    return count;
}

bool liveGump(const CGump* gump)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g == gump && !g->closing)
            return true;
    return false;
}

TEST(ClientPlayerState, DeathClosesTheClosableWindowsTheMessageAndTheDragAndDeletesTheTexts)
{
    e2e::ClientRun client;
    CGump* window = nullptr;
    CGump* message = nullptr;
    CGump* drag = nullptr;

    client.enterWorld(u"tester", u"secret");
    client.then("windows and texts up", [] { return true; }, [&] {
        // A plain window attached at the top level, a modal message, a drag, an overhead text and
        // a system text are all raised together before death.
        window = new CGump(20, 20, 0, nullptr, 0, 40, 40);
        window->AttachToParent(nullptr);
        message = CGumpManager::ShowMessageGump("A notice", nullptr, 1, 0, 0);
        drag = new CDragGump(1);
        World().player->AddOverheadMessage("Over the head", 0, 3);
        TextManager::AddSystemMessage(0, 3, "A system line");
    });
    client.then("all up", [&] {
        // The shard's death packet is sent only once everything is up: the message holds the modal
        // slot and the drag is the current one.
        return liveGump(window) && message != nullptr && CGumpManager::Modal() == message &&
               CDragGump::Current() == drag && liveTexts() >= 2;
    }, [&] { client.shard().send(Role::Game, {ServerPacket(0x2C).u8(0).done()}); });
    client.then("dead", [] { return Game().dead; }, [&] {
        EXPECT_FALSE(liveGump(window));
        EXPECT_FALSE(liveGump(message));
        EXPECT_FALSE(liveGump(drag));
        // The drag may still exist while it finishes closing, so either null or closing passes.
        EXPECT_EQ(CDragGump::Current() == nullptr || CDragGump::Current()->closing, true);
        EXPECT_EQ(liveTexts(), 0u);
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty());
}

TEST(ClientPlayerState, AShardThatGoesAwayWhileAnItemIsLiftedEndsTheDragBeforeItsNotice)
{
    constexpr uint32_t kBackpack = 0x40000001;
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    e2e::Point press;
    int settled = 0;
    // Any live waiting gump counts as the notice of the lost shard.
    const auto lostNotice = [] {
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsWaitingGump() != 0 && !g->closing)
                return true;
        return false;
    };

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] {
        // A press moved 8 pixels lifts the backpack lying beside the player.
        press = e2e::onWorldObject(kBackpack);
        client.moveTo(press.x, press.y);
        client.leftDown(press.x, press.y);
        client.moveTo(press.x + 8, press.y);
    });
    client.then("backpack on the pointer", [&] { return client.shard().lifted() == kBackpack && CDragGump::Current(); },
                [&] { client.shard().closeGame(); });
    client.then("connection lost", lostNotice, [&] {
        EXPECT_TRUE(CDragGump::Current() == nullptr || CDragGump::Current()->closing);
        EXPECT_NE(client.log().find("OnConnectionLost"), std::string::npos);
        // Letting go over the world with nothing on the pointer drops nothing.
        client.moveTo(press.x + 20, press.y);
        // Letting go after the loss must send no drop; the check after the run looks for no 0x08
        // packet.
        client.leftUp(press.x + 20, press.y);
    });
    int after = 0;
    // Twenty passes after the loss the drag must still be gone, and not brought back by the
    // release.
    client.then("passes after the loss", [&] { return ++after > 20; },
                [&] { EXPECT_EQ(CDragGump::Current(), nullptr); });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.sentOnGame(0x08).empty()) << "no drop is sent for the item that left the pointer";
}

TEST(ClientMapCheck, OnceTheShardTurnsTheCheckOnADisagreeingMapBlockIsReportedWhole)
{
    e2e::ClientRun client;
    // A digest table that disagrees with every block of the map.
    const std::filesystem::path digests = client.layout().install / kMapDigestFile;
    std::vector<uint8_t> table;
    {
        std::ifstream in(digests, std::ios::binary);
        ASSERT_TRUE(in.good());
        table.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Flipping every bit changes each byte, so no block's digest can match the real one.
    for (uint8_t& b : table)
        b = static_cast<uint8_t>(~b);
    std::ofstream(digests, std::ios::binary).write(reinterpret_cast<const char*>(table.data()),
                                                   static_cast<std::streamsize>(table.size()));
    const auto& s = client.shard().settings();
    // Sends a 0x20 that places the player `east` tiles east of the shard's position, with the same
    // y and z.
    const auto placePlayer = [&](uint16_t east) {
        client.shard().send(Role::Game, {ServerPacket(0x20)
                                             .u32(s.playerSerial).u16(400).u8(0).u16(0).u8(0)
                                             .u16(static_cast<uint16_t>(client.shard().playerX() + east))
                                             .u16(client.shard().playerY()).u16(0)
                                             .u8(0).u8(static_cast<uint8_t>(client.shard().playerZ()))
                                             .done()});
    };

    client.enterWorld(u"tester", u"secret");
    int placedAt = 0;
    client.then("placed with the check off", [] { return true; }, [&] {
        placePlayer(0);
        // The pass number is kept so the check is turned on only after 20 passes with it off.
        placedAt = client.passes();
    });
    client.then("the check turned on", [&] { return client.passes() > placedAt + 20; }, [&] {
        // No 0xC5 report may have gone out while the check was off, even with the digests all
        // wrong.
        EXPECT_TRUE(client.sentOnGame(0xC5).empty()) << "no report before the shard asks";
        client.shard().send(Role::Game, {ServerPacket(0xC6).done()});
        // Far enough that the view builds new land.
        placePlayer(40);
    });
    client.then("a report", [&] { return !client.sentOnGame(0xC5).empty(); }, [&] {
        const Bytes report = client.sentOnGame(0xC5).front();
        // 203 bytes are the id, the 4-byte block number, 2 zero bytes and the 196 block bytes: 1 +
        // 4 + 2 + 196.
        ASSERT_EQ(report.size(), 203u);
        // The block number is read big-endian from bytes 1 to 4.
        const uint32_t block = uint32_t{report[1]} << 24 | uint32_t{report[2]} << 16 | uint32_t{report[3]} << 8 | report[4];
        const uint8_t* data = MapManager::GetMapBlock(static_cast<int32_t>(block));
        ASSERT_NE(data, nullptr);
        Bytes expected{0xC5, report[1], report[2], report[3], report[4], 0, 0};
        expected.insert(expected.end(), data, data + 196);
        EXPECT_EQ(report, expected);
        // Each block goes once.
        const std::vector<Bytes> reports = client.sentOnGame(0xC5);
        // As many distinct reports as reports means no block was sent twice.
        std::set<Bytes> distinct(reports.begin(), reports.end());
        EXPECT_EQ(distinct.size(), reports.size());
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty());
}

TEST(ClientPlayerState, TheShardsLightLevelDarkensTheWorld)
{
    e2e::ClientRun client;
    int passes = 0;
    uint64_t daylight = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++passes > 20; }, [&] {
        // The brightness is taken in daylight, and then the shard's 0x4F sets the light level to
        // 20.
        daylight = playAreaBrightness(client);
        client.shard().send(Role::Game, {ServerPacket(0x4F).u8(20).done()});
    });
    // The pass count is reset, so the brightness is measured five passes after the level is
    // applied.
    client.then("night", [] { return Scene().lights.globalLevel == 20; }, [&] { passes = 0; });
    client.then("drawn", [&] { return ++passes > 5; }, [&] {
        // Night must draw the play area at less than half its daylight brightness.
        EXPECT_LT(playAreaBrightness(client), daylight / 2);
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // A nonzero daylight value makes the halving check above mean something.
    EXPECT_GT(daylight, 0u);
}

TEST(ClientPlayerState, TheNightOfOneSessionIsNotCarriedIntoTheNext)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    int passes = 0;
    uint64_t daylight = 0, nextDay = 0;
    bool freshAfterLogout = false;
    int32_t nextLevel = -1;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++passes > 20; }, [&] {
        daylight = playAreaBrightness(client);
        client.shard().send(Role::Game, {ServerPacket(0x4F).u8(20).done()});
    });
    client.then("night", [] { return Scene().lights.globalLevel == 20; },
                [&] { client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()}); });
    client.then("the closing notice", [] { return closingNoticeShown(); }, [&] { client.type(u"\r"); });
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; },
                [&] { freshAfterLogout = Scene().IsFresh(); });
    // The next session's entry sets the light to daylight (0), the level its own entry starts at.
    client.enterWorldAgain(u"secret");
    client.then("in the world again", [] { return g_bInGame; }, [&] { passes = 0; });
    // Twenty passes after the second entry, the level must be back to 0 and the brightness above
    // half of the first daylight.
    client.then("drawn", [&] { return ++passes > 20; }, [&] {
        nextLevel = Scene().lights.globalLevel;
        nextDay = playAreaBrightness(client);
    });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(freshAfterLogout);
    EXPECT_EQ(nextLevel, 0);
    EXPECT_GT(nextDay, daylight / 2) << "the next session is not drawn at night";
}

TEST(ClientPlayerState, WithTheFrameCounterOnTheTypedLineIsRedrawnWithTheRateEachFrame)
{
    e2e::ClientRun client;
    int passes = 0;
    int plainWidth = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("type", [] { return true; }, [&] { client.type(u"a"); });
    client.then("line shown", [&] { return inputLine() != nullptr && ++passes > 3; }, [&] {
        plainWidth = inputLine()->width;
        // FrameCounter is a global switch. It is set only after the line's plain width is taken,
        // and switched back to 0 in the step that checks, so later passes and tests start without
        // it.
        FrameCounter = 1;
        passes = 0;
    });
    // Nothing more is typed: only the frame's redraw puts the rate in front of the line.
    client.then("redrawn", [&] { return ++passes > 5; }, [&] {
        FrameCounter = 0;
        // A wider line shows the rate was drawn in front of it by the frame's redraw alone.
        EXPECT_GT(inputLine()->width, plainWidth);
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
}

} // namespace
