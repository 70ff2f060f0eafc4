/** @file The whole client against the scripted shard: the world's rules as a player meets them: each kind of body dies with its own actions; a placement preview follows the pointer and is drawn; Escape cancels a target and its placement preview; a used scroll's command waits for its target; messages over a deleted object come back with it for a few seconds; the idle player at war faces its opponent; the settings read again after the login redraw the display; a switch to full screen shows the world at once; a sound recorded in a sequence plays when the sequence is replayed; the answer-time test shows the wait cursor while it runs. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/main_window.h"
#include "client/render/see_through_circle.h"
#include "client/render/draw_grid.h"
#include "client/render/graphic_manager.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "client/gumps/game/bark_gump.h"
#include "client/media/sound_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/net/net_facilities.h"
#include "client/net/net_stats.h"
#include "client/net/packet_table.h"
#include "client/media/stream_buf.h"
#include "platform/window/virtual_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::Bytes;
using testsupport::ServerPacket;
using e2e::onWorldObject;
using e2e::playAreaBrightness;
using e2e::warModeAnswer;

/** 0x78: a mobile of a body on a cell near the start, nothing worn. */
Bytes mobileAt(uint32_t serial, uint16_t body, uint16_t x, uint16_t y)
{
    return ServerPacket(0x78).u32(serial).u16(body).u16(x).u16(y).u8(0).u8(2).u16(0).u8(0).u8(1).u32(0).done();
}

CMobile* mobile(uint32_t serial)
{
    // The dynamic_cast gives null both when no object has the serial and when the object is not a
    // mobile, so the steps can poll it until the 0x78 has been handled.
    return dynamic_cast<CMobile*>(CObjectManager::FindObject(serial));
}

TEST(ClientWorldRules, EachKindOfBodyDiesWithItsOwnAction)
{
    e2e::ClientRun client;
    struct Case {
        uint32_t serial;
        uint16_t body;
        uint16_t action; // the death action of a mobile that falls backwards
    };
    const std::vector<Case> cases = {
        {0x2001, 1, 3},    // a monster
        {0x2002, 150, 8},  // a sea creature: its one death action
        {0x2003, 6, 12},   // a bird
        {0x2004, 401, 22}, // a human
    };
    // After the 0xAF, the test looks for the dying body under the serial with its top bit set. For
    // example, 0x2001 is looked for as 0x80002001, and the test waits until that body's dying
    // field is non-zero.
    constexpr uint32_t kDying = 0x80000000u;
    std::vector<uint16_t> actions;
    client.enterWorld(u"tester", u"secret");
    client.then("mobiles come", [] { return true; }, [&] {
        std::vector<Bytes> packets;
        for (size_t i = 0; i < cases.size(); ++i)
            packets.push_back(mobileAt(cases[i].serial, cases[i].body, static_cast<uint16_t>(31 + i), 25));
        client.shard().send(Role::Game, packets);
    });
    client.then("mobiles placed", [&] {
        for (const Case& c : cases)
            if (mobile(c.serial) == nullptr)
                return false;
        return true;
    }, [&] {
        std::vector<Bytes> packets;
        for (const Case& c : cases)
            packets.push_back(ServerPacket(0xAF).u32(c.serial).u32(0).u32(1).done());
        client.shard().send(Role::Game, packets);
    });
    client.then("mobiles die", [&] {
        for (const Case& c : cases) {
            const CMobile* m = mobile(c.serial | kDying);
            // The condition stays false until all four dying copies exist with dying set, so the
            // actions below are read only once every death has begun.
            if (m == nullptr || m->dying == 0)
                return false;
        }
        for (const Case& c : cases)
            actions.push_back(mobile(c.serial | kDying)->action);
        return true;
    });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(actions[i], cases[i].action) << "body " << cases[i].body;
}

/** 0x1A: an item on a cell, as the shard places its objects. */
Bytes itemAt(e2e::ClientRun& client, uint32_t serial, uint16_t graphic, uint16_t x, uint16_t y, uint16_t hue)
{
    ServerPacket p(0x1A);
    // The top bit of the y field marks that a hue follows. For example, y 25 with hue 1100 is sent
    // as 0x8019 followed by the hue. With hue 0 neither the bit nor the hue is sent.
    p.u32(serial).u16(graphic).u16(x).u16(static_cast<uint32_t>(y) | (hue != 0 ? 0x8000u : 0));
    // The z is the shard's land height at that cell, so the item sits on the ground.
    p.u8(static_cast<uint8_t>(client.shard().LandZ(x, y)));
    if (hue != 0)
        p.u16(hue);
    return p.done();
}

std::u16string overheadText(uint32_t serial)
{
    const CDynamicObj* object = CObjectManager::FindObject(serial);
    // Returns an empty string when the object is gone or has no message, so the checks can compare
    // against u"" after a delete.
    return object != nullptr && object->overheadMessages != nullptr ? object->overheadMessages->WideText() : u"";
}

void escape(e2e::ClientRun& client)
{
    // The key event and the typed character 0x1B are both delivered, so Escape reaches the client
    // as a key press and as typed text.
    client.key(platform::vk::Escape);
    client.type(u"\x1b");
}

TEST(ClientWorldRules, APlacementPreviewFollowsThePointerOverTheWorldAndIsDrawn)
{
    e2e::ClientRun client;
    int left = 0, top = 0;
    std::vector<uint16_t> before, with;
    std::pair<int32_t, int32_t> first{-1, -1}, second{-1, -1};
    client.enterWorld(u"tester", u"secret");
    // The mutable counter makes the condition true on the 31st pass. The pointer is then put 60
    // pixels below the centre of the play area.
    client.then("settled", [&, passes = 0]() mutable { return ++passes > 30; }, [&] {
        GraphicManager::GetGameAreaCorner(left, top);
        client.moveTo(left + GraphicManager::GetPlayWidth() / 2, top + GraphicManager::GetPlayHeight() / 2 + 60);
    });
    client.then("pointer still", [&, passes = 0]() mutable { return ++passes > 5; }, [&] {
        // Captured before the placement request, to compare with the frame drawn once the preview
        // is up.
        before = client.window().lastFrame();
        // A 0x99 whose u32 is the request's id, here 7. The trailing fields match the Escape test,
        // which places multi 0.
        client.shard().send(Role::Game, {ServerPacket(0x99).u8(1).u32(7).bytes(Bytes(12, 0)).u16(0).u16(0).u16(0)
                                             .u16(0).done()});
    });
    client.then("placed", [&, passes = 0]() mutable {
        // Because of the short-circuit, passes counts only once the preview is active with a
        // cursor cell. The frame is then taken five passes later, after it has been drawn.
        return PlacementPreview().active && PlacementPreview().cursorX >= 0 && ++passes > 5;
    }, [&] {
        with = client.window().lastFrame();
        first = {PlacementPreview().cursorX, PlacementPreview().cursorY};
        // The same row, 88 pixels to the right.
        client.moveTo(left + GraphicManager::GetPlayWidth() / 2 + 88, top + GraphicManager::GetPlayHeight() / 2 + 60);
    });
    client.then("followed", [&, passes = 0]() mutable { return ++passes > 5; },
                [&] { second = {PlacementPreview().cursorX, PlacementPreview().cursorY}; });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_NE(before, with) << "the house's pieces are drawn under the pointer";
    // 88 pixels to the right is two cells east and two north.
    EXPECT_EQ(second.first, first.first + 2);
    EXPECT_EQ(second.second, first.second - 2);
    // Checked after run has ended, so this tests the state between flushes.
    EXPECT_TRUE(World().preview.head == nullptr) << "the preview's objects live for one flush only";
}

TEST(ClientWorldRules, EscapeWithTheTargetCursorUpSendsTheCancelAndEndsThePlacementPreview)
{
    e2e::ClientRun client;
    std::vector<Bytes> cancels;
    client.enterWorld(u"tester", u"secret");
    // Place the house of multi 0: a location target with its preview.
    client.then("placement asked", [] { return true; }, [&] {
        client.shard().send(Role::Game, {ServerPacket(0x99).u8(1).u32(0x00C0FFEE).bytes(Bytes(12, 0)).u16(0).u16(0)
                                             .u16(0).u16(0).done()});
    });
    // Escape is pressed only once both the target cursor and the preview are up, so the single key
    // has to end both.
    client.then("preview up", [] { return g_bTargetMode && PlacementPreview().active; }, [&] { escape(client); });
    client.then("cancel sent", [&] {
        // Returns every 0x6C the client has sent on the game connection so far. The step ends at
        // the first one, and the check after the run demands exactly one.
        cancels = client.sentOnGame(0x6C);
        return !cancels.empty();
    });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_EQ(cancels.size(), 1u);
    // Type 0, the request's id, no serial, x and y 0xFFFF.
    EXPECT_EQ(cancels[0], (Bytes{0x6C, 0, 0x00, 0xC0, 0xFF, 0xEE, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_FALSE(g_bTargetMode);
    EXPECT_FALSE(PlacementPreview().active);
}

TEST(ClientWorldRules, AUsedScrollSendsItsCommandAtOnceOrWithTheObjectPicked)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    // kLamp is one of the default shard objects. The two scroll serials are new and are placed one
    // cell east of the start.
    constexpr uint32_t kLamp = 0x40000003, kTargetScroll = 0x40000A01, kPlainScroll = 0x40000A02;
    const uint16_t x = settings.startX, y = settings.startY;
    std::vector<Bytes> commands;
    client.enterWorld(u"tester", u"secret");
    client.then("scrolls placed", [] { return true; }, [&] {
        // Graphic 3831 is the scroll expected to wait for a target, and 3829 the one expected to
        // send at once.
        client.shard().send(Role::Game, {itemAt(client, kTargetScroll, 3831, static_cast<uint16_t>(x + 1), y, 0),
                                         itemAt(client, kPlainScroll, 3829, static_cast<uint16_t>(x + 1), y, 0)});
    });
    // The view's double click uses the object; the scrolls have no art to click on.
    client.then("plain scroll used", [&, passes = 0]() mutable {
        // The plain scroll is used 30 passes after it appears, so the world has been drawn by
        // then.
        return CObjectManager::FindObject(kPlainScroll) != nullptr && ++passes > 30;
    }, [&] { CObjectManager::DoubleClick(CObjectManager::FindObject(kPlainScroll)); });
    // The target scroll is used only after the plain scroll's command has gone, so commands[0] and
    // commands[1] come in a fixed order.
    client.then("sent at once", [&] { return client.sentOnGame(0x12).size() == 1; },
                [&] { CObjectManager::DoubleClick(CObjectManager::FindObject(kTargetScroll)); });
    client.then("target cursor", [] { return g_bTargetMode; }, [&] {
        const auto [px, py] = onWorldObject(kLamp);
        // A click on the lamp answers the target cursor.
        client.click(px, py);
    });
    client.then("sent with the lamp", [&] {
        commands = client.sentOnGame(0x12);
        return commands.size() == 2;
    });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    const auto command = [](const std::string& text) {
        // The 5 counts the id byte, the two length bytes, the byte 39 and the closing zero. For
        // example, "scroll" gives a length of 11. Only the low length byte is filled, which suits
        // these short texts.
        Bytes b{0x12, 0, static_cast<uint8_t>(5 + text.size()), 39};
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        return b;
    };
    EXPECT_EQ(commands[0], command("scroll"));
    // The serial is written in decimal: 0x40000003 becomes "scroll 1073741827".
    EXPECT_EQ(commands[1], command("scroll " + std::to_string(kLamp)));
    EXPECT_FALSE(g_bTargetMode);
    // Neither double click may send a 0x06.
    EXPECT_TRUE(client.sentOnGame(0x06).empty()) << "a scroll is not used as an object";
}

TEST(ClientWorldRules, MessagesOverADeletedObjectComeBackWithItWithinFourSeconds)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    constexpr uint32_t kLamp = 0x40000003;
    const testsupport::ShardObject* lamp = nullptr;
    // The lamp's record is kept so that it can be re-sent with the same graphic, cell and hue.
    for (const testsupport::ShardObject& o : settings.objects)
        if (o.serial == kLamp)
            lamp = &o;
    ASSERT_NE(lamp, nullptr);
    const Bytes deleteLamp = ServerPacket(0x1D).u32(kLamp).done();
    size_t keptAfterDelete = 0;
    // Both start at "?" so that a step that never ran cannot pass the comparisons with a name or
    // with u"".
    std::u16string shownAgain = u"?", shownAfterExpiry = u"?";
    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, passes = 0]() mutable { return ++passes > 30; }, [&] {
        const auto [px, py] = onWorldObject(kLamp);
        // A single click asks the shard for the lamp's name.
        client.click(px, py);
    });
    client.then("name shown", [&] { return overheadText(kLamp) == u"a lamp post"; },
                [&] { client.shard().send(Role::Game, {deleteLamp}); });
    client.then("deleted", [&] { return CObjectManager::FindObject(kLamp) == nullptr; }, [&] {
        // Read as soon as the lamp is gone: its one message should be kept.
        keptAfterDelete = SavedOverheadMessages().size();
        client.shard().send(Role::Game, {itemAt(client, kLamp, lamp->graphic, lamp->x, lamp->y, lamp->hue)});
    });
    client.then("back", [&] { return CObjectManager::FindObject(kLamp) != nullptr; }, [&] {
        // Read on the first pass in which the lamp exists again, so the kept message has to come
        // back with the object itself.
        shownAgain = overheadText(kLamp);
        client.shard().send(Role::Game, {deleteLamp});
    });
    // Five seconds later the kept message is forgotten: the lamp comes back bare.
    client.then("deleted again", [&] { return CObjectManager::FindObject(kLamp) == nullptr; });
    // 5000 / 40 is 125 passes, counted as five seconds at 40 ms a pass.
    client.then("five seconds", [&, passes = 0]() mutable { return ++passes > 5000 / 40; }, [&] {
        client.shard().send(Role::Game, {itemAt(client, kLamp, lamp->graphic, lamp->x, lamp->y, lamp->hue)});
    });
    client.then("back bare", [&] { return CObjectManager::FindObject(kLamp) != nullptr; },
                [&] { shownAfterExpiry = overheadText(kLamp); });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(keptAfterDelete, 1u);
    EXPECT_EQ(shownAgain, u"a lamp post");
    // The kept message expired while the lamp was away, so nothing shows over it.
    EXPECT_EQ(shownAfterExpiry, u"");
    EXPECT_TRUE(SavedOverheadMessages().empty());
}

TEST(ClientWorldRules, TheIdlePlayerAtWarTurnsToFaceItsOpponent)
{
    e2e::ClientRun client;
    constexpr uint32_t kOpponent = 0x2101;
    std::vector<Bytes> moves;
    client.enterWorld(u"tester", u"secret");
    client.then("opponent comes", [] { return true; }, [&] {
        const uint16_t x = client.shard().settings().startX, y = client.shard().settings().startY;
        // The opponent stands three cells east of the start. The war-mode answer goes in the same
        // batch, so both arrive together.
        client.shard().send(Role::Game, {mobileAt(kOpponent, 1, static_cast<uint16_t>(x + 3), y), warModeAnswer(1)});
    });
    client.then("at war", [] {
        return CObjectManager::FindObject(kOpponent) != nullptr && World().player->warMode != 0;
    }, [&] { client.shard().send(Role::Game, {ServerPacket(0x2F).u32(0).u32(kOpponent).u8(0).done()}); });
    client.then("turned", [&] {
        // 0x02 is the walk request. The first one sent is checked after the run.
        moves = client.sentOnGame(0x02);
        return !moves.empty();
    });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    // Facing north at the start; the opponent stands east: a walk request east, walking, turns the player.
    EXPECT_EQ(moves[0][1], 2);
}

TEST(ClientWorldRules, TheSettingsReadAgainAfterTheLoginPutTheCircleAtTheCentreAndRedrawTheView)
{
    e2e::ClientRun client;
    // The circle is placed away from the centre by the settings; the login's reload puts it back.
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "CircleTransPos=10,10\r\n";
    int32_t x = -1, y = -1;
    client.enterWorld(u"tester", u"secret");
    client.then("logged in", [] { return true; }, [&] {
        // Read on the first pass after the login.
        x = SeeThroughCircle::CenterX();
        y = SeeThroughCircle::CenterY();
    });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(x, GraphicManager::GetPlayWidth() / 2);
    // The expected centre is the middle of the play width and five pixels above the middle of its
    // height, not the 10,10 that was written.
    EXPECT_EQ(y, GraphicManager::GetPlayHeight() / 2 - 5);
}

TEST(ClientWorldRules, ASwitchToFullScreenAndBackShowsTheWorldAtOnce)
{
    e2e::ClientRun client;
    uint64_t before = 0, full = 0, back = 0;
    const auto toggle = [&] {
        // The toggle is posted as a command message, the same path a menu command takes.
        platform::WindowMessage m = platform::WindowMessage::of(platform::WindowMessage::Kind::Command);
        m.command = IDM_FULLSCREEN_TOGGLE;
        client.window().postMessage(m);
    };
    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, passes = 0]() mutable { return ++passes > 30; }, [&] {
        before = playAreaBrightness(client);
        toggle();
    });
    // Full screen is measured three passes after it becomes active, giving the new buffers time to
    // be drawn.
    client.then("full screen", [&, passes = 0]() mutable { return FullScreenActive != 0 && ++passes > 3; }, [&] {
        full = playAreaBrightness(client);
        toggle();
    });
    client.then("windowed", [&, passes = 0]() mutable { return FullScreenActive == 0 && ++passes > 3; },
                [&] { back = playAreaBrightness(client); });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    ASSERT_GT(before, 0u);
    // The new back buffers start black; the world is drawn into them whole, not only where it changed.
    EXPECT_GT(full, before * 9 / 10);
    EXPECT_GT(back, before * 9 / 10);
}

bool soundPlaying(uint32_t sound)
{
    // Every channel is scanned, and empty ones are skipped. Any channel holding the sound counts
    // as playing.
    for (int i = 0; i < SoundManager::kChannels; ++i)
        if (const CStreamBuf* channel = SoundManager::Channel(i); channel != nullptr && channel->soundNumber == sound)
            return true;
    return false;
}

TEST(ClientWorldRules, ASoundRecordedInASequencePlaysWhenTheSequenceIsReplayed)
{
    e2e::ClientRun client;
    client.withSound = true;
    constexpr uint16_t kSound = 81;
    // These are the table lengths of the two packets built below: 0x7B is the id plus one byte,
    // and 0x54 is the id, one byte and five u16s, 12 in all.
    ASSERT_EQ(PacketTableLength(0x7B), 2u);
    ASSERT_EQ(PacketTableLength(0x54), 12u);
    // Starts true so the check fails if the step that reads it never runs.
    bool playedWhileRecording = true;
    client.enterWorld(u"tester", u"secret");
    client.then("recorded", [&, passes = 0]() mutable { return ++passes > 10; }, [&] {
        const uint16_t x = client.shard().settings().startX, y = client.shard().settings().startY;
        // The sequence opens with the 0x7B carrying 0, and sound 81 is sent at the start cell
        // inside it. The 0x7B carrying 1 follows later.
        client.shard().send(Role::Game, {ServerPacket(0x7B).u8(0).done(),
                                         ServerPacket(0x54).u8(1).u16(kSound).u16(0).u16(x).u16(y).u16(0).done()});
    });
    client.then("still recording", [&, passes = 0]() mutable { return ++passes > 5; }, [&] {
        playedWhileRecording = soundPlaying(kSound);
        client.shard().send(Role::Game, {ServerPacket(0x7B).u8(1).done()});
    });
    client.then("replayed", [] { return soundPlaying(kSound); });
    client.run(1500);

    // EXPECT rather than ASSERT, so the recording check is still reported when the replay never
    // played.
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_FALSE(playedWhileRecording) << "a recorded sound waits for the replay";
}

TEST(ClientWorldRules, TheAnswerTimeTestShowsTheWaitCursorWhileItRuns)
{
    e2e::ClientRun client;
    int before = -1, during = -1, after = -1;
    // There is no enterWorld: the answer-time test is started from the main menu, five passes in.
    client.then("main menu", [&] { return client.passes() > 5; }, [&] {
        // No socket can be made: the test ends at once, having shown the wait cursor meanwhile.
        const auto sockets = netFacilities().makeUdpSocket;
        netFacilities().makeUdpSocket = [&]() -> std::unique_ptr<platform::UdpSocket> {
            // Read inside the factory, that is, while the answer-time test is running.
            during = MouseManager::WaitCount();
            return nullptr;
        };
        before = MouseManager::WaitCount();
        ShardPings().addresses = {0x7F000001};
        StartShardPing({});
        after = MouseManager::WaitCount();
        netFacilities().makeUdpSocket = sockets;
    });
    client.run(100);

    EXPECT_EQ(client.stoppedAt(), "");
    EXPECT_EQ(during, before + 1);
    // Once the test has ended, the wait count is back where it started.
    EXPECT_EQ(after, before);
}

} // namespace
