/** @file Tests of backing memory ahead of its first writes. */
#include "platform/memory/prefault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Prefault, BackingPagesKeepsWhatTheyHoldAndAssigningFillsEveryValue)
{
    // Pages already written, ranges that start and end inside a page, and an empty range.
    std::vector<uint16_t> pixels(300000);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>(i * 31);
    platform::prefaultForWriting(pixels.data() + 3, pixels.size() * 2 - 7);
    platform::prefaultForWriting(pixels.data(), 0);
    platform::prefaultForWriting(nullptr, 4096);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], static_cast<uint16_t>(i * 31)) << i;

    platform::assignPrefaulted(pixels, 640 * 480, uint16_t{0x7FFF});
    ASSERT_EQ(pixels.size(), 640u * 480u);
    for (const uint16_t p : pixels)
        ASSERT_EQ(p, 0x7FFF);
    platform::assignPrefaulted(pixels, 0, uint16_t{1});
    EXPECT_TRUE(pixels.empty());
}
