/** @file The whole client against the scripted shard: the options window opened on its key, a switch, a slider and a macro changed and applied, kz.cfg and macros.txt written; a player picked into the ignore list. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/core/options.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/edit_list.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/macro_editor.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/login/login_state.h"
#include "client/core/config_store.h"
#include "client/core/media_services.h"
#include "platform/window/virtual_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::openGump;
using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;

// Reads the whole file as raw bytes, so the "\r\n" line ends the checks below look for are kept. A
// file that cannot be opened gives an empty string, which the "applied" wait treats as not yet
// written.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/** Ctrl+Shift and a letter: M the music switch of the keys, O the options window. */
void ctrlShiftKey(e2e::ClientRun& client, int letter)
{
    // Only a key-down is posted, with no key-up. The steps that send it wait on its effect in a
    // later step's condition rather than checking at once.
    platform::WindowMessage key = platform::WindowMessage::of(platform::WindowMessage::Kind::KeyDown);
    key.key = letter;
    key.ctrl = true;
    key.shift = true;
    client.window().postMessage(key);
}

// Ctrl+Shift+M flips the global Music switch. The tests start from "Music=on" in kz.cfg, so after
// one press they wait for Music == 0.
void musicKey(e2e::ClientRun& client)
{
    ctrlShiftKey(client, 'M');
}

/** The screen point of window point (wx, wy) of the open options window. */
std::pair<int, int> at(const OptionsGump* g, int wx, int wy)
{
    // GumpToScreenCoords converts through its arguments in place, so the window point is copied
    // first and the converted pair is returned. Every click in these tests goes through it because
    // the window may sit anywhere on the screen.
    int sx = wx, sy = wy;
    g->GumpToScreenCoords(sx, sy);
    return {sx, sy};
}

/** The top of the named item on the window's current tab (the items from the top, none scrolled away). */
int topOf(const OptionsGump* g, const std::u16string& name)
{
    // Walks the items in order from kTop, adding the height of each earlier item on the current
    // tab. For example, with two earlier items 20 and 30 high, the named item's top is kTop + 50.
    // Returns -1 when the name is not on the current tab, which is why callers check for a value
    // above 0.
    int top = OptionsGump::kTop;
    for (const auto& item : g->Items()) {
        // Items of other tabs take no room in the layout, so they add nothing to the running top.
        if (item->tab != g->currentTab)
            continue;
        if (item->name == name)
            return top;
        top += item->GetHeight();
    }
    return -1;
}

TEST(ClientOptions, TheKeyOpensTheWindowAndApplyWritesASwitchASliderAndAMacro)
{
    testsupport::ShardSettings settings;
    // The objects are built from the same settings, so they match the shard this run talks to.
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    // The condition below counts passes, so the options key is pressed only after ten passes in
    // the world.
    int settled = 0;
    client.enterWorld(u"tester", u"secret");
    // Each step waits until its condition holds and then runs its action; the steps follow in the
    // order given. The options window is opened by Ctrl+Shift+O.
    client.then("settled", [&] { return ++settled > 10; }, [&] { ctrlShiftKey(client, 'O'); });
    client.then("options window", [] {
        const OptionsGump* g = openGump<OptionsGump>();
        // The window counts as ready only once the Footsteps item has a laid-out place on the
        // first tab. Clicking earlier could miss the box.
        return g != nullptr && g->currentTab == 0 && topOf(g, u"Footsteps") > 0;
    }, [&] {
        // The footsteps box on the first tab, then the second tab.
        const OptionsGump* g = openGump<OptionsGump>();
        // The box sits 74 across and 4 below the item's top in window coordinates.
        const auto [bx, by] = at(g, 74, topOf(g, u"Footsteps") + 4);
        client.click(bx, by);
        // Tab buttons follow the pattern 45 + 66 × n, clicked 30 into the button. Here n is 1,
        // giving 141; the macro tab below uses n = 4, giving 339.
        const auto [tx, ty] = at(g, 30, 45 + 66 + 30);
        client.click(tx, ty);
    });
    client.then("sound tab", [] {
        const OptionsGump* g = openGump<OptionsGump>();
        return g != nullptr && g->currentTab == 1;
    }, [&] {
        // Halfway along the volume slider's track (70 to 170), then APPLY.
        const OptionsGump* g = openGump<OptionsGump>();
        // The loop is needed only to get the slider item's height, since the track is placed 15
        // above the item's bottom.
        for (const auto& item : g->Items())
            if (item->name == u"SoundVol") {
                const int top = topOf(g, u"SoundVol");
                // x 120 is the middle of the 70-to-170 track. The check after the run expects
                // "SoundVol=127" from this click.
                const auto [sx, sy] = at(g, 120, top + item->GetHeight() - 15);
                client.click(sx, sy);
            }
        // The macro tab.
        const auto [tx, ty] = at(g, 30, 45 + 66 * 4 + 30);
        client.click(tx, ty);
    });
    client.then("macro tab", [] {
        const OptionsGump* g = openGump<OptionsGump>();
        // The macro tab shows its own page; both the tab and the page are checked before any field
        // is touched.
        return g != nullptr && g->currentTab == 4 && g->page == OptionsGump::kMacroPage;
    }, [&] {
        // F6 pressed in the key field, Ctrl switched on, then the first row's action list pressed open.
        const OptionsGump* g = openGump<OptionsGump>();
        // Clicking at 143,163 (offset 10,8) focuses the key field. F1 + 5 is F6 because the
        // function key codes run in sequence; the saved line starts with "F6".
        const auto [kx, ky] = at(g, 143 + 10, 163 + 8);
        client.click(kx, ky);
        client.key(platform::vk::F1 + 5);
        // The Ctrl box sits at 258,186 in window coordinates, clicked 6,6 inside.
        const auto [cx, cy] = at(g, 258 + 6, 186 + 6);
        client.click(cx, cy);
        // The macro list lies at 130,220 in the window, and its first row starts at
        // kRowX,kFirstRowY within the list. The pointer is moved there first and then only
        // pressed. The press opens the action list, and the release that chooses an entry comes
        // two steps later.
        const auto [fx, fy] = at(g, 130 + CMacroListGump::kRowX + 4 + 5, 220 + CMacroListGump::kFirstRowY + 4 + 5);
        client.moveTo(fx, fy);
        client.leftDown(fx, fy);
    });
    // While the action list is open it holds the mouse capture, so it is found through
    // MouseManager::Capture rather than by walking the gumps.
    client.then("action list open", [] { return dynamic_cast<CListBoxControlGump*>(MouseManager::Capture()) != nullptr; }, [&] {
        // Onto its first entry, Say.
        const CGump* box = MouseManager::Capture();
        // The point 10,9 lies inside the list's first entry, in the list's own coordinates.
        int bx = 10, by = 4 + 5;
        box->GumpToScreenCoords(bx, by);
        // The pointer is only moved here. The release waits until hoveredItem reads 0, so it lands
        // on the first entry and not on whatever was under the pointer before the move.
        client.moveTo(bx, by);
    });
    client.then("Say under the pointer", [] {
        const auto* box = dynamic_cast<CListBoxControlGump*>(MouseManager::Capture());
        return box != nullptr && box->hoveredItem == 0;
    }, [&] {
        const CGump* box = MouseManager::Capture();
        int bx = 10, by = 4 + 5;
        box->GumpToScreenCoords(bx, by);
        // Releasing over the hovered entry chooses it and ends the capture.
        client.leftUp(bx, by);
    });
    client.then("Say chosen", [] {
        const OptionsGump* g = openGump<OptionsGump>();
        // A text field on the first command row shows the chosen action takes text, so typing can
        // begin.
        return g != nullptr && !g->commandList->Rows().empty() && g->commandList->Rows()[0]->textField != nullptr;
    }, [&] {
        // "hi" typed into its text, then APPLY.
        const OptionsGump* g = openGump<OptionsGump>();
        // 12,5 lies inside the row's text field, in the field's own coordinates.
        int fx = 12, fy = 5;
        g->commandList->Rows()[0]->textField->GumpToScreenCoords(fx, fy);
        client.click(fx, fy);
        client.type(u"hi");
        // 270,412 is the APPLY button in window coordinates.
        const auto [ax, ay] = at(g, 270, 412);
        client.click(ax, ay);
    });
    std::string written;
    std::string macros;
    // The macro file lives in the desktop folder of the account, shard and character that this run
    // logs in with.
    const std::filesystem::path macroFile = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa" / "macros.txt";
    // This step has no action. Its condition rereads both files on every pass until the config
    // holds "Footsteps=off" and the macro file has content. `written` and `macros` keep the last
    // read for the checks after the run.
    client.then("applied", [&] {
        written = readFile(client.layout().install / "kz.cfg");
        macros = readFile(macroFile);
        return written.find("Footsteps=off") != std::string::npos && !macros.empty();
    });
    // The dump is skipped unless KZ_OPTIONS_DUMP names a file.
    if (const char* dump = std::getenv("KZ_OPTIONS_DUMP")) {
        // A look at the window: the tab named by KZ_OPTIONS_TAB, its presented frame written raw to the file.
        int waited = 0;
        client.then("tab shown", [] { return true; }, [] {
            const char* tab = std::getenv("KZ_OPTIONS_TAB");
            // A missing KZ_OPTIONS_TAB shows tab 0. std::atoi also gives 0 for text that is not a
            // number.
            openGump<OptionsGump>()->SetTab(tab != nullptr ? std::atoi(tab) : 0);
        });
        client.then("frame written", [&, dump] {
            // The step waits four passes so the presented frame shows the newly set tab.
            if (++waited < 4)
                return false;
            std::ofstream out(dump, std::ios::binary);
            const auto& f = client.window().lastFrame();
            // Each frame element is written as two bytes, which is why the byte count is size() ×
            // 2.
            out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size() * 2));
            return true;
        });
    }
    // The client is driven until every step has come true or the limit runs out. stoppedAt() names
    // the step it was still waiting on, or is empty.
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // kz.cfg lines end in "\r\n", so matching the line end also proves no longer value such as
    // "Footsteps=offx" was written.
    EXPECT_NE(written.find("Footsteps=off\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("SoundVol=127\r\n"), std::string::npos) << written;
    // The whole file is compared: the key line, the action line with its text, and the closing
    // line.
    EXPECT_EQ(macros, "F6 1 0 0\nSay hi\n########\n");
    EXPECT_EQ(client.log().find("no window is known for gump 5000"), std::string::npos);
    EXPECT_TRUE(client.boxes().empty());
    // Apply saved the desktop with the open window as a record of kind 6.
    const std::string desktop = readFile(client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa" / "desktop.kzs");
    // A failed parse gives no value. ASSERT stops the test there instead of reading records that
    // are not there.
    const auto saved = ReadDesktopFile(std::vector<uint8_t>(desktop.begin(), desktop.end()), nullptr);
    ASSERT_TRUE(saved.has_value());
    int optionsRecords = 0;
    for (const DesktopRecord& r : saved->records)
        optionsRecords += r.kind == 6 ? 1 : 0;
    // Exactly one record is expected: none would mean the open window was not saved, and two would
    // mean it was saved twice.
    EXPECT_EQ(optionsRecords, 1);
}

TEST(ClientOptions, ASwitchChangedAtTheMainMenuIsWrittenOnExit)
{
    e2e::ClientRun client;
    const std::filesystem::path cfg = client.layout().install / "kz.cfg";
    // A precondition: if the starting config did not have the music on, the key would turn it on
    // and the check below would prove nothing.
    ASSERT_NE(readFile(cfg).find("Music=on"), std::string::npos);
    // More than five passes at the main menu give the menu time to settle before the key is sent.
    client.then("main menu", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; },
                [&] { musicKey(client); });
    client.then("music off", [] { return Music == 0; });
    client.run(500);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    const std::string written = readFile(cfg);
    EXPECT_NE(written.find("Music=off\r\n"), std::string::npos) << written;
    // The leading "\n" anchors the search at the start of a line, so no old "Music=on" line is
    // left beside the new one.
    EXPECT_EQ(written.find("\nMusic=on"), std::string::npos) << written;
}

TEST(ClientOptions, ASwitchChangedAtTheMainMenuSurvivesALoginAndAnExit)
{
    // Each round builds a fresh client and install, with or without a per-character config.
    for (const bool ownCopy : {false, true}) {
        SCOPED_TRACE(ownCopy ? "Tessa has her own kz.cfg" : "kz.cfg alone");
        e2e::ClientRun client;
        const std::filesystem::path cfg = client.layout().install / "kz.cfg";
        const std::filesystem::path copy = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa" / "kz.cfg";
        ASSERT_NE(readFile(cfg).find("Music=on"), std::string::npos);
        if (ownCopy) {
            // The last character played, with her own settings: the menu's names are hers.
            std::ofstream(cfg, std::ios::binary | std::ios::app) << "PlayerName=Tessa\r\n";
            std::filesystem::create_directories(copy.parent_path());
            // The copy keeps "Music=on" so the test shows the login does not read the old value
            // back over the switch. SoundVol=40 must come through the write untouched.
            std::ofstream(copy, std::ios::binary) << ";------------------------------\r\nMusic=on\r\nSoundVol=40\r\n";
        }
        client.then("menu key", [&] { return loginState().acctLogin != nullptr && client.passes() > 5; },
                    [&] { musicKey(client); });
        client.then("music off", [] { return Music == 0; });
        // The login steps are queued after the music steps, so the switch is flipped before the
        // world is entered.
        client.enterWorld(u"tester", u"secret");
        // The login reads kz.cfg (or her copy) again: the switch the player chose holds, and the music with it.
        int settled = 0;
        client.then("music still off in the world",
                    [&] { return ++settled > 10 && Music == 0 && !musicManager().IsEnabled(); });
        client.run(3000);

        EXPECT_EQ(client.stoppedAt(), "") << client.log();
        const std::string written = readFile(cfg);
        // The main config must be written with the switch off in both rounds; with the copy
        // present, the copy must be written too.
        EXPECT_NE(written.find("\nMusic=off\r\n"), std::string::npos) << written;
        EXPECT_EQ(written.find("\nMusic=on"), std::string::npos) << written;
        if (ownCopy) {
            const std::string hers = readFile(copy);
            EXPECT_NE(hers.find("\nMusic=off\r\n"), std::string::npos) << hers;
            EXPECT_EQ(hers.find("\nMusic=on"), std::string::npos) << hers;
            EXPECT_NE(hers.find("\nSoundVol=40\r\n"), std::string::npos) << hers;
        }
    }
}

TEST(ClientOptions, ASwitchChangedInTheWorldIsWrittenOnExitWithSaveDesktopOff)
{
    e2e::ClientRun client;
    const std::filesystem::path cfg = client.layout().install / "kz.cfg";
    // Appended before the client starts, so the start reads the desktop saving switch as off.
    std::ofstream(cfg, std::ios::binary | std::ios::app) << "SaveDesktop=off\r\n";
    const std::filesystem::path desktop = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa" / "desktop.kzs";
    // The desktop file is read before the run so it can be compared byte for byte after exit.
    const std::string desktopBefore = readFile(desktop);
    int settled = 0;
    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 10; }, [&] { musicKey(client); });
    client.then("music off", [] { return Music == 0; });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    const std::string written = readFile(cfg);
    EXPECT_NE(written.find("Music=off\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("SaveDesktop=off\r\n"), std::string::npos) << written;
    EXPECT_EQ(readFile(desktop), desktopBefore); // the desktop itself stays as it was
}

// Looks for a waiting gump that is not closing and carries the closing text. Once dismissed it has
// `closing` set and no longer counts.
bool closingNoticeShowing()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* message = dynamic_cast<CWaitingGump*>(g);
            message != nullptr && !g->closing && message->Text() == "You entered an incorrect password.  Closing...")
            return true;
    return false;
}

// The other game size, read at the start: the login screens stay 640 x 480 in a window of that
// size, whole and unscaled; the world, the speech line under it and a question's centre take
// 800 x 600. A size chosen in the options waits for the next start (as its notice says): neither
// this world nor the next login of the run changes.
TEST(ClientOptions, TheGameSizeTheStartReadSizesTheWorldAndTheLoginScreensStay640By480)
{
    testsupport::ShardSettings settings;
    // The shard must accept a second login for the second world entry below.
    settings.serveAgain = true;
    e2e::ClientRun client(settings);
    // Written before the start, so this run's start reads the 800 × 600 game size.
    std::ofstream(client.layout().install / "kz.cfg", std::ios::binary | std::ios::app) << "GamePlayWindowSize=800x600\r\n";
    std::vector<std::string> seen;
    // Records one line per moment for a single comparison at the end. The window size is reported
    // only outside the game, and the world view's size only in it. A screen smaller than 800 × 600
    // adds a suffix, which the expected lines do not allow.
    const auto sizes = [&](const std::string& when) {
        const GumpRect area = CGumpManager::GameArea();
        int playWidth = 0, playHeight = 0, windowWidth = 0, windowHeight = 0;
        GetPlaySize(playWidth, playHeight);
        client.window().clientSize(windowWidth, windowHeight);
        std::string line = when + ": area " + std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top) +
                           " play " + std::to_string(playWidth) + "x" + std::to_string(playHeight);
        if (!g_bInGame)
            line += " window " + std::to_string(windowWidth) + "x" + std::to_string(windowHeight);
        else if (const CMapGump* view = MapGump(); view != nullptr)
            line += " view " + std::to_string(view->width) + "x" + std::to_string(view->height) +
                    (ScreenWidth >= 800 && ScreenHeight >= 600 ? "" : " on a smaller screen");
        seen.push_back(line);
    };
    // The speech line is the first live input gump with a width; typing "hi" in the world makes
    // one appear.
    const auto speechLine = [] () -> CGump* {
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsInputGump() != 0 && !g->closing && g->width > 0)
                return g;
        return nullptr;
    };
    client.then("the main menu", [] { return loginState().mainMenu != nullptr; }, [&] { sizes("main menu"); });
    client.enterWorld(u"tester", u"secret");
    int settled = 0;
    client.then("the world", [&] { return g_bInGame && MapGump() != nullptr && ++settled > 10; }, [&] {
        sizes("world");
        client.type(u"hi");
    });
    // The speech line sits on the world's bottom edge; a question stands in its middle.
    client.then("the speech line", [&] { return speechLine() != nullptr; }, [&] {
        const CGump* line = speechLine();
        // y + height is the line's bottom edge, expected to be 600, the play height.
        seen.push_back("world: speech line bottom " + std::to_string(line->y + line->height));
        // Two backspaces erase the "hi" typed to raise the line.
        client.type(u"\b\b");
        // The question is raised, measured and destroyed in the same action. Its expected centre
        // of 400,300 is half of 800 × 600.
        CGump* question = CGumpManager::ShowMessageGump("Sure?", nullptr, 1, 0, 0);
        seen.push_back("world: question centre " + std::to_string(question->x + question->width / 2) + "," +
                       std::to_string(question->y + question->height / 2));
        CGumpManager::DestroyGump(question);
    });
    client.then("the size chosen back", [] { return true; }, [&] {
        // Choosing 640 × 480 must only raise the restart notice. The sizes taken right after must
        // still read 800 × 600.
        SetSavedRadioConfigOption("GamePlayWindowSize", "640x480");
        seen.push_back(std::string("notice ") + (RestartNeededFlag != 0 ? "shown" : "not shown"));
        sizes("world after the choice");
        // The shard's 0x53 packet brings up the closing notice that the next step waits for; Enter
        // dismisses it and leads back to the main menu.
        client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()});
    });
    client.then("the closing notice", [] { return closingNoticeShowing(); }, [&] { client.type(u"\r"); });
    client.then("logged out", [] { return !g_bInGame && loginState().mainMenu != nullptr; }, [&] { sizes("main menu again"); });
    // The second entry gives only the password, since the account is already known to this run.
    client.enterWorldAgain(u"secret");
    int settledAgain = 0;
    client.then("the world again", [&] { return g_bInGame && MapGump() != nullptr && ++settledAgain > 10; }, [&] {
        sizes("world again");
    });
    client.run(8000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    // One comparison of the whole sequence shows both the values and their order at once on a
    // failure.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "main menu: area 640x480 play 640x480 window 640x480",
                        "world: area 800x600 play 800x600 view 800x600",
                        "world: speech line bottom 600",
                        "world: question centre 400,300",
                        "notice shown",
                        "world after the choice: area 800x600 play 800x600 view 800x600",
                        "main menu again: area 640x480 play 640x480 window 640x480",
                        "world again: area 800x600 play 800x600 view 800x600",
                    }));
}

} // namespace

TEST(ClientOptions, APlayerPickedIntoTheIgnoreListShowsTheirName)
{
    // A short name, and one as long as the shard's name fields (30 characters).
    for (const char* name : {"Bram", "Bramwell Thistledown of Farwat"}) {
        SCOPED_TRACE(name);
        testsupport::ShardSettings settings;
        // The shard answers with this name for the picked player, so the row's text can be
        // compared against it.
        settings.answeringName = name;
        settings.objects = testsupport::DefaultShardObjects(settings);
        e2e::ClientRun client(settings);
        int settled = 0;
        client.enterWorld(u"tester", u"secret");
        client.then("settled", [&] { return ++settled > 10; }, [&] { ctrlShiftKey(client, 'O'); });
        client.then("options window", [] { return openGump<OptionsGump>() != nullptr; },
                    [] { openGump<OptionsGump>()->SetTab(OptionsGump::kFilterPage); });
        client.then("filter page", [] {
            const OptionsGump* g = openGump<OptionsGump>();
            // A last row must exist before the click, since that is the "(new)" row that is
            // double-clicked.
            return g != nullptr && g->page == OptionsGump::kFilterPage && g->ignoreList->LastRow() != nullptr;
        }, [&] {
            // A double click on the "(new)" row asks for a player.
            int rx = 10, ry = 5;
            openGump<OptionsGump>()->ignoreList->LastRow()->control->GumpToScreenCoords(rx, ry);
            // Two clicks at the same point make the double click.
            client.click(rx, ry);
            client.click(rx, ry);
        });
        // A pending pick field and target mode together show the client is waiting for a player to
        // be picked in the world.
        client.then("asked for a player", [] { return CInputControlGump::PendingPickField() != nullptr && g_bTargetMode; }, [] {
            // The window is dragged aside (its top left corner stays on the screen) to uncover the player.
            OptionsGump* g = openGump<OptionsGump>();
            // Moving by the difference from the current corner puts the top left at 600,440, which
            // the next step checks through x.
            g->MoveBy(600 - g->x, 440 - g->y, true, nullptr, false);
        });
        client.then("window aside", [] { return openGump<OptionsGump>()->x == 600; }, [&] {
            // e2e::onWorldObject gives the screen point where the player with this serial is
            // drawn.
            const e2e::Point p = e2e::onWorldObject(0x00000202);
            client.click(p.x, p.y);
        });
        std::string picked;
        int waited = 0;
        client.then("named", [&] {
            const OptionsGump* g = openGump<OptionsGump>();
            const EditListRow* first = g != nullptr ? g->ignoreList->FirstRow() : nullptr;
            picked = first != nullptr ? first->control->Text() : "";
            // A limit of 50 waits keeps the run from hanging. `picked` holds the last text seen,
            // so a failure shows what the row read instead.
            return picked == settings.answeringName || ++waited > 50;
        });
        client.run(2000);

        EXPECT_EQ(client.stoppedAt(), "") << client.log();
        // The picked row holds the player's name, not the stand-in shown while the shard is asked.
        EXPECT_EQ(picked, settings.answeringName);
    }
}
