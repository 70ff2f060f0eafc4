/** @file The whole client against the scripted shard with its game-window extras: a picker and a text query answered, the radar on its key, a pin moved on a course map, the fighting style window of the sample's saved desktop, the credits rolled from the main menu until a key ends them. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/course_gump.h"
#include "client/gumps/game/fighting_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/picker_gumps.h"
#include "client/gumps/game/radar_gump.h"
#include "client/gumps/login/credits_roll.h"
#include "client/gumps/login/login_state.h"
#include "client/world/world_objects.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

namespace {

using e2e::openGump;

// Reads a big-endian 16-bit value from the two bytes at at and at+1, so both indices must lie
// inside the packet. For example, bytes 0x0F then 0x10 at offsets 9 and 10 give 0x0F10.
uint16_t be16(const testsupport::Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

// After login, typing the line "pick" is followed by a wait for the object picker. Its
// double-clicked choice must go out as one 0x7D packet, the typed answer to the text query as one
// 0xAC packet, and Ctrl+Shift+R must bring up a radar that has drawn the land.
TEST(ClientGameWindows, APickerAndATextQueryAreAnswered)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    // The extras add to the default objects whatever this test and the course-map test need beyond
    // a plain login.
    testsupport::AddGameWindowExtras(settings);
    e2e::ClientRun client(settings);
    // Counts evaluations of the "settled" check, which only start once the login steps have all
    // run, so the typing waits about 21 passes inside the world.
    int settled = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 20; }, [&] { client.type(u"pick\r"); });
    client.then("object picker", [] { return openGump<CObjPickerGump>() != nullptr; }, [&] {
        // The first picture of the strip, twice: chosen.
        const CObjPickerGump* picker = openGump<CObjPickerGump>();
        // The point lies 4 pixels right of and 20 pixels below the strip's origin, inside its
        // first picture, in screen coordinates built from the picker's own position.
        const int x = picker->x + CObjPickerGump::kStripLeft + 4, y = picker->y + CObjPickerGump::kStripTop + 20;
        // The pointer is moved there first, so both clicks land on the same spot and count as one
        // double click.
        client.moveTo(x, y);
        client.click(x, y);
        client.click(x, y);
    });
    // A 0x7D packet on the game connection is how the choice shows up at the shard, so this waits
    // on that packet rather than on the picker closing.
    client.then("picked", [&] { return !client.sentOnGame(0x7D).empty(); }, [&] { client.type(u"ask\r"); });
    client.then("text query", [] {
        const CStringQueryGump* query = openGump<CStringQueryGump>();
        // Focus on the field is required too: without it the typed "Rolf" could go elsewhere and
        // the reply would not carry it.
        return query != nullptr && query->field() != nullptr && CGumpManager::Focus() == query->field();
    }, [&] { client.type(u"Rolf\r"); });
    // The answer must be both sent and closed before the radar key is pressed.
    client.then("answered", [&] { return !client.sentOnGame(0xAC).empty() && openGump<CStringQueryGump>() == nullptr; },
                [&] {
                    // Ctrl+Shift+R: the radar of the sample's land.
                    platform::WindowMessage radarKey = platform::WindowMessage::of(platform::WindowMessage::Kind::KeyDown);
                    radarKey.key = 'R';
                    radarKey.ctrl = true;
                    radarKey.shift = true;
                    // Posted straight to the window rather than through key(), because the key
                    // needs the ctrl and shift flags set on its message.
                    client.window().postMessage(radarKey);
                });
    client.then("radar", [] {
        const CRadarGump* radar = CRadarGump::Current();
        // Two renders and a centre cell colour above 1 rule out a radar that opened but has not
        // drawn the land yet.
        return radar != nullptr && radar->renders() >= 2 && radar->cellColour(radar->columns() / 2, radar->rows() / 2) > 1;
    });
    // The exit code is not checked here; stoppedAt and the shard's failures below tell whether
    // every step ran.
    client.run(4000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // gtest evaluates the streamed message only when the check fails, so front() is reached only
    // when the failure list has entries.
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
    const auto choices = client.sentOnGame(0x7D);
    ASSERT_EQ(choices.size(), 1u);
    // Offset 7 holds the chosen entry's number, counted from 1, and offset 9 holds that entry's
    // graphic.
    EXPECT_EQ(be16(choices[0], 7), 1) << "the first entry";
    EXPECT_EQ(be16(choices[0], 9), 0x0F10) << "its graphic";
    const auto replies = client.sentOnGame(0xAC);
    ASSERT_EQ(replies.size(), 1u);
    // Byte 9 of the 0xAC reply marks the query as accepted. The text runs from byte 12 to the end,
    // including its terminating zero, hence five bytes for "Rolf".
    EXPECT_EQ(replies[0][9], 1) << "accepted";
    EXPECT_EQ(std::string(replies[0].begin() + 12, replies[0].end()), std::string("Rolf\0", 5));
}

// With the ready-made guest character, the saved desktop must open the paperdoll, status and
// fighting style windows, and a chat window must open where the desktop puts it. Choosing mode 1
// must send 0x72 with it, and once the shard grants it, the later war-mode request must still
// carry mode 1.
TEST(ClientGameWindows, TheSampleDesktopOfTheReadyMadeCharacterOpensItsWindowsBesideTheGameArea)
{
    testsupport::ShardSettings settings;
    settings.account = "guest";
    settings.password = "guest";
    settings.objects = testsupport::DefaultShardObjects(settings);
    // The shard's granting of the style with war mode is what the "granted" step waits for.
    settings.grantsWarMode = true;
    e2e::ClientRun client(settings);
    std::vector<GumpRect> windows;
    GumpRect game{}, screen{};

    client.enterWorld(u"guest", u"guest");
    client.then("the desktop's windows", [] {
        return CFightingGump::Current() != nullptr && openGump<CPaperdollGump>() != nullptr &&
               openGump<CStatusGump>() != nullptr;
    }, [&] {
        // The rectangles are taken at the moment all three windows are open, before the fighting
        // window is closed by the clicks below.
        for (const CGump* g : {static_cast<const CGump*>(openGump<CPaperdollGump>()),
                               static_cast<const CGump*>(openGump<CStatusGump>()),
                               static_cast<const CGump*>(CFightingGump::Current())})
            windows.push_back(g->ScreenRect());
        // The chat window opens where the desktop remembers it: not over the game area.
        windows.push_back(OpenChatGump(u"Tessa")->ScreenRect());
        game = CGumpManager::GameArea();
        screen = GumpRect{0, 0, ScreenWidth, ScreenHeight};
        const CFightingGump* window = CFightingGump::Current();
        // Mode 1 (the first toggle), then apply and close.
        client.click(window->x + 151 + 3, window->y + 64 + 3);
        client.click(window->x + 213 + 3, window->y + 177 + 3);
    });
    client.then("applied", [&] { return CFightingGump::Current() == nullptr && !client.sentOnGame(0x72).empty(); });
    // The shard grants the style with the war mode: the next war-mode request carries it.
    client.then("granted", [] { return AppSession().warModeBytes[0] == 1; }, [&] {
        platform::WindowMessage down = platform::WindowMessage::of(platform::WindowMessage::Kind::KeyDown);
        down.key = 'W';
        down.ctrl = down.shift = true;
        client.window().postMessage(down);
    });
    // Exactly two 0x72 requests means the mode one and then the war one.
    client.then("war asked", [&] { return client.sentOnGame(0x72).size() == 2; });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    const auto requests = client.sentOnGame(0x72);
    ASSERT_EQ(requests.size(), 2u);
    // In each 0x72 request, byte 1 is read as the war flag and byte 2 as the mode.
    EXPECT_EQ(requests[0][2], 1) << "mode 1";
    EXPECT_EQ(requests[1][1], 1) << "war";
    EXPECT_EQ(requests[1][2], 1) << "still mode 1";
    // Each window lies on the screen, clear of the game area and of the others.
    ASSERT_EQ(windows.size(), 4u);
    for (size_t i = 0; i < windows.size(); ++i) {
        // A window lies wholly on the screen only when its overlap with the screen has its full
        // width and height; a window pushed past an edge would lose some of either.
        const GumpRect shown = windows[i].intersect(screen);
        EXPECT_TRUE(shown.width() == windows[i].width() && shown.height() == windows[i].height()) << "window " << i;
        EXPECT_TRUE(windows[i].intersect(game).empty()) << "window " << i;
        for (size_t j = i + 1; j < windows.size(); ++j)
            EXPECT_TRUE(windows[i].intersect(windows[j]).empty()) << "windows " << i << " and " << j;
    }
}

// A press at 18,414 on the main menu starts the credits. Once they have scrolled past 20, a space
// key must end them and bring the main menu back within 400 passes.
TEST(ClientGameWindows, TheCreditsRollFromTheMainMenuUntilAKeyEndsThem)
{
    e2e::ClientRun client;
    int scrolledTo = 0;
    client.then("main menu", [] { return loginState().mainMenu != nullptr; }, [&] {
        client.moveTo(14 + 4, 410 + 4);
        client.leftDown(14 + 4, 410 + 4);
        client.leftUp(14 + 4, 410 + 4);
    });
    // The scroll is read while rolling, because the credits object is gone once they end.
    client.then("rolling", [] { return CCredits::Rolling() != nullptr && CCredits::Rolling()->scroll() > 20; }, [&] {
        scrolledTo = CCredits::Rolling()->scroll();
        // 0x20 is sent as a virtual key, with a down and an up message.
        client.key(0x20);
    });
    client.then("back at the menu", [] { return CCredits::Rolling() == nullptr && loginState().mainMenu != nullptr; });
    client.run(400);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_GT(scrolledTo, 20);
}

// A double click on the map object opens a course map. In edit mode, two clicks add two pins and a
// drag moves the first one 60 pixels down. The shard must receive 0x56 packets whose actions are
// 6, 1, 1 and 3.
TEST(ClientGameWindows, APinIsAddedAndMovedOnACourseMap)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddGameWindowExtras(settings);
    e2e::ClientRun client(settings);
    int settled = 0, waited = 0;
    // The course map is looked up anew on each call, because it does not exist until the double
    // click opens it and a stored pointer would be empty.
    const auto course = [] { return openGump<CCourseGump>(); };
    // Clicks given relative to the course map's top left, so the test works wherever the gump
    // opens.
    const auto clickIn = [&](int gx, int gy) { client.click(course()->x + gx, course()->y + gy); };

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 20; }, [&] {
        // The point is the map object's spot on the screen; two clicks there make the double click
        // that opens it.
        const e2e::Point map = e2e::onWorldObject(testsupport::kShardMap, true);
        client.click(map.x, map.y);
        client.click(map.x, map.y);
    });
    client.then("course open", [&] { return course() != nullptr; }, [&] {
        const CButtonGump* toggle = course()->editToggle();
        clickIn(toggle->x + 4, toggle->y + 4);
    });
    client.then("editable", [&] { return course()->editable(); }, [&] { clickIn(60, 80); });
    // The counter is reset here so the pause below counts from the first pin's arrival.
    client.then("first pin", [&] { return course()->map()->pins.size() == 1; }, [&] { waited = 0; });
    // About 16 passes pass between the two pin clicks, so the two clicks are not back to back.
    client.then("a pause", [&] { return ++waited > 15; }, [&] { clickIn(160, 80); });
    client.then("second pin", [&] { return course()->map()->pins.size() == 2; }, [&] {
        // The first pin dragged down by 60 pixels.
        client.moveTo(course()->x + 60, course()->y + 80);
        client.leftDown(course()->x + 60, course()->y + 80);
        client.moveTo(course()->x + 60, course()->y + 90);
        client.moveTo(course()->x + 60, course()->y + 140);
        waited = 0;
    });
    // A few passes with the button held: the drag takes the pin.
    client.then("dragged", [&] { return ++waited > 3; }, [&] { client.leftUp(course()->x + 60, course()->y + 140); });
    client.then("moved", [&] {
        const auto& pins = course()->map()->pins;
        // Pin coordinates here match the gump-relative click offsets, so the dragged pin must sit
        // at y 140.
        return pins.size() == 2 && pins[0].y == 140;
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
    std::vector<int> actions;
    // Byte 5 of each 0x56 packet is taken as its action, and byte 6 of the last packet as the pin
    // index.
    for (const auto& p : client.sentOnGame(0x56))
        actions.push_back(p[5]);
    EXPECT_EQ(actions, (std::vector<int>{6, 1, 1, 3}));
    EXPECT_EQ(client.sentOnGame(0x56).back()[6], 0) << "the first pin's index";
}

} // namespace
