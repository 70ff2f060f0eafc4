/** @file Tests of the main loop: the pace of the game tick, and the loop on a null window. */
#include "client/core/main_loop.h"

#include "client/core/app.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/main_window.h"
#include "platform/clock/clock.h"
#include "platform/platform.h"
#include "platform/window/null_window.h"
#include "platform/window/virtual_keys.h"
#include "tests/support/core_service_fakes.h"
#include "tests/core/service_fakes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct PaceCase {
    const char* name;
    uint32_t base;
    uint32_t now;
    bool frameSkipping;
    std::vector<int> ticks; // the skip-draw argument of each tick, in order
    uint32_t baseAfter;
};

TEST(MainLoopPace, RunsTheTicksTheElapsedTimeAsksFor)
{
    const PaceCase cases[] = {
        {"below one interval", 1000, 1049, true, {}, 1000},
        {"one interval", 1000, 1050, true, {0}, 1050},
        {"99 ms: one tick, base + 50", 1000, 1099, true, {0}, 1050},
        {"149 ms with frame skipping", 1000, 1149, true, {1, 0}, 1149},
        {"149 ms without frame skipping", 1000, 1149, false, {0}, 1149},
        {"99 ms across the wrap", 0xFFFFFFF0u, 0xFFFFFFF0u + 99u, true, {0}, 0xFFFFFFF0u + 50u},
        {"149 ms across the wrap", 0xFFFFFFF0u, 0xFFFFFFF0u + 149u, true, {1, 0}, 0xFFFFFFF0u + 149u},
        {"now just before base: a wrapped-around backlog", 1000, 999, true, {1, 0}, 999},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t base = c.base;
        std::vector<int> ticks;
        PaceGameTick(c.now, base, 50, c.frameSkipping, [&ticks](int skipDraw) { ticks.push_back(skipDraw); });
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(base, c.baseAfter);
    }
}

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetConfigStore();
        ASSERT_TRUE(CreateMainWindow(window_));
    }
    void TearDown() override { ReleaseMainWindow(); }

    testsupport::ScopedServiceFakes fakes_;
    platform::ScopedPlatform platform_;
    platform::NullWindow window_;
};

TEST_F(MainLoopTest, TicksEvery50MsUntilTheWindowClosesThenSavesAndReturnsZero)
{
    std::vector<uint32_t> tickTimes;
    testsupport::LoopPasses hooks;
    hooks.gameTick = [&](int) {
        tickTimes.push_back(platform_.clock().tickCount());
        if (tickTimes.size() == 4)
            window_.postMessage(platform::WindowMessage::of(platform::WindowMessage::Kind::Close));
    };
    const uint32_t start = platform_.clock().tickCount();

    EXPECT_EQ(RunMainLoop(window_, platform_.clock(), hooks), 0);

    ASSERT_EQ(tickTimes.size(), 4u);
    for (size_t i = 0; i < tickTimes.size(); ++i)
        EXPECT_EQ(tickTimes[i] - start, 50u * (i + 1)) << "tick " << i;
    EXPECT_EQ(fakes_.gumps.desktopSaves, 1);
    EXPECT_FALSE(window_.isOpen());
}

TEST_F(MainLoopTest, AcceleratorKeysSendTheirCommandAndStillReachTheWindowAsKeys)
{
    testsupport::TempDir dir;
    SetConfigFolder(dir.path().string()); // the switch is saved to kz.cfg there
    testsupport::FakeSharedFunctions shared; // the switch's system line
    const uint8_t musicBefore = Music;
    platform::WindowMessage key = platform::WindowMessage::of(platform::WindowMessage::Kind::KeyDown);
    key.key = 'M';
    key.ctrl = true;
    key.shift = true;
    window_.postMessage(key);
    window_.postMessage(platform::WindowMessage::of(platform::WindowMessage::Kind::Close));
    testsupport::LoopPasses hooks;
    hooks.gameTick = [](int) {};

    EXPECT_EQ(RunMainLoop(window_, platform_.clock(), hooks), 0);

    EXPECT_NE(Music, musicBefore);
    EXPECT_EQ(MenuItemChecked(IDM_MUSIC), Music != 0);
    EXPECT_NE(dir.read("kz.cfg").find(Music != 0 ? "Music=on" : "Music=off"), std::string::npos);
    SetConfigFolder("");
}

TEST_F(MainLoopTest, ServicesTheLinkAfterEachMessageAndOncePerQuietPass)
{
    platform::WindowMessage move = platform::WindowMessage::of(platform::WindowMessage::Kind::MouseMove);
    for (int i = 0; i < 3; ++i)
        window_.postMessage(move);
    std::map<uint32_t, int> callsAt; // tick count -> calls in that millisecond
    testsupport::LoopPasses hooks;
    const uint32_t start = platform_.clock().tickCount();
    hooks.afterMessage = [&] { ++callsAt[platform_.clock().tickCount() - start]; };
    hooks.gameTick = [&](int) { window_.postMessage(platform::WindowMessage::of(platform::WindowMessage::Kind::Close)); };

    EXPECT_EQ(RunMainLoop(window_, platform_.clock(), hooks), 0);

    // Three messages in the first pass, then one call in every quiet pass (each sleeps 1 ms)
    // until the first tick at 50 ms.
    EXPECT_GE(callsAt[0], 3);
    for (uint32_t t = 1; t < 50; ++t)
        EXPECT_EQ(callsAt[t], 1) << "at " << t << " ms";
}

TEST(MainLoopPace, AQuietPassWaitsUntilTheNextTickOrThePollLimit)
{
    struct Case {
        const char* name;
        uint32_t now, base, limit, wait;
    };
    const Case cases[] = {
        {"just after a tick", 1000, 1000, UINT32_MAX, 50},
        {"halfway", 1025, 1000, UINT32_MAX, 25},
        {"due", 1050, 1000, UINT32_MAX, 0},
        {"overdue", 1200, 1000, UINT32_MAX, 0},
        {"the poll limit is nearer", 1000, 1000, 1, 1},
        {"across the wrap", 5, 0xFFFFFFF0u, UINT32_MAX, 29},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuietWait(c.now, c.base, 50, c.limit), c.wait) << c.name;
}

TEST_F(MainLoopTest, WithItsSocketsToldAQuietLoopWakesOnlyForTheTicksAndThePollLimit)
{
    const uint32_t start = platform_.clock().tickCount();
    std::vector<uint32_t> passes; // when each quiet pass serviced the link
    std::vector<uint32_t> tickTimes;
    uint32_t limit = UINT32_MAX;
    testsupport::LoopPasses hooks;
    hooks.afterMessage = [&] { passes.push_back(platform_.clock().tickCount() - start); };
    hooks.waitSockets = [&](platform::SocketWaitList&) { return limit; };
    hooks.gameTick = [&](int) {
        tickTimes.push_back(platform_.clock().tickCount() - start);
        if (tickTimes.size() == 2)
            limit = 20; // from the second tick on, the polls ask for a pass every 20 ms
        if (tickTimes.size() == 3)
            window_.postMessage(platform::WindowMessage::of(platform::WindowMessage::Kind::Close));
    };

    EXPECT_EQ(RunMainLoop(window_, platform_.clock(), hooks), 0);

    EXPECT_EQ(tickTimes, (std::vector<uint32_t>{50, 100, 150}));
    // The window's Create message and the quiet pass at the start; at each tick the pass that runs
    // it and the one after it, which looks for messages before waiting again; from the second
    // tick on, the 20 ms limit adds passes between the ticks. Never a pass per millisecond.
    std::vector<uint32_t> quiet;
    for (uint32_t t : passes)
        if (t < 150)
            quiet.push_back(t);
    EXPECT_EQ(quiet, (std::vector<uint32_t>{0, 0, 50, 50, 100, 100, 120, 140}));
}

} // namespace
