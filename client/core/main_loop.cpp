/** @file The main loop: window messages, connection polls and the paced game tick. */
#include "client/core/main_loop.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/gump_services.h"
#include "client/core/main_window.h"
#include "client/core/media_services.h"
#include "client/core/mouse_services.h"

#include <algorithm>

uint8_t ShuttingDown = 0;

PaceResult PaceGameTick(uint32_t now, uint32_t& tickBase, uint32_t interval, bool frameSkipping,
                        const std::function<void(int skipDraw)>& gameTick)
{
    PaceResult result;
    const uint32_t elapsed = now - tickBase;
    if (elapsed < interval)
        return result;
    if (elapsed / 2 < interval) { // below two intervals, without overflowing 2 x interval
        gameTick(0);
        result.drawTicks = 1;
        tickBase += interval;
        return result;
    }
    if (frameSkipping) {
        gameTick(1);
        result.skipTicks = 1;
    }
    gameTick(0);
    result.drawTicks = 1;
    tickBase = now;
    return result;
}

uint32_t QuietWait(uint32_t now, uint32_t tickBase, uint32_t interval, uint32_t pollLimit)
{
    const uint32_t elapsed = now - tickBase;
    const uint32_t untilTick = elapsed < interval ? interval - elapsed : 0;
    return std::min(untilTick, pollLimit);
}

void MainLoopServices::GameTick(int skipDraw)
{
    ::GameTick(skipDraw);
}

int RunMainLoop(platform::Window& window, platform::Clock& clock, MainLoopServices& services)
{
    using Kind = platform::WindowMessage::Kind;
    const std::function<void(int)> tick = [&services](int skipDraw) { services.GameTick(skipDraw); };
    uint32_t tickBase = clock.tickCount();
    platform::SocketWaitList sockets;
    for (;;) {
        bool busy = false;
        platform::WindowMessage message;
        while (window.pollMessage(message)) {
            if (message.kind == Kind::Quit)
                return static_cast<int>(message.command);
            busy = true;
            const uint32_t command = TranslateAccelerator(message);
            if (command != 0) {
                platform::WindowMessage commandMessage = platform::WindowMessage::of(Kind::Command);
                commandMessage.command = command;
                MainWndProc(commandMessage);
            }
            MainWndProc(message);
            soundManager().Update();
            services.AfterMessage();
        }
        if (!busy)
            services.AfterMessage();
        services.PollConnections();
        services.PollMessageSocket();
        soundManager().Update();
        const PaceResult ran = PaceGameTick(clock.tickCount(), tickBase, TickInterval, FrameSkipping != 0, tick);
        // While the mouse timer rests, each pass looks for a cursor change itself (a change wakes the timer).
        RestingMouseTimerPass();
        if (ran.drawTicks == 0 && mouseManager().TakeCursorRedraw()) {
            // The mouse timer moved the cursor; only this thread may present. The back buffer holds
            // the world alone between frames, so the gumps are drawn over it again.
            gumpManager().DrawAllGumps(0, 0, ScreenWidth, ScreenHeight, 1);
            busy = true;
        }
        if (busy || ran.drawTicks != 0)
            continue;
        sockets.clear();
        const uint32_t pollLimit = services.WaitSockets(sockets);
        const uint32_t wait = QuietWait(clock.tickCount(), tickBase, TickInterval, pollLimit);
        if (wait == 0)
            continue;
        if (clock.isReal())
            window.waitMessage(wait, sockets);
        else
            clock.sleep(wait);
    }
}
