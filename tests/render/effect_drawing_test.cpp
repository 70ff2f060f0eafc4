/** @file Tests of effect drawing: the frame's rectangle on the effect's point, and the routine chosen by hue, mode and angle. */
#include "client/render/effects.h"

#include "client/data/art_blit.h"
#include "client/data/data_files.h"
#include "client/data/span_routines.h"
#include "client/data/art_image.h"
#include "client/render/draw_grid.h"
#include "client/render/sprite_blits.h"
#include "client/render/startup_tables.h"
#include "tests/support/art_builder.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The defaults these tests mean: draw items take the default screen rectangle.
const testsupport::SuiteDefaults kEffectDrawingTestDefaults("EffectDrawingTest", {"world drawing", "effect maker"});

constexpr uint16_t kGraphic = 0x3000;
constexpr int32_t W = 40;

class EffectDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DrawGrid::scrollX = 0;
        DrawGrid::scrollY = 0;
        testsupport::DataInstall install(dir_.path());
        // A 4 x 3 frame: pixel (x, y) has green x + 4y + 1 and red 1.
        std::vector<uint16_t> bitmap;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) bitmap.push_back(static_cast<uint16_t>(0x0400 | (x + 4 * y + 1) << 5));
        install.indexed(FILE_ART).add(kGraphic + 0x4000, testsupport::buildArtRecordFromBitmap(4, 3, bitmap));
        install.write();
        cache_ = std::make_unique<testsupport::ScopedDataCache>(dir_.path());
        surface_.assign(W * W, 0x001F);
        SetBlitTarget(surface_.data(), W, W, W);
    }
    void TearDown() override
    {
        DestroyMissileGumps();
        SetBlitTarget(nullptr, 0, 0, 0);
        setSpanHueTable(nullptr, 0);
        cache_.reset();
    }

    uint16_t px(int x, int y) const { return surface_[static_cast<size_t>(y * W + x)]; }
    static WorldRect all() { return {0, 0, W, W}; }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedDataCache> cache_;
    std::vector<uint16_t> surface_;
};

TEST_F(EffectDrawingTest, TheFrameStandsOnTheEffectsPointAndIsDrawnByHueAndMode)
{
    MissileEffect effect;
    effect.currentGraphic = kGraphic;
    effect.screenX = 10;
    effect.screenY = 20;
    DrawGrid::scrollX = 5;
    DrawGrid::scrollY = 7;
    const WorldRect r = effect.ScreenRect();
    EXPECT_EQ(r.left, 8 + 5);
    EXPECT_EQ(r.top, 17 + 7);
    EXPECT_EQ(r.right, 12 + 5);
    EXPECT_EQ(r.bottom, 20 + 7);

    // Plain: the frame copied at (8, 17) in play-area pixels.
    const WorldRect clip{5, 7, W + 5, W + 7};
    DrawEffectArt(kGraphic, 0, r, clip, 0, 0);
    EXPECT_EQ(px(8, 17), 0x0400 | 1 << 5);
    EXPECT_EQ(px(11, 19), 0x0400 | 12 << 5);
    EXPECT_EQ(px(12, 19), 0x001F);

    // Hued: each pixel becomes its hue's entry by green.
    std::vector<uint16_t> hues(static_cast<size_t>(10 * kHueEntryWords), 0);
    for (int i = 0; i < 32; ++i) hues[static_cast<size_t>(4 * kHueEntryWords + i)] = static_cast<uint16_t>(0x7000 + i);
    setSpanHueTable(hues.data(), 10);
    DrawEffectArt(kGraphic, 0, r, clip, 5, 0);
    EXPECT_EQ(px(8, 17), 0x7001);
    EXPECT_EQ(px(11, 19), 0x7000 + 12);

    // Turned: the rotated copy of the whole frame at the same corner, in the turned rectangle.
    std::fill(surface_.begin(), surface_.end(), uint16_t{0x001F});
    effect.angle = 128;
    DrawEffectArt(kGraphic, 128, effect.ScreenRect(), clip, 0, 0);
    effect.angle = 0;
    std::vector<uint16_t> turned = surface_;
    std::fill(surface_.begin(), surface_.end(), uint16_t{0x001F});
    BlitRotated(RotatedPixel::Copy, GetArtImage(kGraphic + 0x4000), BlitRect{0, 0, W, W}, 8, 17, 128);
    EXPECT_EQ(turned, surface_);
    EXPECT_NE(px(8, 17), 0x0400 | 1 << 5);

    // A blend mode mixes with what lies below instead of covering it.
    std::fill(surface_.begin(), surface_.end(), uint16_t{0x001F});
    DrawEffectArt(kGraphic, 0, r, clip, 0, 1);
    EXPECT_NE(px(8, 17), 0x0400 | 1 << 5);
    EXPECT_NE(px(8, 17), 0x001F);
    EXPECT_EQ(px(12, 19), 0x001F);

    // A clip that cuts the frame.
    std::fill(surface_.begin(), surface_.end(), uint16_t{0x001F});
    DrawEffectArt(kGraphic, 0, r, WorldRect{5, 7, 10 + 5, W + 7}, 0, 0);
    EXPECT_EQ(px(9, 17), 0x0400 | 2 << 5);
    EXPECT_EQ(px(10, 17), 0x001F);
}

// The server's hue is 32 bits: one past the table, and the largest, draw the frame as it is, flat or turned.
TEST_F(EffectDrawingTest, HuesPastTheTableDrawTheFrameUnhued)
{
    std::vector<uint16_t> hues(static_cast<size_t>(10 * kHueEntryWords), 0x7000);
    setSpanHueTable(hues.data(), 10);
    const WorldRect r{8, 17, 12, 20};
    for (uint8_t angle : {uint8_t{0}, uint8_t{64}}) {
        std::fill(surface_.begin(), surface_.end(), uint16_t{0x001F});
        DrawEffectArt(kGraphic, angle, r, all(), 0, 0);
        const std::vector<uint16_t> plain = surface_;
        for (uint32_t hue : {11u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
            std::fill(surface_.begin(), surface_.end(), uint16_t{0x001F});
            DrawEffectArt(kGraphic, angle, r, all(), hue, 0);
            EXPECT_EQ(surface_, plain) << "hue " << hue << " angle " << int{angle};
        }
    }
}

TEST_F(EffectDrawingTest, ATurnedFrameIsDrawnWholeAndInsideItsRectangle)
{
    // An arrow (24 x 2) and a frame of odd sizes (7 x 5), each pixel of its own colour.
    struct Frame {
        uint16_t graphic;
        int32_t width, height;
    };
    const Frame frames[] = {{0x3001, 24, 2}, {0x3002, 7, 5}};
    cache_.reset();
    testsupport::DataInstall install(dir_.path());
    for (const Frame& f : frames) {
        std::vector<uint16_t> bitmap;
        for (int i = 0; i < f.width * f.height; ++i) bitmap.push_back(static_cast<uint16_t>(0x0400 + i));
        install.indexed(FILE_ART).add(f.graphic + 0x4000,
                                      testsupport::buildArtRecordFromBitmap(static_cast<uint16_t>(f.width),
                                                                            static_cast<uint16_t>(f.height), bitmap));
    }
    install.write();
    cache_ = std::make_unique<testsupport::ScopedDataCache>(dir_.path());
    BuildStartupTables();

    constexpr int32_t S = 64;
    constexpr uint16_t kBackground = 0x001F;
    std::vector<uint16_t> drawn(S * S), whole(S * S);
    for (const Frame& f : frames) {
        const ArtImage* image = GetArtImage(f.graphic + 0x4000);
        ASSERT_NE(image, nullptr);
        MissileEffect effect;
        effect.currentGraphic = f.graphic;
        effect.screenX = 32;
        effect.screenY = 32;
        for (int angle = 1; angle < 256; ++angle) {
            SCOPED_TRACE(std::to_string(f.width) + " x " + std::to_string(f.height) + ", angle " + std::to_string(angle));
            effect.angle = static_cast<uint8_t>(angle);
            const WorldRect r = effect.ScreenRect();
            std::fill(drawn.begin(), drawn.end(), kBackground);
            SetBlitTarget(drawn.data(), S, S, S);
            DrawEffectArt(f.graphic, effect.angle, r, WorldRect{0, 0, S, S}, 0, 0);
            // The whole turned frame: the same turn walked over a box far larger than the frame.
            std::fill(whole.begin(), whole.end(), kBackground);
            SetBlitTarget(whole.data(), S, S, S);
            const int32_t left = 32 - f.width / 2, top = 32 - f.height;
            BlitRotatedSource(RotatedPixel::Copy, image, BlitRect{-20, -20, f.width + 20, f.height + 20}, left - 20,
                              top - 20, effect.angle, BlitRect{0, 0, S, S});
            ASSERT_EQ(drawn, whole);
            for (int32_t y = 0; y < S; ++y) {
                for (int32_t x = 0; x < S; ++x) {
                    if (whole[static_cast<size_t>(y * S + x)] != kBackground) {
                        ASSERT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                            << "pixel " << x << ", " << y << " outside the rectangle";
                    }
                }
            }
            std::vector<bool> seen(static_cast<size_t>(f.width * f.height), false);
            for (uint16_t p : drawn)
                if (p != kBackground) seen[p - 0x0400u] = true;
            if (angle % 64 == 0) {
                EXPECT_EQ(std::count(seen.begin(), seen.end(), true), f.width * f.height) << "a quarter turn shows every pixel";
            }
            // Both ends of the arrow's rows show at every angle.
            EXPECT_TRUE(seen[0] || seen[static_cast<size_t>(f.width)]) << "the tail";
            EXPECT_TRUE(seen[static_cast<size_t>(f.width - 1)] || seen[static_cast<size_t>(2 * f.width - 1)]) << "the head";
        }
    }
}

TEST_F(EffectDrawingTest, AFixedEffectsDrawItemPaintsItsFrameInTheGrid)
{
    EffectRequest r;
    r.type = 2;
    r.graphic = kGraphic;
    r.sourceX = 10;
    r.sourceY = 10;
    r.speed = 10;
    r.duration = 5;
    MissileEffect* e = CreateEffect(r);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->drawItem, nullptr);
    // Put it where the surface can show it.
    e->screenX = 20;
    e->screenY = 30;
    e->drawItem->CalcScreenRect();
    EXPECT_EQ(e->drawItem->rect.left, 18);
    EXPECT_EQ(e->drawItem->rect.bottom, 30);
    e->drawItem->DrawClip(all());
    EXPECT_EQ(px(18, 27), 0x0400 | 1 << 5);
}

} // namespace
