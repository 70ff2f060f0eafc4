/** @file The application object: start-up and shutdown, the game tick, speech rate limit and typed keys. */
#include "client/core/app.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/file_manager.h"
#include "client/core/gump_services.h"
#include "client/core/input_services.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/media_services.h"
#include "client/core/mouse_services.h"
#include "client/core/player_files.h"
#include "client/core/shared_functions.h"
#include "platform/exit/exit.h"
#include "platform/fs/path.h"
#include "platform/message_box/message_box.h"
#include "platform/platform.h"
#include "platform/random/random.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <new>

uint32_t TickInterval = 50;
uint32_t GameTickCount = 0;
uint32_t GameHour = 0;
uint32_t GameMinute = 0;
uint32_t GameSecond = 0;
std::string InstallPath;
bool g_bInGame = false;

namespace {

TargetModeState g_targetMode;
AppSessionState g_appSession;

bool g_initialized = false;
uint32_t g_installedMaps = 0;
uint32_t g_lastInterfaceTime = 0;
uint32_t g_lastSecondTime = 0;
uint32_t g_lastGameTime = 0;
// The time base of the speech rate's decay and of the keep-alive: they pace the game tick.
uint32_t g_speechDecayTime = 0;
int64_t g_keepAliveTime = 0;
CPacketSink* g_mainConnection = nullptr;
// The last path joined; a path is never cut to a size (it would name another file).
std::string g_pathBuffer;

platform::Clock& tickClock()
{
    return *platform::current().clock;
}

// Installed as the new-handler by startup: it leaves full screen first so the message box can be
// seen, then ends the process, so operator new never retries the allocation.
void OutOfMemory()
{
    if (FullScreenActive != 0)
        EnterWindowedMode();
    platform::showMessageBox(
        "Out of memory",
        "There is not enough memory to continue execution.  If you do not have virtual memory enabled, this could "
        "be the problem. Otherwise, you may be low on disk space, or may need to increase the amount of space "
        "allocated for virtual memory.");
    platform::exitProcess(1);
}

// A "/" is added only when base is non-empty and does not already end in "/" or "\": "data" and
// "art.mul" give "data/art.mul", "C:\kz\" gives "C:\kz\art.mul", and "" gives "art.mul". The
// result lives in g_pathBuffer, so it is overwritten by the next joinPath or BuildDataPath call.
const char* joinPath(const char* base, const char* name)
{
    const size_t length = std::strlen(base);
    const char* separator = (length > 0 && base[length - 1] != '/' && base[length - 1] != '\\') ? "/" : "";
    g_pathBuffer = std::string(base) + separator + name;
    return g_pathBuffer.c_str();
}

// Only map0 and map2 to map15 are looked for; bit 1 is never probed and is copied from bit 0. With
// map0.mul and map2.mul present, the mask is 0b111, which is 7.
void probeMaps()
{
    g_installedMaps = 0;
    if (!FileManager::isStarted())
        return;
    const std::string base = FileManager::getHDPath();
    for (unsigned i = 0; i < 16; ++i) {
        if (i == 1)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "map%u.mul", i);
        // Found as every installed file is, without regard to letter case (MAP0.MUL).
        if (platform::fileExists(base + name))
            g_installedMaps |= 1u << i;
    }
    if ((g_installedMaps & 1u) != 0)
        g_installedMaps |= 2u;
}

/** Lets the speech rate counter fall by SpamLimit per second of time passed. */
void decaySpeechRate(uint32_t now)
{
    int32_t& counter = g_appSession.speechRateCounter;
    // With no limit, the counter stays at zero and the time base stays current, so turning the
    // limit on later does not count time that passed before.
    if (SpamLimit <= 0) {
        counter = 0;
        g_speechDecayTime = now;
        return;
    }
    // The subtraction is done in 32 bits, so the elapsed time stays right when the tick count
    // wraps.
    const uint64_t elapsed = now - g_speechDecayTime;
    const uint64_t decay = elapsed * static_cast<uint64_t>(SpamLimit) / 1000;
    if (decay >= static_cast<uint64_t>(counter)) {
        counter = 0;
        g_speechDecayTime = now;
        return;
    }
    // For example, with SpamLimit 10, counter 25 and 1250 ms passed: decay is 12, the counter
    // drops to 13, and the time base moves on 1200 ms, so 50 ms carries into the next pass.
    counter -= static_cast<int32_t>(decay);
    // Only the time that bought whole characters is used up; the rest carries over, so short
    // world passes still add up to the full rate.
    g_speechDecayTime += static_cast<uint32_t>(decay * 1000 / static_cast<uint64_t>(SpamLimit));
}

/**
 * Speaks the held-back lines while the counter is under the limit. Each goes out through the
 * rate-limited sender and is counted then (it was not counted when it was queued), so a long
 * queue drains at the configured rate instead of all at once.
 */
void releaseQueuedSpeech()
{
    std::deque<QueuedSpeechLine>& queue = g_appSession.speechQueue;
    // The test comes before each line, so the line that crosses the limit still goes out whole;
    // later lines wait for the decay.
    while (!queue.empty() && IsUnderSpamLimit()) {
        QueuedSpeechLine line = std::move(queue.front());
        queue.pop_front();
        const auto length = static_cast<int32_t>(line.text.size());
        sharedFunctions().SendUnicodeSpeech(line.text.c_str(), length, line.mode);
        // The count is in 16-bit units, the same measure SpeechQueuedNotice adds up.
        AddSpamCount(length);
    }
}

} // namespace

// A reference to the flag inside g_targetMode: assigning a fresh TargetModeState changes the
// object's contents, not the object, so the alias stays valid.
bool& g_bTargetMode = g_targetMode.active;

TargetModeState& TargetMode()
{
    return g_targetMode;
}

void ResetTargetMode()
{
    // Cancelling first puts the cursor back to 17 before the state is cleared; ResetGameTickState
    // clears the state without touching the cursor.
    if (g_targetMode.active)
        CancelTargetMode();
    g_targetMode = TargetModeState{};
}

AppSessionState& AppSession()
{
    return g_appSession;
}

void ResetAppSession()
{
    g_appSession = AppSessionState{};
}

namespace CApp {

void startup()
{
    // If the install key was missing, an earlier call returned with g_initialized false, so a
    // later call tries the whole start-up again.
    if (g_initialized)
        return;
    std::set_new_handler(OutOfMemory);
    CreateMouseTimerLock();

    // The defaults are set before ReadConfig, so values in the files override them.
    TickInterval = 50;
    CopyConfigText(PlayerName, "KZ Player");
    HdUsage = 1;
    AcctID[0] = AcctLastName[0] = AcctPassword[0] = FilterPassword[0] = Password[0] = '\0';
    ResetGameTickState();

    const std::optional<std::string> exePath =
        platform::current().keyStore->getString(FileManager::INSTALL_KEY, "ExePath");
    if (!exePath) {
        platform::showMessageBox("ERROR",
                                 "Tavorn Vevovo does not appear to be installed correctly on your system.\n\n"
                                 "Please re-install KZ by running the setup.exe program located on your KZ CD-ROM",
                                 platform::BoxIcon::Error);
        return;
    }
    // The trailing separator is kept: "/opt/kz/kz" gives "/opt/kz/". A path with no separator
    // gives an empty InstallPath.
    const size_t cut = exePath->find_last_of("/\\");
    InstallPath = cut == std::string::npos ? std::string() : exePath->substr(0, cut + 1);

    NextLoginKey = 0;
    DefaultChar = 0;
    ReadConfig("kz.cfg", true);
    // The world's size is the one this start read: a size chosen in the options waits for the next.
    NoteStartPlaySize();
    // LoginServerFile is looked at only after kz.cfg has been read, so a name set there is used;
    // when it is empty, login.cfg is read.
    ReadConfig(LoginServerFile[0] != '\0' ? LoginServerFile : "login.cfg", false);
    LoadCharData();
    macros().LoadMacros();
    LoadSpeechKeywords();

    // The session is reset again after the files and macros are loaded, and the decay time base
    // starts from this moment.
    ResetAppSession();
    g_speechDecayTime = tickClock().tickCount();
    probeMaps();
    g_initialized = true;
}

void shutdown()
{
    // This is logged even when start-up never completed; the flag is cleared before the macros are
    // freed.
    KZReport::message("CApp::shutdown: begin.\n");
    if (!g_initialized)
        return;
    DeleteMouseTimerLock();
    g_appSession.speechQueue.clear();
    SpeechKeywords.clear();
    g_initialized = false;
    macros().FreeMacros();
}

bool Initialized()
{
    return g_initialized;
}

const char* get_CDpath(const char* name)
{
    if (!FileManager::isCDPathSet()) {
        KZReport::message("CApp::get_CDpath: currently no code support for this hardware version of the client.\n");
        // With an empty base, joinPath returns the name unchanged.
        return joinPath("", name);
    }
    return joinPath(FileManager::getCDPath(), name);
}

} // namespace CApp

const char* BuildDataPath(const char* name)
{
    const char* base = FileManager::isStarted() ? FileManager::getHDPath() : "";
    // This also covers a started file manager whose hard-disk path is empty. Both branches write
    // g_pathBuffer.
    if (base[0] == '\0') {
        g_pathBuffer = std::string("./") + name;
        return g_pathBuffer.c_str();
    }
    return joinPath(base, name);
}

uint32_t GetInstalledMapsMask()
{
    return g_installedMaps;
}

int RandomBelow(int n)
{
    if (n <= 0)
        return 0;
    return platform::rand() % n;
}

bool IsUnderSpamLimit()
{
    // The counter must be strictly below the limit: with a limit of 10, a counter at 10 holds
    // speech back.
    return SpamLimit <= 0 || g_appSession.speechRateCounter < SpamLimit;
}

void AddSpamCount(int count)
{
    if (SpamLimit > 0)
        g_appSession.speechRateCounter += count;
}

void QueueSpeech(const char* text, int32_t length, int mode)
{
    if (text == nullptr || length < 0)
        return;
    std::u16string wide;
    // Copying stops at the first NUL inside `length`. Each byte is widened as unsigned, so 0xE9
    // becomes U+00E9 and never a negative unit.
    for (size_t i = 0, n = strnlen(text, static_cast<size_t>(length)); i < n; ++i)
        wide.push_back(static_cast<unsigned char>(text[i]));
    g_appSession.speechQueue.push_back({std::move(wide), mode});
}

void QueueUnicodeSpeech(const std::u16string& text, int mode)
{
    g_appSession.speechQueue.push_back({text, mode});
}

void DropQueuedSpeech()
{
    g_appSession.speechQueue.clear();
}

size_t QueuedSpeechLines()
{
    return g_appSession.speechQueue.size();
}

std::string SpeechQueuedNotice()
{
    if (SpamLimit <= 0)
        return {};
    int64_t pending = g_appSession.speechRateCounter;
    for (const QueuedSpeechLine& line : g_appSession.speechQueue)
        pending += static_cast<int64_t>(line.text.size());
    // For example, a limit of 10, a counter of 14 and 26 queued units make 40 pending, and (40 -
    // 10) / 10 gives 3 seconds; a negative result shows as 0.
    const int64_t seconds = (pending - SpamLimit) / SpamLimit;
    return "[Spam detected, speech queued for " + std::to_string(seconds < 0 ? 0 : seconds) + " seconds]";
}

KZ_SERVICE_SLOT(PlayerServices, playerServicesSlot, "player")

PlayerServices& worldPlayer()
{
    return playerServicesSlot().get();
}

bool PlayerInWarMode()
{
    return worldPlayer().InWarMode();
}

void RequestWarMode(int flag)
{
    CPacketSink* connection = g_mainConnection;
    // The death status goes out before the war-mode request, on the same connection.
    if (worldPlayer().IsDead() && connection != nullptr) {
        const uint8_t deathStatus[2] = {0x2C, 0x00};
        connection->SendPacket(deathStatus, sizeof deathStatus);
    }
    if (flag == -1)
        flag = PlayerInWarMode() ? 0 : 1;
    AppSessionState& session = g_appSession;
    // The requested flag is recorded even when there is no connection to send it on, and
    // AfterWarModeRequest runs in either case.
    session.warModeRequested = flag != 0 ? 1 : 0;
    if (connection != nullptr) {
        const std::array<uint8_t, 3>& bytes = session.warModeBytes;
        const uint8_t request[5] = {0x72, static_cast<uint8_t>(session.warModeRequested), bytes[0], bytes[1], bytes[2]};
        connection->SendPacket(request, sizeof request);
    }
    worldPlayer().AfterWarModeRequest();
}

void EnterTargetMode()
{
    g_bTargetMode = true;
    mouseManager().SetCursor(19);
}

void CancelTargetMode()
{
    g_bTargetMode = false;
    mouseManager().SetCursor(17);
}

KZ_SERVICE_SLOT(TargetCursorServices, targetCursorSlot, "target cursor")

void DispatchTypedKey(int code)
{
    CFocusedControl* focused = gumpManager().FocusedControl();
    // Escape is offered first to an open prompt, then to target mode, then to a focused control
    // that takes it; otherwise it is handled as Tab.
    if (code == 27) {
        if (inputLine().PromptOpen()) {
            inputLine().ReplyToPrompt(0, "");
            return;
        }
        if (g_bTargetMode) {
            targetCursorSlot().get().SendCancel();
            return;
        }
        if (focused == nullptr || !focused->TakesEscape())
            code = 9;
    }
    // Tab reaches only the focused control, never the input line.
    if (code == 9) {
        if (focused != nullptr)
            focused->OnTypedChar(9);
        return;
    }
    if (code < 0)
        return; // walking codes: the player walks once the world can move it
    if (focused != nullptr)
        focused->OnTypedChar(static_cast<uint16_t>(code));
    else
        inputLine().OnChar(static_cast<uint16_t>(code));
}

void GameTick(int skipDraw)
{
    const uint32_t now = tickClock().tickCount();
    const int64_t wall = tickClock().wallTime();
    ++GameTickCount;

    // Unsigned differences keep both periods right across a wrap of the tick count. The in-game
    // second advances only on an interface pass at least 1000 ms after the last one.
    if (now - g_lastInterfaceTime >= 33) {
        g_lastInterfaceTime = now;
        bool secondPassed = false;
        if (now - g_lastSecondTime >= 1000) {
            g_lastSecondTime = now;
            secondPassed = true;
            if (++GameSecond >= 20) {
                GameSecond = 0;
                if (++GameMinute >= 60) {
                    GameMinute = 0;
                    if (++GameHour >= 24)
                        GameHour = 0;
                }
            }
        }
        mouseManager().Update();
        gumpManager().Update();
        if (secondPassed)
            gameTick().ExpireOverheadMessages();
    }

    // Returning here skips the whole world pass, including drawing and the keep-alive, until 76 ms
    // have passed.
    if (now - g_lastGameTime < 76)
        return;
    g_lastGameTime = now;

    // A fresh tick count is read here rather than `now`.
    decaySpeechRate(tickClock().tickCount());
    releaseQueuedSpeech();
    gameTick().StepAlongPath();
    musicManager().Update();
    soundManager().Update();
    gameTick().UpdatePlayerWalk();
    gameTick().UpdateMovement();
    gameTick().WeatherUpdate();
    macros().UpdateMacro();
    macros().CountDownMacroWait();
    if (skipDraw == 0) {
        gameTick().DrawFrame();
    }
    CPacketSink* connection = g_mainConnection;
    // The keep-alive is paced by wallTime, not the tick count: a ping goes out when more than 60
    // of its units have passed.
    if (g_bInGame || (connection != nullptr && connection->PastLoginPhase())) {
        if (wall - g_keepAliveTime > 60) {
            g_keepAliveTime = wall;
            if (connection != nullptr) {
                const uint8_t ping[2] = {0x73, 0x00};
                connection->SendPacket(ping, sizeof ping);
            }
        }
    } else {
        // Out of the game, the keep-alive time is kept current, so the first ping after login
        // waits a full period.
        g_keepAliveTime = wall;
    }
    if (!gumpManager().DesktopQueueStopped())
        gumpManager().ProcessDesktopQueue();
}

CPacketSink* MainConnection()
{
    return g_mainConnection;
}

void SetMainConnection(CPacketSink* connection)
{
    g_mainConnection = connection;
}

KZ_SERVICE_SLOT(GameTickServices, gameTickSlot, "game tick")

GameTickServices& gameTick()
{
    return gameTickSlot().get();
}

void GameTickServices::DrawFrame()
{
    gumpManager().DrawAllGumps(0, 0, ScreenWidth, ScreenHeight, 1);
}

void RestartGameTickPeriods()
{
    // All three periods restart together, so the first interface and world passes both fall a full
    // period after this call.
    g_lastInterfaceTime = g_lastSecondTime = g_lastGameTime = tickClock().tickCount();
}

void ResetGameTickState()
{
    const uint32_t now = tickClock().tickCount();
    GameTickCount = 0;
    GameHour = GameMinute = GameSecond = 0;
    g_lastInterfaceTime = g_lastSecondTime = g_lastGameTime = now;
    g_speechDecayTime = now;
    g_keepAliveTime = tickClock().wallTime();
    // Target mode is cleared without CancelTargetMode, so the cursor is left as it is.
    g_targetMode = TargetModeState{};
    ResetAppSession();
}
