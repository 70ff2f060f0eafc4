/** @file The application object: start-up and shutdown, the game tick, speech rate limit and typed keys. */
#pragma once

#include "client/core/service_slot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// The application object has no instance data: its state is a set of plain process-wide
// variables and its operations are free functions. Main thread only.

namespace CApp {
/** Defaults, install path, both configuration files, character data, macros, map probe. Once. */
void startup();
/** Frees what start-up made; does nothing unless start-up completed. */
void shutdown();
bool Initialized();
/** The data-source path followed by name, in a static buffer. */
const char* get_CDpath(const char* name);
} // namespace CApp

/** The pace of the game tick in milliseconds; 50 after start-up. */
extern uint32_t TickInterval;
/** Counts game ticks; other subsystems measure short delays in ticks with it. */
extern uint32_t GameTickCount;
/** The in-game clock: one in-game minute is 20 real seconds. */
extern uint32_t GameHour;
extern uint32_t GameMinute;
extern uint32_t GameSecond;
/** The install folder with its trailing separator, whole (empty when the install key is missing). */
extern std::string InstallPath;
/** Set while the player is in the game world. */
extern bool g_bInGame;

/** The target cursor of the session. */
struct TargetModeState {
    /** Set while the cursor picks a target. */
    bool active = false;
    bool operator==(const TargetModeState&) const = default;
    bool IsFresh() const { return *this == TargetModeState{}; }
};
TargetModeState& TargetMode();
/** Set while the cursor picks a target: the target mode's own flag, under its long-standing name. */
extern bool& g_bTargetMode;
/** No target mode: the cursor goes back as CancelTargetMode leaves it; nothing is sent. */
void ResetTargetMode();

/** A line of speech held back by the rate limit: its 16-bit text, cut to its length, and its speech mode. */
struct QueuedSpeechLine {
    std::u16string text;
    int mode = 0;
    bool operator==(const QueuedSpeechLine&) const = default;
};

/** What the application keeps of one session: the war-mode request and the speech rate. */
struct AppSessionState {
    /** Bytes sent after the flag of a war-mode request (the server's last war-mode packet). */
    std::array<uint8_t, 3> warModeBytes{0, 0, 4};
    /** The war flag last asked of the server: 1 war, 0 peace, -1 none asked yet. */
    int warModeRequested = -1;
    /** Characters spoken recently; decays by SpamLimit per second. */
    int32_t speechRateCounter = 0;
    /** The speech held back until the rate limit lets it go, oldest first. */
    std::deque<QueuedSpeechLine> speechQueue;

    bool operator==(const AppSessionState&) const = default;
    bool IsFresh() const { return *this == AppSessionState{}; }
};
AppSessionState& AppSession();
/** Back to a fresh one (start-up, a log-out, tests). */
void ResetAppSession();

/** The hard-disk path followed by name, in a static buffer; "./" + name when there is none. */
const char* BuildDataPath(const char* name);
/** Bit i set when map file i was found at start-up; bit 1 follows bit 0. */
uint32_t GetInstalledMapsMask();
/** A pseudo-random number 0 to n - 1; 0 when n is 0 or below. */
int RandomBelow(int n);

/** True when more speech may go out now (always, when SpamLimit is 0 or below). */
bool IsUnderSpamLimit();
void AddSpamCount(int count);
/**
 * Holds a line of 8-bit speech back until the rate limit lets it go: its first `length` bytes
 * (up to its end) and the speech mode it is sent with. The game tick sends it as 16-bit speech
 * once the limit allows it, and counts it then.
 */
void QueueSpeech(const char* text, int32_t length, int mode);
/** The same for a line of 16-bit speech: it goes out whole, every unit as it was typed. */
void QueueUnicodeSpeech(const std::u16string& text, int mode);
size_t QueuedSpeechLines();
/** The held-back lines go unsaid: they were said to the world left for another shard's. */
void DropQueuedSpeech();
/** "[Spam detected, speech queued for N seconds]"; empty when there is no limit. */
std::string SpeechQueuedNotice();

void EnterTargetMode();
void CancelTargetMode();

/**
 * Asks the server for war (1) or peace (0); -1 asks for the opposite of the player's present
 * mode. A dead player first reports its death status. Sent on the main connection.
 */
void RequestWarMode(int flag);

/**
 * What the war-mode request asks of the player and the world. The default, until the world's is
 * installed: the player is alive and at peace, and nothing else is to be done.
 */
class PlayerServices {
public:
    virtual ~PlayerServices() = default;
    virtual bool IsDead() { return false; }
    virtual bool InWarMode() { return false; }
    /** After a request: the marked mobiles are forgotten and the attack target is drawn anew. */
    virtual void AfterWarModeRequest() {}
};
ServiceSlot<PlayerServices>& playerServicesSlot();
PlayerServices& worldPlayer();
/** The player's war mode as the world knows it; false while there is no player. */
bool PlayerInWarMode();

/**
 * What Escape does while the cursor picks a target. The default, until the windows' is installed:
 * target mode ends and nothing is sent.
 */
class TargetCursorServices {
public:
    virtual ~TargetCursorServices() = default;
    /** The cancel answer to the target request; a placement preview goes with it. */
    virtual void SendCancel() { CancelTargetMode(); }
};
ServiceSlot<TargetCursorServices>& targetCursorSlot();

/** A typed character (or a walking code) from the window procedure or the paste. */
void DispatchTypedKey(int code);

/** The game tick: the interface pass every 33 ms, the world pass every 76 ms. */
void GameTick(int skipDraw);

/**
 * A connection that packets are sent on. The network subsystem's game connection takes this
 * place; until then nothing is connected.
 */
class CPacketSink {
public:
    virtual ~CPacketSink() = default;
    virtual bool SendPacket(const uint8_t* bytes, size_t length) = 0;
    /** True once the connection has passed its login phase. */
    virtual bool PastLoginPhase() const = 0;
};
/** The main connection every sender uses; null while there is none. */
CPacketSink* MainConnection();
void SetMainConnection(CPacketSink* connection);

/**
 * What the game tick runs in the world, the windows and the renderer, in this order. The client
 * installs it at start-up; the default runs nothing but drawing the gumps.
 */
class GameTickServices {
public:
    virtual ~GameTickServices() = default;
    /** Once a second: overhead texts whose time is up go. */
    virtual void ExpireOverheadMessages() {}
    virtual void StepAlongPath() {}
    virtual void UpdatePlayerWalk() {}
    virtual void UpdateMovement() {}
    virtual void WeatherUpdate() {}
    /** Draws the frame (the default: the gumps over the whole screen). */
    virtual void DrawFrame();
};
ServiceSlot<GameTickServices>& gameTickSlot();
GameTickServices& gameTick();

/** Forgets the tick's timing, the target mode and the application's session state (start-up; tests). */
void ResetGameTickState();

/**
 * The interface and world passes count their periods from now (the entry into the world): a
 * session's frames then fall on the same ticks of its own, whatever ran before it.
 */
void RestartGameTickPeriods();
