/** @file The whole client against the scripted shard: the desktop, the options and the character data saved on the way out of the world and restored at the next login, the backpack's window reopened where it stood; the window put back by the desktop, or filling the work area when the desktop did not put it back; a round trip through war mode, the light, a logout and a shard switch. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/core/options.h"
#include "client/core/player_files.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/server_sessions.h"
#include "client/render/scene_state.h"
#include "client/world/object_manager.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::Bytes;
using testsupport::ServerPacket;

// Serial of the backpack that packWorn puts on the player; usesOfPack, openPack and packWindow all
// match on this same value, so changing it here changes it everywhere in this file.
constexpr uint32_t kWornPack = 0x40000100;

/** The shard dresses the player with a backpack right after the world packets. */
testsupport::ScriptedShard::Step packWorn()
{
    // Fields go in the order serial, u16, u8 0, then 21, player serial, u16 0; the 21 is the slot
    // that the tests later read as World().player->layers[21] to know the pack is worn.
    return {"pack worn", Role::Game, -1, [](testsupport::ScriptedShard& shard, const Bytes&) {
                return std::vector<Bytes>{ServerPacket(0x2E)
                                              .u32(kWornPack).u16(0x0E75).u8(0).u8(21)
                                              .u32(shard.settings().playerSerial).u16(0)
                                              .done()};
            }};
}

// Counts the 0x06 packets the client has sent so far on the game connection whose four bytes after
// the id spell kWornPack big-endian, e.g. 06 40 00 01 00; the count covers the whole run, so a
// second login makes it 2, not 1 again.
int usesOfPack(e2e::ClientRun& client)
{
    // Each matching packet adds the bool true as 1; packets of any other length never count.
    int uses = 0;
    for (const Bytes& packet : client.sentOnGame(0x06))
        uses += packet.size() == 5 && (static_cast<uint32_t>(packet[1]) << 24 | packet[2] << 16 | packet[3] << 8 | packet[4]) ==
                                          kWornPack;
    return uses;
}

/** The shard opens the pack: its window (0x24) and its contents (none). */
void openPack(e2e::ClientRun& client)
{
    // Both packets go in one send so the contents, an item count of zero, follow the window at
    // once; packWindow can only find the gump once its container is set.
    client.shard().send(Role::Game, {ServerPacket(0x24).u32(kWornPack).u16(0x3C).done(), ServerPacket(0x3C).u16(0).done()});
}

// Walks the gump sibling list from the first gump, skipping gumps already closing, and returns the
// first container gump showing kWornPack, or null while there is none yet.
CContainerGump* packWindow()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* gump = dynamic_cast<CContainerGump*>(g); gump != nullptr && !g->closing && gump->container() != nullptr &&
                                                          gump->container()->GetSerial() == kWornPack)
            return gump;
    return nullptr;
}

// The first open yes/no gump; the tests click it at offset (105, 80) from its corner to answer the
// quit question with yes.
CYesNoGump* question()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* gump = dynamic_cast<CYesNoGump*>(g); gump != nullptr && !g->closing)
            return gump;
    return nullptr;
}

// Reads the whole file as raw bytes; a missing file reads as an empty string, so comparisons of
// unwritten files still run.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** chardata.mul with one speech and one emote hue for every slot. */
void writeCharData(const std::filesystem::path& path, uint16_t speech, uint16_t emote)
{
    // Ten little-endian u16 values, 20 bytes: five speech hues, then five emote hues; 0x0123 is
    // written as 0x23, 0x01.
    std::string bytes;
    for (int i = 0; i < 5; ++i)
        bytes += {static_cast<char>(speech & 0xFF), static_cast<char>(speech >> 8)};
    for (int i = 0; i < 5; ++i)
        bytes += {static_cast<char>(emote & 0xFF), static_cast<char>(emote >> 8)};
    std::ofstream(path, std::ios::binary) << bytes;
}

/** Writes the player's desktop: its status bar at (100, 100) over the game area, and the game window record when given. */
void writeDesktop(e2e::ClientRun& client, std::optional<DesktopRecord> window)
{
    // The same account, shard and character folder that the tests read back after the client
    // saves.
    const std::filesystem::path folder = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa";
    std::filesystem::create_directories(folder);
    DesktopFile saved;
    saved.serial = client.shard().settings().playerSerial;
    DesktopRecord bar;
    // A kind 1 record with its first two values at 100, 100 is what statusBar() later finds at
    // ScreenRect left 100, top 100.
    bar.kind = 1;
    bar.v = {100, 100, 0, 0, 0, 0, 0, 0};
    saved.records.push_back(bar);
    // The window record comes after the bar, so a desktop without one holds only the status bar.
    if (window)
        saved.records.push_back(*window);
    const std::vector<uint8_t> written = WriteDesktopFile(saved);
    // Writes the serialized bytes over any earlier desktop.kzs in the folder.
    std::ofstream(folder / "desktop.kzs", std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
}

// The first status gump not already closing, or null until the restored desktop has opened it.
CGump* statusBar()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsStatusGump() != 0 && !g->closing)
            return g;
    return nullptr;
}

// The window's position and client size, plus the status bar's screen rectangle, all taken
// together once the login has settled.
struct WindowAfterLogin {
    int left = 0, top = 0, width = 0, height = 0;
    GumpRect bar;
};

/** Logs in on a 1280 x 1024 desktop whose work area leaves a 24-row panel at the top and 24 rows at the bottom. */
WindowAfterLogin loginWithDesktop(std::optional<DesktopRecord> window, bool framedGameArea = false)
{
    e2e::ClientRun client;
    // The work-area rectangle is left, top, right, bottom: rows 0 to 24 and 1000 to 1024 are
    // outside it.
    client.window().setDesktop({1280, 1024, 32, {0, 24, 1280, 1000}});
    writeDesktop(client, window);
    // Appended to the install's kz.cfg before the client starts, so it is read at startup.
    if (framedGameArea)
        std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "AllowWindowResize=on\r\n";
    WindowAfterLogin after;
    client.enterWorld(u"tester", u"secret");
    // The predicate must hold on more than ten passes after the status bar appears, so the window
    // is measured after the client has finished moving it.
    client.then("settled", [&, n = 0]() mutable { return statusBar() != nullptr && ++n > 10; }, [&] {
        client.window().position(after.left, after.top);
        client.window().clientSize(after.width, after.height);
        after.bar = statusBar()->ScreenRect();
        // The window's size rules let a window manager keep that size.
        const platform::NullWindow::SizeLimits& limits = client.window().sizeLimits();
        EXPECT_TRUE(client.window().resizable());
        EXPECT_LE(after.width, limits.maxWidth);
        EXPECT_LE(after.height, limits.maxHeight);
    });
    // A bound of 3000 for the run; stoppedAt() is empty only when every step has run.
    client.run(3000);
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    return after;
}

// With no window record, the client sizes the window to the work area and moves the saved status
// bar off the game area.
TEST(ClientDesktop, ARestoredDesktopWithoutItsWindowFillsTheWorkAreaAndMovesAWindowOffTheGameArea)
{
    const WindowAfterLogin after = loginWithDesktop(std::nullopt);
    EXPECT_EQ(after.left, 0);
    EXPECT_EQ(after.top, 24);
    EXPECT_EQ(after.width, 1280);
    // The work area is 1000 - 24 = 976 rows tall, and 976 - 30 = 946.
    EXPECT_EQ(after.height, 1000 - 24 - 30) << "30 rows are left for the title bar";
    // The game area is taken as the 640 x 480 rectangle at the origin.
    EXPECT_TRUE(after.bar.intersect(GumpRect{0, 0, 640, 480}).empty()) << "the status bar stands beside the game area";
}

// A place past the desktop's work area is held to it: the window stays where the player can reach it.
TEST(ClientDesktop, ARestoredDesktopThatPutTheWindowBackLeavesItWhereThePlayerLeftIt)
{
    // An in-range place is kept; (32767, 32767) is held to the work area's bottom-right, (1280 -
    // 640, 1000 - 480) = (640, 520); (-32768, -32768) is held to its top-left, (0, 24).
    const struct {
        int left, top;
        int wantLeft, wantTop;
    } cases[] = {{123, 77, 123, 77}, {32767, 32767, 1280 - 640, 1000 - 480}, {-32768, -32768, 0, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        DesktopRecord window;
        // A kind 16 record carries the window's left and top in v[2], v[3] and its size in v[4],
        // v[5].
        window.kind = 16;
        window.v = {0, 0, c.left, c.top, 640, 480, 0, 0};
        // The game area's frame on: the reload would otherwise put the window in the corner.
        const WindowAfterLogin after = loginWithDesktop(window, true);
        EXPECT_EQ(after.left, c.wantLeft);
        EXPECT_EQ(after.top, c.wantTop);
        EXPECT_EQ(after.width, 640);
        EXPECT_EQ(after.height, 480);
        // When the desktop puts the window back, the status bar stays where it was saved.
        EXPECT_EQ(after.bar.left, 100);
        EXPECT_EQ(after.bar.top, 100);
    }
}

TEST(ClientDesktop, ALogOutPutsTheLoginScreensWindowBackWhereItStoodBeforeTheWorldFilledTheWorkArea)
{
    e2e::ClientRun client;
    client.window().setDesktop({1280, 1024, 32, {0, 24, 1280, 1000}});
    writeDesktop(client, std::nullopt); // the world fills the work area from its corner
    WindowAfterLogin world, back;
    // Where the first start puts the window on a desktop without a window manager: centred.
    client.then("login screens", [] { return loginState().acctLogin != nullptr; },
                [&] { client.window().setPosition((1280 - 640) / 2, (1024 - 480) / 2); });
    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, n = 0]() mutable { return statusBar() != nullptr && ++n > 10; }, [&] {
        client.window().position(world.left, world.top);
        client.window().clientSize(world.width, world.height);
        // Asks to log out, which raises the yes/no question answered in the next step.
        AskToLogOut();
    });
    client.then("the quit question", [] { return question() != nullptr; }, [&] {
        const CYesNoGump& yes = *question();
        client.click(yes.x + 100 + 5, yes.y + 75 + 5);
    });
    // Measured once the client is out of the world and the main menu is up again.
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; }, [&] {
        client.window().position(back.left, back.top);
        client.window().clientSize(back.width, back.height);
    });
    client.run(4000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(world.left, 0);
    EXPECT_EQ(world.top, 24);
    EXPECT_EQ(world.width, 1280);
    // (1280 - 640) / 2 = 320 and (1024 - 480) / 2 = 272, the place set before the login.
    EXPECT_EQ(back.left, 320);
    EXPECT_EQ(back.top, 272);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
}

TEST(ClientDesktop, LeavingAtTheCharacterListKeepsTheLastCharacterFilesAsTheyWere)
{
    // Tessa was played last: kz.cfg names her, and her folder holds her desktop, macros and
    // colours. This run logs in, comes to the character list and the window is closed there.
    e2e::ClientRun client;
    const std::filesystem::path folder = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa";
    writeDesktop(client, std::nullopt);
    std::ofstream(folder / "macros.txt", std::ios::binary) << "F2 0 0 0\nOpen Backpack\n########\n";
    // The install's macros bind F1 while hers bind F2, so any copy of the install file over hers
    // would change macros.txt.
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary) << "F1 0 0 0\nOpen Backpack\n########\n";
    writeCharData(folder / "chardata.mul", 0x0123, 0x0124);
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "PlayerName=Tessa\r\n";
    std::ofstream(folder / "kz.cfg", std::ios::binary) << ";------------------------------\r\nSound=off\r\nSoundVol=40\r\n";
    // Each file's bytes are taken before the run so they can be compared after it.
    const std::string desktop = readFile(folder / "desktop.kzs");
    const std::string copy = readFile(folder / "kz.cfg");
    const std::string macros = readFile(folder / "macros.txt");
    const std::string charData = readFile(folder / "chardata.mul");

    // Waits more than five passes on the account screen, then types the password, a Tab to the
    // account field, the account, and Enter.
    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; }, [&] {
        client.type(u"secret\t");
        client.type(u"tester\r");
    });
    // The shard list counts once its map gump is open and the shard's account-login step has run;
    // the click picks the shard.
    client.then("shard list", [&] {
                    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
                        if (dynamic_cast<CThalMapGump*>(g) != nullptr && !g->closing)
                            return client.shardRan("account-login");
                    return false;
                },
                [&] { client.click(150 + 74 + 4, 90 + 10 + 5); });
    // The run ends here: the client is asked to close with the character list up.
    client.then("character list", [&, n = 0]() mutable {
        return client.shardRan("game-login") && loginState().characterScreen != nullptr && ++n > 10;
    });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_FALSE(g_bInGame);
    EXPECT_EQ(readFile(folder / "desktop.kzs"), desktop) << "no desktop of nobody over hers";
    EXPECT_EQ(readFile(folder / "macros.txt"), macros) << "the client folder's macros are not written over hers";
    EXPECT_EQ(readFile(folder / "chardata.mul"), charData);
    EXPECT_EQ(readFile(folder / "kz.cfg"), copy) << "the shard chosen and the exit's options go to kz.cfg alone";
    // The install's kz.cfg still names her and gains LastServerID from the shard chosen.
    EXPECT_NE(readFile(client.layout().install / "kz.cfg").find("PlayerName=Tessa"), std::string::npos);
    EXPECT_NE(readFile(client.layout().install / "kz.cfg").find("LastServerID="), std::string::npos);
}

TEST(ClientDesktop, TheQuitSavesTheDesktopOptionsAndCharacterDataAndTheNextLoginReopensThePackWhereItStood)
{
    testsupport::ShardSettings settings;
    // Lets the shard serve the second login in this run.
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary) << "F1 0 0 0\nOpen Backpack\n########\n";
    const std::filesystem::path folder = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa";
    std::filesystem::create_directories(folder);
    writeCharData(folder / "chardata.mul", 0x0123, 0x0124);
    // The pack step is added after play-character, so the backpack arrives right after the world
    // packets.
    client.shard().insertAfter("play-character", {packWorn()});

    int32_t firstSpeechHue = 0, secondSpeechHue = 0;
    int placedX = 0, placedY = 0, reopenedX = -1, reopenedY = -1;
    std::optional<DesktopFile> saved;
    std::string savedCharData, savedOptions;
    client.enterWorld(u"tester", u"secret");
    // Once layer 21 holds the pack, F1 runs the install macro that opens the backpack, which sends
    // the 0x06 that usesOfPack counts.
    client.then("pack worn", [] { return World().player->layers[21] != nullptr; }, [&] {
        // At this point the hue comes from her chardata.mul, written with 0x0123.
        firstSpeechHue = CurrentSpeechHue;
        client.key(platform::vk::F1);
    });
    client.then("pack asked for", [&] { return usesOfPack(client) == 1; }, [&] { openPack(client); });
    client.then("pack window", [] { return packWindow() != nullptr; }, [&] {
        // The player puts the window elsewhere and picks another speech colour.
        CContainerGump& gump = *packWindow();
        // MoveBy takes a delta, so subtracting the current place lands the window at (300, 200).
        gump.MoveBy(300 - gump.x, 200 - gump.y, true, nullptr, true);
        placedX = gump.x;
        placedY = gump.y;
        CharDataSpeechHues[0] = 0x0456;
        SetNumberOption("MusicVol", 90);
        // The new hue and MusicVol are set before the logout, so the quit has something to save.
        AskToLogOut();
    });
    client.then("the quit question", [] { return question() != nullptr; }, [&] {
        const CYesNoGump& yes = *question();
        client.click(yes.x + 100 + 5, yes.y + 75 + 5);
    });
    // The logged-out step also waits for the shard's stepsRun() list to be empty.
    client.then("logged out",
                [&] { return !g_bInGame && loginState().mainMenu != nullptr && client.shard().stepsRun().empty(); },
                [&] {
                    const std::string bytes = readFile(folder / "desktop.kzs");
                    saved = ReadDesktopFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), nullptr);
                    savedCharData = readFile(folder / "chardata.mul");
                    savedOptions = readFile(client.layout().install / "kz.cfg");
                    // Between the two logins the character's colours change on disk.
                    writeCharData(folder / "chardata.mul", 0x0789, 0x078A);
                    // The pack step is added again for the second login.
                    client.shard().insertAfter("play-character", {packWorn()});
                });
    client.enterWorldAgain(u"secret");
    // No key is pressed this time: the second 0x06 comes from the client reopening the pack that
    // the restored desktop remembers.
    client.then("pack asked for again", [&] { return usesOfPack(client) == 2; }, [&] {
        secondSpeechHue = CurrentSpeechHue;
        openPack(client);
    });
    client.then("pack window again", [] { return packWindow() != nullptr; }, [&] {
        reopenedX = packWindow()->x;
        reopenedY = packWindow()->y;
    });
    client.run(6000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_EQ(firstSpeechHue, 0x0123) << "the character's own data at the first login";
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->serial, client.shard().settings().playerSerial);
    bool packRecord = false;
    // A kind 3 record holds the window's x and y in v[0], v[1] and the container serial in v[2].
    for (const DesktopRecord& record : saved->records)
        if (record.kind == 3 && record.v[2] == kWornPack && record.v[0] == placedX && record.v[1] == placedY)
            packRecord = true;
    EXPECT_TRUE(packRecord) << "the pack's window is saved where it stood";
    // The file holds 10 hues of 2 bytes each.
    ASSERT_EQ(savedCharData.size(), 20u);
    // The first speech slot, read little-endian, is the 0x0456 set before the quit.
    EXPECT_EQ(static_cast<uint8_t>(savedCharData[0]) | static_cast<uint8_t>(savedCharData[1]) << 8, 0x0456);
    // kz.cfg holds option lines: the save writes what changed into them.
    EXPECT_NE(savedOptions.find("\r\nMusicVol=90\r\n"), std::string::npos) << "the options were saved:\n" << savedOptions;
    EXPECT_EQ(secondSpeechHue, 0x0789) << "the character data restored at the next login";
    EXPECT_EQ(reopenedX, placedX);
    EXPECT_EQ(reopenedY, placedY);
    EXPECT_TRUE(client.shard().failures().empty());
}

CPopupMenuGump* menuShown()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* menu = dynamic_cast<CPopupMenuGump*>(g); menu != nullptr && !g->closing)
            return menu;
    return nullptr;
}

// Posts a key down and then a key up for Ctrl+Shift+W through the window's message queue; the test
// shows this puts the player in war mode.
void ctrlShiftW(e2e::ClientRun& client)
{
    for (auto kind : {platform::WindowMessage::Kind::KeyDown, platform::WindowMessage::Kind::KeyUp}) {
        platform::WindowMessage message = platform::WindowMessage::of(kind);
        message.key = 'W';
        message.ctrl = message.shift = true;
        client.window().postMessage(message);
    }
}

TEST(ClientRoundTrip, WarModeTheLightTheDesktopAcrossALogoutAndASwitchToTheSecondShard)
{
    testsupport::ShardSettings settings;
    settings.serveAgain = true;
    settings.serveSecondShard = true;
    // The shard grants war mode, so the Ctrl+Shift+W toggle can take effect.
    settings.grantsWarMode = true;
    settings.body = 987; // the body that may type the shard commands
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary) << "F1 0 0 0\nOpen Backpack\n########\n";
    client.shard().insertAfter("play-character", {packWorn()});
    int placedX = 0, placedY = 0, reopenedX = -1, reopenedY = -1;
    bool atWar = false, packGoneWithTheSwitch = false;

    client.enterWorld(u"tester", u"secret");
    client.then("war", [] { return World().player->layers[21] != nullptr; }, [&] { ctrlShiftW(client); });
    client.then("at war", [] { return World().player->warMode != 0; }, [&] {
        atWar = true;
        // The 0x4F packet with 20 is expected to set Scene().lights.globalLevel to 20, which the
        // next step waits for.
        client.shard().send(Role::Game, {ServerPacket(0x4F).u8(20).done()});
    });
    client.then("night", [] { return Scene().lights.globalLevel == 20; }, [&] { client.key(platform::vk::F1); });
    client.then("pack asked for", [&] { return usesOfPack(client) == 1; }, [&] { openPack(client); });
    client.then("pack window", [] { return packWindow() != nullptr; }, [&] {
        CContainerGump& gump = *packWindow();
        gump.MoveBy(260 - gump.x, 120 - gump.y, true, nullptr, true);
        placedX = gump.x;
        placedY = gump.y;
        AskToLogOut();
    });
    client.then("the quit question", [] { return question() != nullptr; }, [&] {
        const CYesNoGump& yes = *question();
        client.click(yes.x + 100 + 5, yes.y + 75 + 5);
    });
    client.then("logged out",
                [&] { return !g_bInGame && loginState().mainMenu != nullptr && client.shard().stepsRun().empty(); },
                [&] { client.shard().insertAfter("play-character", {packWorn()}); });
    client.enterWorldAgain(u"secret");
    // As in the save test, the reopened desktop sends the second 0x06.
    client.then("pack asked for again", [&] { return usesOfPack(client) == 2; }, [&] { openPack(client); });
    client.then("pack window again", [] { return packWindow() != nullptr; }, [&] {
        reopenedX = packWindow()->x;
        reopenedY = packWindow()->y;
        // Typed as chat: ".con Farwater" opens a second shard session alongside Brindle's.
        client.type(u".con Farwater\r");
    });
    client.then("Farwater beside Brindle",
                [] {
                    // The second session must be past its login phase and know its player serial
                    // before the switch is asked for.
                    return ServerSessions().size() == 2 && ServerSessions()[1]->connection != nullptr &&
                           ServerSessions()[1]->connection->PastLoginPhase() && ServerSessions()[1]->playerSerial != -1;
                },
                [&] { client.type(u".sw\r"); });
    client.then("the shard menu", [] { return menuShown() != nullptr; }, [&] {
        // Clicks the middle of row 1, the second row of the shard menu that ".sw" opened.
        const GumpRect row = menuShown()->RowRect(1);
        client.click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    });
    // Being on Farwater means the player stands at (40, 22) and the active connection is the
    // second session's.
    client.then("on Farwater", [] {
        const CPlayerMobile* player = World().player;
        return player != nullptr && player->locX == 40 && player->locY == 22 &&
               ActiveConnection() == ServerSessions()[1]->connection;
    }, [&] { packGoneWithTheSwitch = packWindow() == nullptr && CObjectManager::FindObject(kWornPack) == nullptr; });
    client.run(8000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(atWar);
    EXPECT_EQ(reopenedX, placedX);
    EXPECT_EQ(reopenedY, placedY);
    EXPECT_TRUE(packGoneWithTheSwitch) << "Brindle's world and its windows went with the switch";
    EXPECT_TRUE(client.shard().failures().empty());
    ASSERT_NE(client.shard().secondShard(), nullptr);
    EXPECT_TRUE(client.shard().secondShard()->failures().empty());
}

} // namespace
