/** @file Recording stand-ins for the services the core asks of the gump manager, mouse, input line, macros, music, sound and movie player. */
#pragma once

#include "client/core/app.h"
#include "client/core/gump_services.h"
#include "client/core/input_services.h"
#include "client/core/media_services.h"
#include "client/core/mouse_services.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// Counts each call the core makes and keeps the last gump id opened and the last message text.
// OpenGump and ShowMessageGump return null for every call, so callers never get a gump back.
// FocusedControl returns whatever a test stores in focused. The fields are plain and unlocked,
// unlike the mouse fake's.
class FakeGumpManager final : public GumpManagerServices {
public:
    int updates = 0;
    int draws = 0;
    int resetDCs = 0;
    int desktopSaves = 0;
    int desktopQueueSteps = 0;
    int helpRequests = 0;
    int lastOpenedGump = 0;
    std::string lastMessage;
    bool desktopQueueStopped = false;
    CFocusedControl* focused = nullptr;

    void Update() override { ++updates; }
    void DrawAllGumps(int, int, int, int, int) override { ++draws; }
    void ResetDC() override { ++resetDCs; }
    void SaveDesktop() override { ++desktopSaves; }
    void ProcessDesktopQueue() override { ++desktopQueueSteps; }
    // Returns the flag a test sets; with it true the game tick skips the drawing and the desktop
    // queue step.
    bool DesktopQueueStopped() override { return desktopQueueStopped; }
    CGump* OpenGump(CObj*, int gumpId, CGump*, int) override
    {
        lastOpenedGump = gumpId;
        return nullptr;
    }
    CGump* ShowMessageGump(const char* text, CGump*, int, int, int) override
    {
        // A null text is kept as an empty string, since building a std::string from a null pointer
        // is undefined.
        lastMessage = text != nullptr ? text : "";
        return nullptr;
    }
    CFocusedControl* FocusedControl() override { return focused; }
    void SendHelpRequest() override { ++helpRequests; }
};

/** Keeps what it is told as the mouse manager would; the mouse timer thread may call it. */
class FakeMouseManager final : public MouseServices {
public:
    // One count for each button edge, plus the position of the last press or release; moves are
    // kept apart in x_ and y_, so a move leaves lastX and lastY as they were.
    struct Buttons {
        int leftDown = 0, leftUp = 0, rightDown = 0, rightUp = 0;
        int lastX = 0, lastY = 0;
    };

    void Update() override { ++updates_; }
    void EnableSoftwareCursor(int on) override { softwareCursor_ = on; }
    void SetCursor(int kind) override { cursor_ = kind; }
    void OnLButtonDown(int x, int y) override { record(&Buttons::leftDown, x, y); }
    void OnLButtonUp(int x, int y) override { record(&Buttons::leftUp, x, y); }
    void OnRButtonDown(int x, int y) override { record(&Buttons::rightDown, x, y); }
    void OnRButtonUp(int x, int y) override { record(&Buttons::rightUp, x, y); }
    // exchange clears the flag as it reads it, so only one move throws; that move leaves the
    // stored position unchanged.
    void OnMouseMove(int x, int y) override
    {
        if (throwOnNextMove.exchange(false))
            throw std::out_of_range("a window's fault while the pointer moved");
        std::lock_guard<std::mutex> lock(mutex_);
        x_ = x;
        y_ = y;
    }
    // True while the kind set by SetCursor differs from the kind last drawn; both start at 17, so
    // a fresh fake reports no change until SetCursor names another kind.
    bool UpdateCursorShape() override { return cursor_.load() != drawnCursor_.load(); }
    void GetPosition(int& x, int& y) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        x = x_;
        y = y_;
    }
    // Marks the current kind as drawn, which ends UpdateCursorShape's true, and raises the flag
    // that TakeCursorRedraw hands out.
    void DrawCursor(int) override
    {
        drawnCursor_ = cursor_.load();
        redraw_ = true;
    }
    // Reading and clearing in one step reports each draw once, even when two threads ask.
    bool TakeCursorRedraw() override { return redraw_.exchange(false); }

    /** The next move throws, as a fault of a window under the pointer would. */
    std::atomic<bool> throwOnNextMove{false};

    int cursor() const { return cursor_; }
    int softwareCursor() const { return softwareCursor_; }
    int updates() const { return updates_; }
    // A copy taken under the lock, so the counters and the position all come from the same moment.
    Buttons buttons()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return buttons_;
    }

private:
    // A pointer to a Buttons member lets all four button handlers share one locked update;
    // OnRButtonUp(3, 4) adds one to rightUp and sets lastX 3 and lastY 4.
    void record(int Buttons::*counter, int x, int y)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++(buttons_.*counter);
        buttons_.lastX = x;
        buttons_.lastY = y;
    }

    // Guards x_, y_ and buttons_, whose fields change together; single values are atomics instead.
    std::mutex mutex_;
    int x_ = 0;
    int y_ = 0;
    Buttons buttons_;
    std::atomic<int> cursor_{17};
    std::atomic<int> drawnCursor_{17};
    std::atomic<int> softwareCursor_{0};
    std::atomic<int> updates_{0};
    std::atomic<bool> redraw_{false};
};

// A test opens the prompt by setting promptOpen; ReplyToPrompt counts the answer and closes the
// prompt again.
class FakeInputLine final : public InputLineServices {
public:
    std::vector<uint16_t> typed;
    std::vector<uint32_t> keys;
    bool promptOpen = false;
    int promptReplies = 0;

    // Records every virtual key, ignores the second argument and returns false for each key.
    bool OnKeyDown(uint32_t virtualKey, uint32_t) override
    {
        keys.push_back(virtualKey);
        return false;
    }
    void OnChar(uint16_t character) override { typed.push_back(character); }
    void ReplyToPrompt(int, const char*) override
    {
        ++promptReplies;
        promptOpen = false;
    }
    bool PromptOpen() const override { return promptOpen; }
};

class FakeMacros final : public MacroServices {
public:
    std::vector<MacroKey> keys;
    int lastStarted = -1;
    int updates = 0;
    int waitCounter = 0;
    int loads = 0;
    int frees = 0;

    void LoadMacros() override { ++loads; }
    void FreeMacros() override { ++frees; }
    std::span<const MacroKey> MacroKeys() const override { return keys; }
    void StartMacro(int index) override { lastStarted = index; }
    void UpdateMacro() override { ++updates; }
    // Stops at zero: from 2, two calls leave 0 and any further call keeps 0.
    void CountDownMacroWait() override
    {
        if (waitCounter != 0)
            --waitCounter;
    }
};

class FakeMusic final : public MusicServices {
public:
    bool enabled = false;
    int updates = 0;
    int songsAdvanced = 0;

    void Update() override { ++updates; }
    // Any nonzero value turns it on, so Enable(2) sets enabled to true.
    void Enable(int on) override { enabled = on != 0; }
    bool IsEnabled() const override { return enabled; }
    void PlayNextSong() override { ++songsAdvanced; }
    std::vector<int> songs;
    // Keeps every song number in call order and drops the other two arguments.
    void PlaySong(int song, int, int) override { songs.push_back(song); }
};

class FakeSound final : public SoundServices {
public:
    bool enabled = false;
    int updates = 0;

    void Update() override { ++updates; }
    void Enable(int on) override { enabled = on != 0; }
};

class FakeMoviePlayer final : public MoviePlayerServices {
public:
    std::vector<std::string> played;
    // Records only the path; the callback is never called.
    void PlayMovie(const std::string& path, const std::function<int()>&) override { played.push_back(path); }
};

/** Installs every fake for its lifetime and puts the do-nothing services back afterwards. */
class ScopedServiceFakes {
public:
    // The fakes are members, built before this body runs and destroyed after the destructor's
    // body, so no slot points at a fake that is already gone.
    ScopedServiceFakes()
    {
        SetGumpServices(&gumps);
        SetMouseServices(&mouse);
        SetInputLineServices(&input);
        SetMacroServices(&macros);
        SetMusicServices(&music);
        SetSoundServices(&sound);
        SetMoviePlayer(&movie);
        gameTickSlot().install(&tick);
    }
    ~ScopedServiceFakes()
    {
        SetGumpServices(nullptr);
        SetMouseServices(nullptr);
        SetInputLineServices(nullptr);
        SetMacroServices(nullptr);
        SetMusicServices(nullptr);
        SetSoundServices(nullptr);
        SetMoviePlayer(nullptr);
        gameTickSlot().install(nullptr);
    }
    // A copy would hold fakes of its own while the slots point at the original's, and its
    // destructor would empty the slots early.
    ScopedServiceFakes(const ScopedServiceFakes&) = delete;
    ScopedServiceFakes& operator=(const ScopedServiceFakes&) = delete;

    // Public, so tests set and read the fakes' fields directly.
    FakeGumpManager gumps;
    FakeMouseManager mouse;
    FakeInputLine input;
    FakeMacros macros;
    FakeMusic music;
    FakeSound sound;
    FakeMoviePlayer movie;
    /** The tick's world steps do nothing; its frame draws the gumps. */
    GameTickServices tick;
};

} // namespace testsupport
