/** @file The main loop: window messages, connection polls and the paced game tick. */
#pragma once

#include "platform/clock/clock.h"
#include "platform/net/socket_wait.h"
#include "platform/window/window.h"

#include <cstdint>
#include <functional>

/**
 * Set by the last entry of the exit list: from then on the data cache and the music player do
 * nothing, since the managers they lean on may already be gone.
 */
extern uint8_t ShuttingDown;

/** What one pace decision ran. */
struct PaceResult {
    int skipTicks = 0; // ticks that did not draw
    int drawTicks = 0; // ticks that drew
};

/**
 * Runs the game tick as far as the time since tickBase asks: nothing below one interval; one
 * drawing tick and tickBase += interval below two; from two intervals on, a tick that does not
 * draw first (only with frame skipping), one that draws, and tickBase := now (the backlog is
 * dropped). Elapsed time is an unsigned 32-bit difference, so pacing carries on across the
 * wrap of the tick count. gameTick gets 1 for a tick that does not draw, 0 for one that does.
 */
PaceResult PaceGameTick(uint32_t now, uint32_t& tickBase, uint32_t interval, bool frameSkipping,
                        const std::function<void(int skipDraw)>& gameTick);

/**
 * What each pass of the loop serves besides the window: the client's wiring gives the network's
 * and the translation link's; the defaults do nothing and tick the game.
 */
class MainLoopServices {
public:
    virtual ~MainLoopServices() = default;
    /**
     * After every window message, and once in a pass that handled none (the translation link:
     * its non-blocking connect and its replies must move on while the window is quiet).
     */
    virtual void AfterMessage() {}
    /** Every open server connection, in list order. */
    virtual void PollConnections() {}
    /** The message socket. */
    virtual void PollMessageSocket() {}
    /** The game tick (GameTick). */
    virtual void GameTick(int skipDraw);
    /**
     * Adds the sockets of the three polls above to a quiet pass's wait (their readiness ends it)
     * and returns the longest the polls may go without a pass, in ms. By default nothing tells
     * when they have work, so a quiet pass waits 1 ms and they are polled about every millisecond.
     */
    virtual uint32_t WaitSockets(platform::SocketWaitList& /*sockets*/) { return 1; }
};

/**
 * How long a quiet pass may wait: until the next game tick is due (now - tickBase against the
 * interval, as PaceGameTick counts it), and no longer than pollLimit.
 */
uint32_t QuietWait(uint32_t now, uint32_t tickBase, uint32_t interval, uint32_t pollLimit);

/**
 * Runs until the window procedure posts the quit message; returns its code. A pass that found
 * nothing to do waits (QuietWait) until the next tick is due, a window message or a wake-up
 * arrives (the mouse timer wakes the window when the cursor must be drawn again) or a socket
 * of services.WaitSockets is ready. On a clock that is not real the wait is a sleep of the clock.
 * Key messages go through the accelerator table first and are then handled as keys as well.
 */
int RunMainLoop(platform::Window& window, platform::Clock& clock, MainLoopServices& services);
