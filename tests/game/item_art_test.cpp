/** @file Tests of item art drawn into window bitmaps: the hue rules, the display's pixel format and the clipping. */
#include "client/gumps/game/item_art.h"

#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "tests/support/gump_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::GumpHarness;
using testsupport::TestImage;

constexpr uint16_t kGem = 0x0F10;
constexpr uint16_t kGrey = 0x0C63; // red, green and blue of 3: hued, it takes entry 3 of the ramp

class ItemArt : public ::testing::Test {
protected:
    ItemArt()
    {
        h.addStaticArt(kGem, TestImage::solid(6, 4, kGrey));
        h.start();
        // Entry j of hue index i is 0x4000 + 32 i + j: every ramp and entry can be told apart.
        hues.assign(static_cast<size_t>(kHueEntryWords) * 8, 0);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 32; ++j)
                hues[static_cast<size_t>(i * kHueEntryWords + j)] = static_cast<uint16_t>(0x4000 + 32 * i + j);
        setSpanHueTable(hues.data(), 8);
    }
    ~ItemArt() override
    {
        setSpanHueTable(nullptr, 0);
        use565 = 0;
    }
    GumpHarness h;
    std::vector<uint16_t> hues;
};

TEST_F(ItemArt, HueRulesAndThePixelFormat)
{
    struct Case {
        const char* what;
        uint16_t hue;
        uint8_t use565;
        uint16_t expected;
    };
    const Case cases[] = {
        {"hue 0 draws the art unchanged", 0, 0, kGrey},
        {"hue h draws ramp h - 1", 5, 0, static_cast<uint16_t>(0x4000 + 32 * 4 + 3)},
        {"hues above 60000 draw ramp 1", 60001, 0, static_cast<uint16_t>(0x4000 + 32 * 1 + 3)},
        {"hue 1 draws ramp 0", 1, 0, static_cast<uint16_t>(0x4000 + 3)},
        {"a 5-6-5 display gets converted pixels", 0, 1, Convert555To565(kGrey)},
        {"hued and converted", 5, 1, Convert555To565(static_cast<uint16_t>(0x4000 + 32 * 4 + 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use565 = c.use565;
        GumpBitmap b(20, 10);
        int w = 0, hgt = 0;
        DrawItemArtAt(b, kGem, c.hue, 3, 2, &w, &hgt);
        EXPECT_EQ(w, 6);
        EXPECT_EQ(hgt, 4);
        EXPECT_EQ(b.pixel(3, 2), c.expected);
        EXPECT_EQ(b.pixel(8, 5), c.expected);
        EXPECT_EQ(b.pixel(2, 2), 0);
        EXPECT_EQ(b.pixel(9, 2), 0);
    }
}

TEST_F(ItemArt, ArtPastTheBitmapIsClipped)
{
    GumpBitmap b(8, 4);
    DrawItemArtAt(b, kGem, 0, 5, -2);
    EXPECT_EQ(b.pixel(5, 0), kGrey);
    EXPECT_EQ(b.pixel(7, 1), kGrey);
    EXPECT_EQ(b.pixel(7, 2), 0);
    DrawItemArtAt(b, kGem, 0, -10, -10); // wholly outside: nothing, and no write out of bounds
    EXPECT_EQ(b.pixel(0, 0), 0);
}

} // namespace
