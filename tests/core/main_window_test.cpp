/** @file Tests of the main window: creation, the window procedure, presenting, paste, web pages, the mouse timer. */
#include "client/core/main_window.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_line.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "platform/message_box/message_box.h"
#include "platform/platform.h"
#include "platform/window/null_window.h"
#include "platform/window/virtual_keys.h"
#include "tests/core/service_fakes.h"
#include "tests/support/core_service_fakes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kind = platform::WindowMessage::Kind;
namespace vk = platform::vk;

// Focused-control fake. The flags decide whether the window procedure and the paste see a
// single-line, a multi-line or a raw-key control. The two vectors record, in order, the character
// units and the raw key codes the control was handed.
class RecordingControl final : public CFocusedControl {
public:
    bool singleLine = false;
    bool multiLine = false;
    bool rawKeys = false;
    std::vector<uint16_t> typed;
    std::vector<uint32_t> rawKeysSeen;

    bool IsSingleLine() const override { return singleLine; }
    bool IsMultiLine() const override { return multiLine; }
    void OnTypedChar(uint16_t character) override { typed.push_back(character); }
    bool TakesRawKeys() const override { return rawKeys; }
    void OnRawKey(uint32_t key, uint32_t) override { rawKeysSeen.push_back(key); }
};

// Builds a key press. With alt set, the kind is SysKeyDown rather than KeyDown, so Alt
// combinations reach the window procedure through a different kind of message than plain keys.
platform::WindowMessage keyDown(uint32_t key, bool ctrl = false, bool shift = false, bool alt = false)
{
    platform::WindowMessage m = platform::WindowMessage::of(alt ? Kind::SysKeyDown : Kind::KeyDown);
    m.key = key;
    m.ctrl = ctrl;
    m.shift = shift;
    m.alt = alt;
    return m;
}

// A Char message carrying one UTF-16 unit, the form in which typed text reaches the window
// procedure.
platform::WindowMessage character(uint16_t c)
{
    platform::WindowMessage m = platform::WindowMessage::of(Kind::Char);
    m.character = c;
    return m;
}

// A Command message carrying a menu id, the path by which menu items reach the window procedure.
platform::WindowMessage command(uint32_t id)
{
    platform::WindowMessage m = platform::WindowMessage::of(Kind::Command);
    m.command = id;
    return m;
}

// The window procedure works on globals: the config store, the screen size, the scroll and the
// full-screen flags. SetUp and TearDown put them back around each test. Each test calls create()
// itself, after setting whatever must hold before creation.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears switches a previous test wrote. g_bInGame starts false, so game-only commands
        // stay off until a test turns them on.
        ResetConfigStore();
        g_bInGame = false;
        window_.setDesktop({800, 600, 32});
        SetConfigFolder(dir_.path().string()); // full-screen switches save the options there
    }
    void TearDown() override
    {
        // TearDown runs even after a failed assertion, so it undoes everything a test may leave:
        // the window, the mouse timer lock from createWithTimerByHand, a full screen left on, and
        // a config folder inside dir_, which is removed with the fixture.
        ReleaseMainWindow();
        DeleteMouseTimerLock();
        FullScreenActive = 0;
        SetConfigFolder("");
    }

    // ASSERT_TRUE inside a void helper returns only from the helper. A failed creation marks the
    // test failed, but the test body goes on.
    void create() { ASSERT_TRUE(CreateMainWindow(window_)); }
    /** The window made with a mouse timer whose calls the test makes (no thread); its id. */
    uint32_t createWithTimerByHand()
    {
        // The lock exists before the window is made. The returned id is the one MouseTimerCallback
        // must be given; calls with another id are ignored, as the stale-timer step shows.
        CreateMouseTimerLock();
        create();
        StartMouseTimer(false);
        return MouseTimerId();
    }

    /** Hands every queued message to the window procedure, as the loop does. */
    void pump()
    {
        platform::WindowMessage m;
        // Polls until the queue is empty. Messages the procedure posts while handling an earlier
        // one are therefore handled before pump returns, which is how a Close leads to the Quit
        // seen here.
        while (window_.pollMessage(m)) {
            // Quit is never handed to the procedure. It only sets quitSeen_, and the messages
            // queued after it are still delivered.
            if (m.kind == Kind::Quit) {
                quitSeen_ = true;
                continue;
            }
            MainWndProc(m);
        }
    }

    testsupport::ScopedServiceFakes fakes_; // first made, last gone: the mouse timer may call it
    /** The view redrawn whole (a switch between full screen and a window makes a new, black back buffer). */
    int redraws_ = 0;
    // Shared-function fake. Tests set its redrawAll hook to count whole redraws into redraws_ and
    // its showSystemText hook to collect the lines shown to the player.
    testsupport::FakeSharedFunctions shared_;
    // Supplies the clock and the process list. The web-page test reads the spawned processes from
    // it and makes spawning fail.
    platform::ScopedPlatform platform_;
    // Temporary config folder. Switches saved by commands land in its kz.cfg, which tests read
    // back with dir_.read.
    testsupport::TempDir dir_;
    // The window the procedure drives. Tests set its desktop, client size, pointer, focus and
    // clipboard, and make it refuse modes or surfaces. They read back its title, frames and cursor
    // state.
    platform::NullWindow window_;
    bool quitSeen_ = false;
};

// With no play size set, creation makes a 640 x 480 client area, screen and back buffer, with one
// 16-bit entry per pixel: 640 x 480 = 307200 entries.
TEST_F(MainWindowTest, CreationCapsTheClientAreaAndNamesTheAccountInTheTitle)
{
    CopyConfigText(AcctID, "alice");
    CopyConfigText(AcctLastName, "smith");
    create();
    int w = 0;
    int h = 0;
    window_.clientSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(window_.title(), "Tavorn Vevovo - alice smith");
    EXPECT_EQ(ScreenWidth, 640);
    EXPECT_EQ(ScreenHeight, 480);
    EXPECT_EQ(BackBuffer.size(), 640u * 480u);

    SetMainWindowTitle("news");
    EXPECT_EQ(window_.title(), "Tavorn Vevovo - news");
    // A 600-character name gives a title cut to 500 characters in all, the fixed prefix included.
    SetMainWindowTitle(std::string(600, 'x').c_str());
    EXPECT_EQ(window_.title().size(), 500u);

    // SetMainWindowPos places the window and sizes its client area; GetMainWindowPos reads back
    // the same corner.
    SetMainWindowPos(30, 40, 800, 600);
    int left = -1;
    int top = -1;
    GetMainWindowPos(left, top);
    window_.clientSize(w, h);
    EXPECT_EQ(std::vector<int>({left, top, w, h}), std::vector<int>({30, 40, 800, 600}));
}

TEST_F(MainWindowTest, SizeMessagesSetTheScreenSizeByTheResizeRule)
{
    // When resizable, each screen side is the larger of the client side and the play side: 900 x
    // 400 gives max(900, 640) x max(400, 480) = 900 x 480. When fixed, the screen is the play size
    // whatever the client size.
    struct Case {
        const char* name;
        uint8_t allowResize;
        int width, height;
        int screenWidth, screenHeight;
        bool redrawn; // a new back buffer: the view drawn again whole
    } const cases[] = {
        {"resizable: one side below the play size", 1, 900, 400, 900, 480, true},
        {"resizable: the client size, pixel for pixel", 1, 701, 523, 701, 523, true},
        {"resizable: never below the play size", 1, 500, 300, 640, 480, true},
        {"fixed: always the play size", 0, 701, 523, 640, 480, false},
    };
    window_.setDesktop({1024, 768, 32}); // each size fits the desktop
    create();
    shared_.redrawAll = [this] { ++redraws_; };
    // The cases run in order on one window, so redrawn compares each case with the size the case
    // before left. The fixed case keeps the 640 x 480 of the previous case, makes no new back
    // buffer and so draws nothing again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        redraws_ = 0;
        AllowWindowResize = c.allowResize;
        // A negative scroll is set before each message, and every case expects it pulled back to
        // 0.
        ViewScrollX = -5;
        window_.setClientSize(c.width, c.height); // as the system sized it
        platform::WindowMessage m = platform::WindowMessage::of(Kind::Size);
        m.width = c.width;
        m.height = c.height;
        MainWndProc(m);
        EXPECT_EQ(ScreenWidth, c.screenWidth);
        EXPECT_EQ(ScreenHeight, c.screenHeight);
        EXPECT_EQ(BackBuffer.size(), static_cast<size_t>(c.screenWidth) * static_cast<size_t>(c.screenHeight));
        EXPECT_EQ(ViewScrollX, 0);
        EXPECT_EQ(redraws_, c.redrawn ? 1 : 0);
        // The window's frame is the screen: a frame of another size than the client area would
        // be stretched over it, dropping columns and rows under the pointer.
        EXPECT_EQ(window_.surfaceWidth(), c.screenWidth);
        EXPECT_EQ(window_.surfaceHeight(), c.screenHeight);
        // And the window is made the screen's size again where the system made it smaller or,
        // fixed, of another size: nothing of the frame is scaled away.
        int w = 0, h = 0;
        window_.clientSize(w, h);
        EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({c.screenWidth, c.screenHeight}));
    }
}

TEST_F(MainWindowTest, AResizeThatNoLongerHoldsTheMovedGameAreaTakesItsCornerInAndRedraws)
{
    // While the game area fits, it keeps its corner. Where it no longer fits, each coordinate
    // becomes the screen side less the play side: 700 x 540 gives 700 - 640 = 60 and 540 - 480 =
    // 60, and 701 x 541 gives 61 and 61. Across only, 700 x 600 keeps y at 120, since 600 - 480 =
    // 120 still holds it.
    struct Case {
        const char* name;
        int width, height;
        int cornerX, cornerY;
        bool redrawn;
    } const cases[] = {
        {"smaller on both axes", 700, 540, 60, 60, true},
        {"smaller across only", 700, 600, 60, 120, true},
        {"larger: the corner stays", 900, 700, 160, 120, true},
        {"the same size: nothing moves", 800, 600, 160, 120, false},
        {"smaller to sizes no multiple of 4", 701, 541, 61, 61, true},
    };
    window_.setDesktop({1024, 768, 32}); // each size fits the desktop
    create();
    shared_.redrawAll = [this] { ++redraws_; };
    AllowWindowResize = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::WindowMessage m = platform::WindowMessage::of(Kind::Size);
        m.width = 800;
        m.height = 600;
        // Each case starts from 800 x 600 with the corner at (160, 120). redraws_ is zeroed after
        // that, so only the case's own resize counts, and the same-size case, which changes
        // nothing, draws nothing.
        MainWndProc(m);
        ViewScrollX = 160; // the game area dragged to (160, 120)
        ViewScrollY = 120;
        redraws_ = 0;
        m.width = c.width;
        m.height = c.height;
        MainWndProc(m);
        EXPECT_EQ(ViewScrollX, c.cornerX);
        EXPECT_EQ(ViewScrollY, c.cornerY);
        EXPECT_LE(ViewScrollX + 640, ScreenWidth);
        EXPECT_LE(ViewScrollY + 480, ScreenHeight);
        EXPECT_EQ(redraws_, c.redrawn ? 1 : 0);
    }
    // The scroll is a global, so it is put back to let later tests start from zero.
    ViewScrollX = ViewScrollY = 0;
}

TEST_F(MainWindowTest, AWindowMadeLargerThanTheDesktopIsHeldToIt)
{
    window_.setDesktop({1024, 768, 32});
    create();
    AllowWindowResize = 1;
    // Each side is held to the desktop's side: 3000 x 700 on a 1024 x 768 desktop gives min(3000,
    // 1024) x min(700, 768) = 1024 x 700.
    struct Case {
        const char* name;
        int width, height;
        int heldWidth, heldHeight;
    } const cases[] = {
        {"larger on both axes", 6000, 6000, 1024, 768},
        {"larger across only", 3000, 700, 1024, 700},
        {"larger down only", 900, 5000, 900, 768},
        {"the desktop's own size", 1024, 768, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::WindowMessage m = platform::WindowMessage::of(Kind::Size);
        m.width = c.width;
        m.height = c.height;
        MainWndProc(m);
        EXPECT_EQ(ScreenWidth, c.heldWidth);
        EXPECT_EQ(ScreenHeight, c.heldHeight);
        EXPECT_EQ(BackBuffer.size(), static_cast<size_t>(c.heldWidth) * static_cast<size_t>(c.heldHeight));
        int width = 0, height = 0;
        // The client area is zeroed and the same message sent again. The procedure resizes the
        // window only when it had to hold a side, so for the desktop's own size the 0 x 0 stays as
        // set.
        window_.setClientSize(0, 0);
        MainWndProc(m);
        window_.clientSize(width, height);
        const bool held = c.width != c.heldWidth || c.height != c.heldHeight;
        EXPECT_EQ(width, held ? c.heldWidth : 0) << "the window is given the held size, and only then";
        EXPECT_EQ(height, held ? c.heldHeight : 0);
    }
}

TEST(WindowResizePermission, TheTwoSmallestScreensForbidResizing)
{
    // Every case starts from AllowWindowResize = 1, so the table shows only when the permission is
    // cleared. A 640 x 480 screen always clears it; an 800 x 600 screen clears it only with an 800
    // x 600 play size. A play size that cannot be read does not count as 800 x 600.
    struct Case {
        const char* name;
        int screenWidth, screenHeight;
        const char* playSize;
        uint8_t allowedAfter;
    } const cases[] = {
        {"640 x 480 forbids whatever the play size", 640, 480, "640x480", 0},
        {"800 x 600 with an 800 x 600 play window", 800, 600, "800x600", 0},
        {"800 x 600 with a 640 x 480 play window", 800, 600, "640x480", 1},
        {"larger screens allow it", 1024, 768, "800x600", 1},
        {"an unreadable play size on 800 x 600", 800, 600, "big", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The play size is a config value, so the store is reset before each case and after the
        // last, keeping it out of the next case and the next test.
        ResetConfigStore();
        AllowWindowResize = 1;
        CopyConfigText(GamePlayWindowSize, c.playSize);
        ApplyWindowResizePermission({c.screenWidth, c.screenHeight, 32});
        EXPECT_EQ(AllowWindowResize, c.allowedAfter);
    }
    ResetConfigStore();
}

TEST_F(MainWindowTest, CloseDestroysTheWindowSavesTheDesktopAndQuits)
{
    // Close runs the shutdown through the procedure: the desktop is saved once, Quitting is set,
    // and the Quit that pump finds is posted.
    create();
    window_.postMessage(platform::WindowMessage::of(Kind::Close));
    pump();
    EXPECT_TRUE(quitSeen_);
    EXPECT_EQ(fakes_.gumps.desktopSaves, 1);
    EXPECT_EQ(Quitting, 1);
}

TEST_F(MainWindowTest, DestroyDuringADisplaySwitchIsIgnored)
{
    create();
    DisplaySwitchInProgress = 1;
    MainWndProc(platform::WindowMessage::of(Kind::Destroy));
    // The flag is cleared before pump, so only the Destroy itself was handled under it. No Quit is
    // queued and nothing is saved.
    DisplaySwitchInProgress = 0;
    pump();
    EXPECT_FALSE(quitSeen_);
    EXPECT_EQ(fakes_.gumps.desktopSaves, 0);
}

TEST_F(MainWindowTest, KeysGoToRawKeyControlsThenMacrosThenTheFocusedControlThenTheInputLine)
{
    create();
    RecordingControl control;
    fakes_.macros.keys.push_back({'Q', false, true, false, 7}); // Alt+Q starts macro 7
    // Drains the messages creation queued, so the steps below start from an empty queue.
    pump();

    // A macro with Alt swallows the character the key produces.
    MainWndProc(keyDown('Q', false, false, true));
    window_.postMessage(character('q'));
    window_.postMessage(character('z'));
    pump();
    EXPECT_EQ(fakes_.macros.lastStarted, 7);
    EXPECT_EQ(fakes_.input.typed, std::vector<uint16_t>{'z'});

    // Navigation keys reach a focused control as 0xE000 + key; others are left to the characters.
    fakes_.gumps.focused = &control;
    // With a control focused, Home and Delete reach it as 0xE000 plus their key code. 'A' adds
    // nothing here, since its text would come as a Char message.
    MainWndProc(keyDown(vk::Home));
    MainWndProc(keyDown(vk::Delete));
    MainWndProc(keyDown('A'));
    EXPECT_EQ(control.typed, (std::vector<uint16_t>{0xE000 + vk::Home, 0xE000 + vk::Delete}));

    // A control that takes raw keys gets every key, macros included.
    control.rawKeys = true;
    // A control that takes raw keys is asked first, so Alt+Q is recorded by it as its plain key
    // code.
    MainWndProc(keyDown('Q', false, false, true));
    EXPECT_EQ(control.rawKeysSeen, std::vector<uint32_t>{'Q'});
}

// Packet sink for the main connection. It keeps a copy of every packet's bytes in order, reports
// each send as done, and says the login phase is past.
class RecordingConnection final : public CPacketSink {
public:
    std::vector<std::vector<uint8_t>> sent;
    bool SendPacket(const uint8_t* bytes, size_t length) override
    {
        sent.emplace_back(bytes, bytes + length);
        return true;
    }
    bool PastLoginPhase() const override { return true; }
};

TEST_F(MainWindowTest, TabAndTheWarCommandAskForWarOrPeace)
{
    using Packets = std::vector<std::vector<uint8_t>>;
    const std::vector<uint8_t> war = {0x72, 1, 0, 0, 4};
    const std::vector<uint8_t> peace = {0x72, 0, 0, 0, 4};
    const std::vector<uint8_t> deathStatus = {0x2C, 0};
    // A repeated Tab press and a Tab release. The cases show that auto-repeat asks nothing again
    // and that the release sends something only while Tab is held for combat.
    platform::WindowMessage tab = keyDown(vk::Tab);
    platform::WindowMessage tabRepeat = tab;
    tabRepeat.repeat = true;
    platform::WindowMessage tabUp = platform::WindowMessage::of(Kind::KeyUp);
    tabUp.key = vk::Tab;
    // For each case the messages are played in order through MainWndProc, and the packets sent
    // must match in order. Held Tab with the player already at war sends nothing. A dead player's
    // war command sends the death-status packet before the war request.
    struct Case {
        const char* name;
        bool inGame, holdTab, inWar, dead;
        std::vector<platform::WindowMessage> messages;
        Packets sent;
    } const cases[] = {
        {"Tab toggles at peace, once per press", true, false, false, false, {tab, tabRepeat, tabUp}, {war}},
        {"Tab toggles in war", true, false, true, false, {tab}, {peace}},
        {"held Tab: war while held, peace when let go", true, true, false, false, {tab, tabRepeat, tabUp}, {war, peace}},
        {"held Tab while already in war asks nothing", true, true, true, false, {tab}, {}},
        {"nothing before the game", false, false, false, false, {tab, command(IDM_WARMODE)}, {}},
        {"the war command toggles; a dead player reports first", true, false, false, true, {command(IDM_WARMODE)},
         {deathStatus, war}},
    };
    create();
    RecordingConnection connection;
    SetMainConnection(&connection);
    // Player-state fake the procedure reads through the services slot to learn whether the player
    // is at war or dead.
    struct Player final : PlayerServices {
        bool war = false, dead = false;
        bool InWarMode() override { return war; }
        bool IsDead() override { return dead; }
    } player;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_bInGame = c.inGame;
        HoldTabForCombat = c.holdTab ? 1 : 0;
        // The session's pending request is set to -1 before each case, so a request left by one
        // case cannot change what the next one sends.
        AppSession().warModeRequested = -1;
        player.war = c.inWar;
        player.dead = c.dead;
        playerServicesSlot().install(&player);
        connection.sent.clear();
        for (const platform::WindowMessage& m : c.messages)
            MainWndProc(m);
        EXPECT_EQ(connection.sent, c.sent);
    }
    // The slot and the connection would otherwise still point at locals of this test after it
    // returns.
    playerServicesSlot().reset();
    SetMainConnection(nullptr);
}

TEST_F(MainWindowTest, TypedCharactersReachTheFocusedControlOrTheInputLine)
{
    create();
    // Carriage return 13 and backspace 8 are passed to the input line as they are, like any other
    // character.
    for (uint16_t c : {uint16_t{'h'}, uint16_t{13}, uint16_t{8}})
        MainWndProc(character(c));
    EXPECT_EQ(fakes_.input.typed, (std::vector<uint16_t>{'h', 13, 8}));

    // Escape outside target mode acts as Tab: to a focused control only.
    MainWndProc(character(27));
    // With nothing focused, the Escape adds nothing: the input line still holds its 3 units.
    EXPECT_EQ(fakes_.input.typed.size(), 3u);
    RecordingControl control;
    fakes_.gumps.focused = &control;
    MainWndProc(character(27));
    EXPECT_EQ(control.typed, std::vector<uint16_t>{9});

    // Escape in target mode sends the cancel, which leaves it.
    struct CancellingCursor final : TargetCursorServices {
        int cancels = 0;
        void SendCancel() override
        {
            ++cancels;
            CancelTargetMode();
        }
    } cursor;
    targetCursorSlot().install(&cursor);
    EnterTargetMode();
    MainWndProc(character(27));
    targetCursorSlot().reset();
    EXPECT_EQ(cursor.cancels, 1);
    EXPECT_FALSE(g_bTargetMode);
    EXPECT_EQ(fakes_.mouse.cursor(), 17);
    EXPECT_EQ(control.typed, std::vector<uint16_t>{9}) << "not passed on as Tab";
}

TEST_F(MainWindowTest, PasteTypesAtMostTheLimitOfTheFocus)
{
    create();
    std::string text(300, 'a');
    text[100] = '\r';
    window_.setClipboard(text);

    PasteClipboardText();
    EXPECT_EQ(fakes_.input.typed.size(), 240u);

    RecordingControl single;
    single.singleLine = true;
    fakes_.gumps.focused = &single;
    PasteClipboardText();
    EXPECT_EQ(single.typed.size(), 80u);
    window_.setClipboard("ab\rcd");
    single.typed.clear();
    PasteClipboardText();
    EXPECT_EQ(single.typed, (std::vector<uint16_t>{'a', 'b'}));

    RecordingControl multi;
    multi.multiLine = true;
    fakes_.gumps.focused = &multi;
    window_.setClipboard(std::string(1200, 'b') );
    PasteClipboardText();
    EXPECT_EQ(multi.typed.size(), 1000u);
    window_.setClipboard("\xC3\xA9\xF0\x9F\x98\x80"); // e-acute, then one character beyond 16 bits
    multi.typed.clear();
    PasteClipboardText();
    // UTF-8 is decoded to UTF-16: the two-byte sequence becomes one unit, and the four-byte one
    // becomes a surrogate pair.
    EXPECT_EQ(multi.typed, (std::vector<uint16_t>{0xE9, 0xD83D, 0xDE00}));
}

TEST_F(MainWindowTest, MenuCommandsToggleTheirSwitchesAndCloseTheWindow)
{
    create();
    ResetConfigRunState(true);
    testsupport::FakeConfigEffects config; // kz.cfg is read back below
    std::vector<std::string> shown;
    shared_.showSystemText = [&shown](const std::string& text) { shown.push_back(text); };
    struct Case {
        uint32_t id;
        uint8_t* value;
        const char* key;
        const char* said;
    } const toggles[] = {{IDM_MUSIC, &Music, "Music", "Music"}, {IDM_SOUND, &Sound, "Sound", "Sound"},
                         {IDM_OBSCENITY_FILTER, &ObscenityFilter, "ObscenityFilter", "Obscenity filter"},
                         {IDM_FOOTSTEPS, &Footsteps, "Footsteps", "Footsteps"}};
    // Each toggle runs twice. The first command flips the switch, shows the name with on or off by
    // the old value, and saves kz.cfg. The store is then reset and kz.cfg read back, which must
    // give the flipped value. A second command then flips it back and saves that.
    for (const Case& c : toggles) {
        SCOPED_TRACE(c.id);
        const uint8_t before = *c.value;
        shown.clear();
        MainWndProc(command(c.id));
        EXPECT_NE(*c.value, before);
        // The key shows what it did on the screen.
        EXPECT_EQ(shown, std::vector<std::string>{std::string(c.said) + (before != 0 ? " off" : " on")});
        // Saved at once, so the reload of kz.cfg at the next login reads the new value.
        EXPECT_EQ(ConfigFileText(dir_.read("kz.cfg")).value(c.key), before != 0 ? "off" : "on");
        ResetConfigStore();
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_NE(*c.value, before);
        MainWndProc(command(c.id));
        EXPECT_EQ(*c.value, before);
        EXPECT_EQ(ConfigFileText(dir_.read("kz.cfg")).value(c.key), before != 0 ? "on" : "off");
    }
    // From off, the music command also enables the music fake and ticks its menu item.
    Music = 0;
    MainWndProc(command(IDM_MUSIC));
    EXPECT_TRUE(fakes_.music.IsEnabled());
    EXPECT_TRUE(MenuItemChecked(IDM_MUSIC));

    // Game-only commands do nothing before the game.
    MainWndProc(command(IDM_RADAR));
    EXPECT_EQ(fakes_.gumps.lastOpenedGump, 0);
    g_bInGame = true;
    // Only with g_bInGame set does the radar command open a gump; the fake records its id.
    MainWndProc(command(IDM_RADAR));
    EXPECT_EQ(fakes_.gumps.lastOpenedGump, 5010);

    // Exit queues a Quit, which pump finds.
    MainWndProc(command(IDM_EXIT));
    pump();
    EXPECT_TRUE(quitSeen_);
}

TEST_F(MainWindowTest, ButtonsCaptureTheMouseAndReachTheMouseManager)
{
    create();
    platform::WindowMessage down = platform::WindowMessage::of(Kind::LButtonDown);
    down.x = 12;
    down.y = -3; // captured: the pointer may be left of or above the window
    MainWndProc(down);
    // Capture is taken on the press and released on the release. The coordinates reach the mouse
    // fake as given, negative ones included.
    EXPECT_TRUE(window_.captured());
    platform::WindowMessage up = down;
    up.kind = Kind::LButtonUp;
    MainWndProc(up);
    EXPECT_FALSE(window_.captured());
    const testsupport::FakeMouseManager::Buttons counts = fakes_.mouse.buttons();
    EXPECT_EQ(counts.leftDown, 1);
    EXPECT_EQ(counts.leftUp, 1);
    EXPECT_EQ(counts.lastX, 12);
    EXPECT_EQ(counts.lastY, -3);

    // MusicNotify advances the music fake by one song.
    MainWndProc(platform::WindowMessage::of(Kind::MusicNotify));
    EXPECT_EQ(fakes_.music.songsAdvanced, 1);
}

TEST_F(MainWindowTest, SystemCursorShowsOnlyOutsideTheClientAreaOrWithoutFocus)
{
    create();
    struct Case {
        const char* name;
        bool inside;
        bool focus;
        bool shown;
    } const cases[] = {
        {"inside with focus", true, true, false},
        {"outside", false, true, true},
        {"inside without focus", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.setPointer(5, 5, c.inside);
        window_.setFocus(c.focus);
        // Each Paint makes the procedure check pointer and focus. The system cursor shows when the
        // pointer is outside the client area or the window lacks focus, and SystemCursorShown
        // mirrors that.
        MainWndProc(platform::WindowMessage::of(Kind::Paint));
        EXPECT_EQ(window_.systemCursorShown(), c.shown);
        EXPECT_EQ(SystemCursorShown != 0, c.shown);
    }
    // A Paint that changes nothing must not call the window's cursor show again.
    const int calls = window_.cursorShowCalls();
    MainWndProc(platform::WindowMessage::of(Kind::Paint));
    EXPECT_EQ(window_.cursorShowCalls(), calls); // only changes are passed on
}

TEST_F(MainWindowTest, PresentShowsTheWrapAroundBufferFromTheScrolledStart)
{
    AllowWindowResize = 1;
    window_.setDesktop({4, 4, 32});
    SetCurrentPlaySize(4, 4);
    create(); // a 4 x 4 client area: the screen
    ASSERT_EQ(BackBuffer.size(), 16u);
    // iota writes 0 to 15, so each pixel holds its own index and the frame shows where presenting
    // started. rotated(k) is the buffer read from index k, wrapping past 15 back to 0.
    std::iota(BackBuffer.begin(), BackBuffer.end(), uint16_t{0});
    auto rotated = [](uint16_t first) {
        std::vector<uint16_t> v(16);
        for (uint16_t i = 0; i < 16; ++i)
            v[i] = static_cast<uint16_t>((first + i) % 16);
        return v;
    };

    PresentFrame();
    EXPECT_EQ(window_.lastFrame(), rotated(0));

    ViewBufferOffset = 7; // the first screen pixel is at 7 - (1 x 4 + 1) = 2
    ViewScrollX = 1;
    ViewScrollY = 1;
    PresentFrame();
    EXPECT_EQ(window_.lastFrame(), rotated(2));

    ViewBufferOffset = 0; // start wraps below zero: 0 - 5 becomes 11
    PresentFrame();
    EXPECT_EQ(window_.lastFrame(), rotated(11));
    EXPECT_EQ(window_.presentCount(), 3);
    // Scroll and play size are globals, so they are put back for later tests.
    ViewScrollX = ViewScrollY = 0;
    SetCurrentPlaySize(640, 480);
}

TEST_F(MainWindowTest, FullScreenFallsBackTo640x480AndConvertsTo565)
{
    create();
    g_bInGame = true;
    CopyConfigText(FullScreenRes, "1024x768");
    window_.refuseMode(1024, 768);
    window_.setModeLayout(platform::PixelLayout::Rgb565);

    shared_.redrawAll = [this] { ++redraws_; };
    // 1024 x 768 is refused, so the switch asks for 640 x 480 next and takes it. The screen
    // becomes 640 x 480 and the new back buffer is drawn once.
    MainWndProc(command(IDM_FULLSCREEN_TOGGLE));
    ASSERT_EQ(FullScreenActive, 1);
    EXPECT_EQ(FullScreen, 1);
    EXPECT_EQ(redraws_, 1) << "the new back buffer is drawn at once";
    EXPECT_EQ(window_.modeRequests(), (std::vector<std::pair<int, int>>{{1024, 768}, {640, 480}}));
    EXPECT_EQ(ScreenWidth, 640);
    EXPECT_EQ(ScreenHeight, 480);

    BackBuffer[0] = 0x7FFF; // white in 5-5-5
    BackBuffer[1] = 0x001F;
    PresentFrame();
    // Presenting to a 565 mode converts each pixel. 0x7FFF has all three 5-bit channels at 31. Red
    // moves to the top bits (0xF800), green's five bits fill the top of six (31 << 6 = 0x07C0),
    // and blue stays (0x001F). The sum is 0xFFDF, while pure blue 0x001F is the same in both
    // layouts.
    EXPECT_EQ(window_.lastFrame()[0], 0xFFDF);
    EXPECT_EQ(window_.lastFrame()[1], 0x001F);

    // The second toggle goes back to the window, with a 555 surface and a second whole redraw.
    MainWndProc(command(IDM_FULLSCREEN_TOGGLE));
    EXPECT_EQ(FullScreenActive, 0);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(redraws_, 2);
    EXPECT_FALSE(window_.isFullScreen());
    EXPECT_EQ(window_.surfaceLayout(), platform::PixelLayout::Rgb555);
}

TEST_F(MainWindowTest, RefusedFullScreenLeavesTheWindowAndTheSettingAlone)
{
    create();
    window_.refuseMode(640, 480);
    FullScreen = 0;
    // The player is told on screen, not only in the report log.
    std::vector<std::string> said;
    shared_.showSystemText = [&](const std::string& text) { said.push_back(text); };
    // With 640 x 480 refused, no mode is set at all. One line tells the player, and the setting
    // and the screen size stay as they were.
    MainWndProc(command(IDM_FULLSCREEN_TOGGLE));
    EXPECT_EQ(said, std::vector<std::string>{"No full-screen mode could be set: the client stays in a window."});
    EXPECT_EQ(FullScreenActive, 0);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_FALSE(window_.isFullScreen());
    EXPECT_EQ(ScreenWidth, 640);
    PresentFrame(); // the back buffer still fits the windowed surface
    EXPECT_EQ(window_.presentCount(), 1);
}

TEST_F(MainWindowTest, AFullScreenModeWithoutASurfaceGoesBackToTheWindow)
{
    platform::RecordingMessageBoxSink boxes;
    // The recording sink collects message boxes, so the one the failed surface raises is checked
    // here instead of being shown.
    platform::ScopedMessageBoxSink scoped(boxes);
    create();
    g_bInGame = true;
    CopyConfigText(FullScreenRes, "800x600");
    // The mode itself is granted, but its surface is refused. The switch is undone with a note
    // box, and the window comes back at 640 x 480 with its surface.
    window_.refuseSurface(800, 600);
    FullScreen = 0;

    MainWndProc(command(IDM_FULLSCREEN_TOGGLE));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Note!");
    EXPECT_EQ(boxes.boxes()[0].text, "Failed to create primary surface.");
    EXPECT_EQ(FullScreenActive, 0);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_FALSE(window_.isFullScreen());
    int w = 0;
    int h = 0;
    window_.clientSize(w, h);
    EXPECT_EQ(std::vector<int>({w, h, ScreenWidth, ScreenHeight}), std::vector<int>({640, 480, 640, 480}));
    PresentFrame(); // the windowed surface is back
    EXPECT_EQ(window_.presentCount(), 1);
    EXPECT_EQ(window_.surfaceWidth(), 640);
}

TEST_F(MainWindowTest, TheIntroHookStopsOnAPressOrTheQuitAndPassesTheRestOn)
{
    create();
    // Drains the creation messages, so each hook call sees only its case's own queue.
    pump();
    platform::WindowMessage quit = platform::WindowMessage::of(Kind::Quit);
    quit.command = 0;
    struct Case {
        const char* name;
        std::vector<platform::WindowMessage> queued;
        int result;
        int presents; // frames shown by the call
    } const cases[] = {
        {"first call, nothing waiting", {}, 0, 0},
        {"the second call shows the frame", {}, 0, 1},
        {"a paint shows it again", {platform::WindowMessage::of(Kind::Paint)}, 0, 1},
        {"a typed character goes on", {character('x')}, 0, 0},
        {"a key stops", {keyDown('A')}, 1, 0},
        {"a space stops, and the character it types is not typed", {keyDown(' '), character(' ')}, 1, 0},
        {"a left button stops", {platform::WindowMessage::of(Kind::LButtonDown)}, 1, 0},
        {"a right button stops", {platform::WindowMessage::of(Kind::RButtonDown)}, 1, 0},
        {"the quit stops and stays queued", {quit}, 1, 0},
    };
    // IntroWindowHook returns 1 to stop the intro and 0 to go on. The cases run in order on one
    // hook state set by ResetIntroWindowHook, which is why the first call shows nothing and the
    // second shows the frame.
    ResetIntroWindowHook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const platform::WindowMessage& m : c.queued)
            window_.postMessage(m);
        const int presentsBefore = window_.presentCount();
        EXPECT_EQ(IntroWindowHook(), c.result);
        EXPECT_EQ(window_.presentCount() - presentsBefore, c.presents);
    }
    // Only the 'x' reached the input line; the space typed with the stopping key never did.
    EXPECT_EQ(fakes_.input.typed, std::vector<uint16_t>{'x'});
    // The quit that stopped the hook was left in the queue, where pump finds it.
    pump();
    EXPECT_TRUE(quitSeen_);
}

TEST_F(MainWindowTest, WebPagesOpenOnlyWebAndMailAddressesAsOneArgument)
{
    struct Case {
        const char* url;
        bool opens;
    } const cases[] = {
        {"https://example.org/news?a=1&b=2", true},
        {"HTTP://example.org", true},
        {"mailto:gm@example.org", true},
        {"file:///etc/passwd", false},
        {"--help", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    // Only http or https (in any letter case) and mailto addresses open. Each is spawned as
    // xdg-open with the address as the single argument after it. File, javascript, a bare option
    // and the empty string return 0 and spawn nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t before = platform_.processes().spawns().size();
        EXPECT_EQ(OpenWebPage(c.url), c.opens ? 1 : 0);
        const auto spawns = platform_.processes().spawns();
        ASSERT_EQ(spawns.size(), before + (c.opens ? 1 : 0));
        if (c.opens) {
            EXPECT_EQ(spawns.back().argv, (std::vector<std::string>{"xdg-open", c.url}));
        }
    }
    // A failed spawn returns 0 and shows the browser message through the gumps fake.
    platform_.processes().setSpawnFails(true);
    EXPECT_EQ(OpenWebPage("https://example.org"), 0);
    EXPECT_EQ(fakes_.gumps.lastMessage, "Web browser not found!");
}

TEST_F(MainWindowTest, MouseTimerMarksTheCursorWhenThePointerMovesAndSkipsWhileBusy)
{
    CreateMouseTimerLock();
    // MouseThread = 1 makes creation start the timer; killing it sets the id back to 0.
    MouseThread = 1;
    create();
    pump(); // Create starts the timer
    ASSERT_NE(MouseTimerId(), 0u);
    KillMouseTimer();
    EXPECT_EQ(MouseTimerId(), 0u);

    StartMouseTimer(false); // an id without a thread: the test makes the timer's calls
    const uint32_t id = MouseTimerId();
    (void)fakes_.mouse.TakeCursorRedraw();
    struct Step {
        const char* name;
        uint32_t timerId;
        int x, y;
        bool busy;
        bool redraw;
    } const steps[] = {
        {"moved", id, 10, 20, false, true},
        {"still", id, 10, 20, false, false},
        {"moved, but a stale timer", id + 100, 11, 20, false, false},
        {"moved while music holds the timer", id, 30, 40, true, false},
        {"moved", id, 30, 41, false, true},
    };
    // A redraw is marked only when the pointer moved, the id is the current timer's, and the lock
    // is free. The stale id and the locked call mark nothing. The fake ends at (30, 41), the
    // position of the last unlocked call.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        window_.setPointer(s.x, s.y);
        if (s.busy)
            LockMouseTimer();
        MouseTimerCallback(s.timerId, 1);
        if (s.busy)
            UnlockMouseTimer();
        EXPECT_EQ(fakes_.mouse.TakeCursorRedraw(), s.redraw);
    }
    int x = 0;
    int y = 0;
    fakes_.mouse.GetPosition(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 41);
}

} // namespace

namespace {

TEST_F(MainWindowTest, TheMouseTimerRestsWhileNothingChangesAndTheLoopWakesItForAMoveOrANewCursor)
{
    const uint32_t id = createWithTimerByHand();
    window_.setPointer(10, 20);
    // The first call follows the pointer to (10, 20) and leaves the timer awake.
    MouseTimerCallback(id, 1);
    ASSERT_TRUE(fakes_.mouse.TakeCursorRedraw());
    ASSERT_FALSE(MouseTimerResting());
    // Steps run in order. After each action the loop's pass runs and returns whether it drew the
    // cursor. The timer rests after a call that finds the pointer still. It wakes for a move
    // message, for a new cursor, or for a move the pass finds.
    struct Step {
        const char* name;
        std::function<void()> act;
        bool resting;      // after the timer's call or the loop's pass
        bool loopRedraws;  // the loop's pass before its wait found a change
    } const steps[] = {
        {"the pointer stands: the timer rests", [&] { MouseTimerCallback(id, 1); }, true, false},
        {"still standing: the loop's pass finds nothing", [] {}, true, false},
        {"a move message wakes it", [&] {
             window_.setPointer(12, 20);
             platform::WindowMessage move = platform::WindowMessage::of(platform::WindowMessage::Kind::MouseMove);
             move.x = 12;
             move.y = 20;
             MainWndProc(move);
         }, false, false},
        {"standing again", [&] { MouseTimerCallback(id, 1); }, true, false},
        {"a new cursor asked for: the loop draws it and wakes the timer", [&] { fakes_.mouse.SetCursor(5); }, false, true},
        {"the timer then finds nothing new", [&] { MouseTimerCallback(id, 1); }, true, false},
        {"a pointer moved under the resting timer is found by the loop", [&] { window_.setPointer(40, 50); }, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // The pass runs after every step, even while the timer is awake. It must redraw only in
        // the two steps where something changed while the timer rested.
        const bool redraws = RestingMouseTimerPass();
        EXPECT_EQ(redraws, s.loopRedraws);
        EXPECT_EQ(fakes_.mouse.TakeCursorRedraw(), s.loopRedraws);
        EXPECT_EQ(MouseTimerResting(), s.resting);
    }
    int x = 0;
    int y = 0;
    fakes_.mouse.GetPosition(x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    // Killing the timer also ends its rest.
    KillMouseTimer();
    EXPECT_FALSE(MouseTimerResting());
}

} // namespace

namespace {

TEST_F(MainWindowTest, AFaultOfOneMouseTimerCallLeavesTheNextCallsAndTheLoopsPassesWorking)
{
    const uint32_t id = createWithTimerByHand();
    (void)fakes_.mouse.TakeCursorRedraw();
    // Both callers are tried the same way. A move that throws in the mouse fake lets out_of_range
    // out of the call, and the next call must still follow the pointer.
    const struct {
        const char* name;
        bool resting;               // the pass works only while the timer rests
        std::function<bool()> call; // whether the cursor was drawn again
    } callers[] = {
        {"the timer's call", false, [&] { MouseTimerCallback(id, 1); return fakes_.mouse.TakeCursorRedraw(); }},
        {"the loop's pass", true, [&] { RestingMouseTimerPass(); return fakes_.mouse.TakeCursorRedraw(); }},
    };
    int step = 0;
    for (const auto& c : callers) {
        SCOPED_TRACE(c.name);
        // The loop's pass acts only on a resting timer, so a timer call with the pointer unchanged
        // puts it to rest first.
        if (c.resting) {
            MouseTimerCallback(id, 1);
            ASSERT_TRUE(MouseTimerResting());
        }
        // ++step gives each setPointer a new x (101 and 102, then 103 and 104), so every call sees
        // a move.
        window_.setPointer(100 + ++step, 20);
        // Only the next move throws; the call after it moves normally.
        fakes_.mouse.throwOnNextMove = true;
        EXPECT_THROW(c.call(), std::out_of_range);
        window_.setPointer(100 + ++step, 20);
        EXPECT_TRUE(c.call()) << "the next call follows the pointer";
    }
    KillMouseTimer();
}

} // namespace
