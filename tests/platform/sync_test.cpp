/** @file Tests of the periodic timer thread. */
#include "platform/sync/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

using namespace std::chrono_literals;

TEST(PeriodicTimer, CallsUntilStoppedAndNotAfter)
{
    std::atomic<int> calls{0};
    std::promise<void> firstCall;
    // The exchange keeps set_value to a single call, since a second set_value on a std::promise
    // throws std::future_error.
    std::atomic<bool> signalled{false};
    platform::PeriodicTimer timer(1, [&] {
        if (calls.fetch_add(1) == 0 && !signalled.exchange(true))
            firstCall.set_value();
    });
    EXPECT_FALSE(timer.isRunning());
    timer.start();
    timer.start(); // a second start while running changes nothing
    EXPECT_TRUE(timer.isRunning());
    // Waiting on the future for up to 20 s, not sleeping a fixed time, lets a slow machine pass;
    // ASSERT ends the test at once if no call ever comes.
    ASSERT_EQ(firstCall.get_future().wait_for(20s), std::future_status::ready);
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    const int afterStop = calls.load();
    // Had the thread outlived stop(), this sleep would give it room to add calls and change the
    // count read just before.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(calls.load(), afterStop); // stop() returned only after the thread ended
    timer.stop();                       // stopping twice is harmless
}

TEST(PeriodicTimer, ACallThatThrowsEndsThatCallOnlyAndTheNextOnesCome)
{
    std::atomic<int> calls{0};
    platform::PeriodicTimer timer(1, [&] {
        // Only call 0 throws; reaching three calls below shows the timer thread lived past the
        // exception.
        if (calls.fetch_add(1) == 0)
            throw std::out_of_range("a callback's own fault");
    });
    timer.start();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Polls every millisecond until three calls or the 20 s deadline; the check after stop()
    // decides the result.
    while (calls.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    timer.stop();
    EXPECT_GE(calls.load(), 3);
}

TEST(PeriodicTimer, ACallThatThrowsIsSaidOnStandardErrorOncePerRun)
{
    std::atomic<int> calls{0};
    platform::PeriodicTimer timer(1, [&] {
        calls.fetch_add(1);
        throw std::out_of_range("a callback's own fault");
    });
    // Capture starts before start() so the report of the very first throwing call is caught too.
    testing::internal::CaptureStderr();
    timer.start();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (calls.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    timer.stop();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_GE(calls.load(), 3);
    const size_t first = said.find("a callback's own fault");
    ASSERT_NE(first, std::string::npos) << "the fault is seen";
    // Searching again from first + 1 finds a second copy of the message, as three throwing calls
    // printing one report each would leave.
    EXPECT_EQ(said.find("a callback's own fault", first + 1), std::string::npos) << "once, not every period:\n" << said;
}

TEST(PeriodicTimer, RestartsAfterStop)
{
    std::atomic<int> calls{0};
    platform::PeriodicTimer timer(1, [&] { calls.fetch_add(1); });
    for (int round = 0; round < 3; ++round) {
        // Read afresh each round, so every round needs a call of its own after its own start().
        const int before = calls.load();
        timer.start();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (calls.load() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        timer.stop();
        EXPECT_GT(calls.load(), before) << "round " << round;
    }
}

TEST(PeriodicTimer, StopFromItsOwnCallbackEndsTheThread)
{
    std::atomic<int> calls{0};
    std::promise<void> stopped;
    // Set only after construction; the lambda captures it by reference and reads it when first
    // called, after start().
    platform::PeriodicTimer* self = nullptr;
    platform::PeriodicTimer timer(1, [&] {
        if (calls.fetch_add(1) == 0) {
            // This stop() runs on the timer thread itself; the later stop() from the test thread
            // is the one that joins it.
            self->stop(); // must not deadlock joining itself
            stopped.set_value();
        }
    });
    self = &timer;
    timer.start();
    ASSERT_EQ(stopped.get_future().wait_for(20s), std::future_status::ready);
    timer.stop(); // joins the finished thread
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(timer.isRunning());
}

TEST(PeriodicTimer, ARestingTimerMakesNoCallsUntilResumedAndStopsWhileResting)
{
    std::atomic<int> calls{0};
    platform::PeriodicTimer* self = nullptr;
    // The callback rests the timer on its third call, as a timer with nothing left to do would.
    platform::PeriodicTimer timer(1, [&] {
        // fetch_add returns the old count, so adding 1 gives this call's number: the pause comes
        // on call 3.
        if (calls.fetch_add(1) + 1 == 3)
            self->pause();
    });
    self = &timer;
    auto waitForCalls = [&](int n) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (calls.load() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return calls.load() >= n;
    };
    // resume() before start() on a timer that is not resting must neither start nor pause it.
    timer.resume(); // not resting: changes nothing
    timer.start();
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_TRUE(timer.isPaused());
    std::this_thread::sleep_for(30ms);
    // With a period of 1, a pause that let calls through would add calls during the 30 ms sleep.
    EXPECT_EQ(calls.load(), 3); // thirty periods went by without a call
    timer.resume();
    EXPECT_FALSE(timer.isPaused());
    ASSERT_TRUE(waitForCalls(5));
    timer.pause();
    const auto stopping = std::chrono::steady_clock::now();
    timer.stop(); // a resting thread ends at once
    // 5 s is far beyond any wait a resting thread should need to see the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    EXPECT_FALSE(timer.isRunning());
    timer.start(); // a new start runs again, not resting
    EXPECT_FALSE(timer.isPaused());
    // Taken after start(), so the wait below needs at least one call from the new run.
    const int restarted = calls.load();
    ASSERT_TRUE(waitForCalls(restarted + 1));
    timer.stop();
}
