/** @file The whole client against the scripted shard: the start-up screen is on the window before the main loop's first pass. */
#include "tests/e2e/client_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

namespace {

TEST(ClientFirstFrame, TheMainMenuIsPresentedBeforeTheLoopsFirstPass)
{
    e2e::ClientRun client;
    int presentsBeforeLoop = -1;
    std::vector<uint16_t> firstFrame;
    std::vector<uint16_t> laterFrame;
    client.then("first pass", [&] { return client.passes() == 1; }, [&] {
        presentsBeforeLoop = client.window().presentCount();
        firstFrame = client.window().lastFrame();
    });
    client.then("drawn by the loop", [&] { return client.passes() > 5; }, [&] { laterFrame = client.window().lastFrame(); });
    EXPECT_EQ(client.run(20), 0);
    EXPECT_EQ(client.stoppedAt(), "");

    // Shown before the loop waited for its first drawing step, not a blank window.
    EXPECT_EQ(presentsBeforeLoop, 1);
    ASSERT_EQ(firstFrame.size(), laterFrame.size());
    const auto lit = std::count_if(firstFrame.begin(), firstFrame.end(), [](uint16_t p) { return p != 0; });
    EXPECT_GT(lit, static_cast<std::ptrdiff_t>(firstFrame.size() / 2));
    // The same screen the loop goes on drawing, but for the pointer.
    const auto differ = std::inner_product(firstFrame.begin(), firstFrame.end(), laterFrame.begin(), std::ptrdiff_t{0},
                                           std::plus<>(), [](uint16_t a, uint16_t b) { return a != b ? 1 : 0; });
    EXPECT_LT(differ, 2000);
}

} // namespace
