/*
 * Tests the light pass of the renderer on a small world scene. It covers the ambient level taken
 * from the global and personal levels, and monochrome and coloured light boxes written into a
 * plain blit target. It also covers lights that must give nothing, a torch carried by the player,
 * and the fast passes matching their reference passes pixel for pixel. The fixture installs
 * encoded light files, a white target and tile data in SetUp, and TearDown clears each of them and
 * the global lighting switches. The last test checks both row shading routines on every span path
 * the CPU supports against a per-channel formula.
 */
#include "world_scene.h"

#include "client/core/config_store.h"
#include "client/data/span_routines.h"
#include "client/render/light_shade.h"
#include "client/render/lights.h"
#include "client/render/scene_state.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The defaults these tests mean: the world's objects come and go without the game windows.
const testsupport::SuiteDefaults kLightsTestDefaults("LightsTest", {"world gumps"});

using namespace rendertest;

// Graphics that tiles() gives light-source tile entries; the notes give the colour or light each
// test expects of them.
enum LightGraphic : uint16_t {
    G_LAMP = 0x0B10,    // white light
    G_ORANGE = 4012,    // colour 30
    G_GLOW = 3629,      // colour 62
    G_TORCH = 0x0B11,   // carried: tile-data light 1
};

/** Lights 0 (4 x 4 of 20), 1 (2 x 2 of 31), 2 without data, 3 reaching past light.mul. */
class LightsTest : public WorldScene {
protected:
    // The scene is set up before anything else here, so the tile data loaded last extends the
    // scene's own tiles.
    void SetUp() override
    {
        WorldScene::SetUp();
        formats::LightSprite none;
        none.absent = true;
        // Sprite order matters: a lamp's id, stored in its direction, picks the sprite by index,
        // so only ids 0 to 3 exist.
        lights_ = formats::encodeLights({{4, 4, std::vector<int8_t>(16, 20)}, {2, 2, std::vector<int8_t>(4, 31)}, none,
                                          {8, 8, std::vector<int8_t>(4, 5)}});
        // Light 3 says 8 x 8 but holds 4 bytes, at the end of the data.
        thelightthingie::UseFiles(lights_.index.data(), lights_.index.size(), lights_.data.data(), lights_.data.size());
        // 0x7FFF puts every 5-bit channel at 31, so a pixel still at 0x7FFF after a pass shows
        // that light fully cancelled the darkness there.
        target_.assign(static_cast<size_t>(RW * RH), 0x7FFF);
        SetBlitTarget(target_.data(), RW, RW, RH);
        // Global 31 with personal 0 gives ambient 31, and an unlit pixel becomes 31 x (32 - 31) /
        // 32 = 0; tests expect 0 away from lights for this reason.
        Scene().lights.globalLevel = 31;
        Scene().lights.personalLevel = 0;
        DarkNights = 0;
        ColoredLighting = 0;
        const formats::Bytes bytes = tiles().bytes();
        TileData::LoadFrom(bytes.data(), bytes.size());
    }
    // Each shared setting from SetUp is put back, so later suites never draw into this fixture's
    // freed buffers or light files.
    void TearDown() override
    {
        thelightthingie::UseFiles(nullptr, 0, nullptr, 0);
        SetBlitTarget(nullptr, 0, 0, 0);
        Scene().lights.globalLevel = Scene().lights.personalLevel = 0;
        DarkNights = 0;
        ColoredLighting = 0;
        WorldScene::TearDown();
    }
    // The torch also carries quality 2 and light 1; the carried-torch test expects the placed
    // light's id to be that 1.
    formats::TileDataWriter tiles() const
    {
        formats::TileDataWriter t = tileData();
        for (uint16_t g : {G_LAMP, G_ORANGE, G_GLOW}) t.item(g, {.flags = 0x800000, .name = "light"});
        t.item(G_TORCH, {.flags = 0x800000 | 0x400000, .quality = 2, .light = 1, .name = "torch"});
        return t;
    }
    // The id goes into the object's direction, which the light pass reads as the sprite index.
    CObj* lamp(uint16_t graphic, int32_t x, int32_t y, int32_t z, uint8_t id)
    {
        CObj* o = NewStaticObj(graphic);
        o->direction = id;
        o->PlaceAt(x, y, z);
        return o;
    }
    // Row-major with pitch RW, matching the SetBlitTarget call.
    uint16_t px(int32_t x, int32_t y) const { return target_[static_cast<size_t>(y * RW + x)]; }
    void mono() { Lights::DrawLightsMono({0, 0, RW, RH}); }

    formats::LightFiles lights_;
    std::vector<uint16_t> target_;
};

// Read across, the cases expect these results: a personal level at or above the global one gives
// 0, 40 is capped at 31, and dark nights raise 20 to 24 but leave 10 as it is.
TEST_F(LightsTest, TheAmbientLevelFollowsTheLevelsDarkNightsAndAGhost)
{
    const struct {
        int32_t l, p;
        uint8_t darkNights;
        int32_t level;
    } cases[] = {{7, 7, 0, 0}, {20, 0, 1, 24}, {20, 0, 0, 20}, {40, 0, 0, 31}, {10, 0, 1, 10}, {5, 9, 0, 0}};
    for (const auto& c : cases) {
        Scene().lights.globalLevel = c.l;
        Scene().lights.personalLevel = c.p;
        DarkNights = c.darkNights;
        EXPECT_EQ(Lights::AmbientLevel(), c.level) << c.l << " " << c.p;
    }
    // Body 402 is the ghost of the test name: even at global level 31 the ambient level drops to
    // 0.
    player->SetGraphic(402);
    EXPECT_EQ(Lights::AmbientLevel(), 0);
}

TEST_F(LightsTest, AMonochromeLightBrightensItsBoxOfTheDarkenedView)
{
    Scene().lights.globalLevel = 20;
    lamp(G_LAMP, 100, 100, 0, 0); // box: centre (88, 44 + 43), 22 higher: {86, 63, 90, 67}
    mono();
    EXPECT_EQ(px(86, 63), 0x7FFF);       // darkness 20 - 20
    EXPECT_EQ(px(89, 66), 0x7FFF);
    const uint16_t dim = 11 << 10 | 11 << 5 | 11; // 31 x (32 - 20) / 32
    EXPECT_EQ(px(85, 63), dim);
    EXPECT_EQ(px(90, 66), dim);
    // Far from any light, the pixel only takes the ambient darkening.
    EXPECT_EQ(px(0, 0), dim);
    // With no darkness and no light nothing changes.
    target_.assign(target_.size(), 0x1234);
    Scene().lights.globalLevel = 0;
    // Removing the light files as well means neither darkness nor any light can touch the target.
    thelightthingie::UseFiles(nullptr, 0, nullptr, 0);
    mono();
    EXPECT_EQ(px(88, 65), 0x1234);
}

TEST_F(LightsTest, ColouredLightsLowerEachChannelThroughTheirCurve)
{
    lamp(G_ORANGE, 100, 100, 0, 0);
    lamp(G_GLOW, 101, 101, 0, 0); // one cell down: its box 44 rows lower
    Lights::DrawLightsColored({0, 0, RW, RH});
    // Ambient 31; light 20. Colour 30: red less W(20) = 31, green less 15, blue unchanged.
    EXPECT_EQ(px(87, 64), static_cast<uint16_t>(31 << 10 | 15 << 5 | 0));
    // Colour 62: each channel less X(20) = 9: darkness 22 leaves 31 x 10 / 32 = 9.
    EXPECT_EQ(px(87, 64 + 44), static_cast<uint16_t>(9 << 10 | 9 << 5 | 9));
    // With ambient 31 and no light in reach, a white pixel drops to 0.
    EXPECT_EQ(px(0, 0), 0);
}

TEST_F(LightsTest, CoveredHiddenDamagedAndOutOfRangeLightsGiveNoLight)
{
    lamp(G_LAMP, 100, 100, 0, 0);
    addStatic(G_ROOF, 101, 101, 5); // more than 4 above, down-right
    lamp(G_LAMP, 102, 100, 0, 2);   // light without data
    lamp(G_LAMP, 100, 102, 0, 3);   // light reaching past light.mul
    // Clears the marks left by the earlier lamps, so the check below sees only what the id-100
    // lamp marks.
    DrawManager::ResetDirtyState();
    lamp(G_LAMP, 104, 100, 0, 100); // no light: marks nothing
    EXPECT_TRUE(pending().empty());
    mono();
    // Every pixel at 0 means none of the four lamps lit anything under ambient 31.
    for (uint16_t p : target_) EXPECT_EQ(p, 0);
    // A damaged light is reported once for a set of files, and again once the files are set anew.
    auto reports = [&] {
        const std::string log = install_.log();
        int n = 0;
        for (size_t at = log.find("light 3 reaches past light.mul"); at != std::string::npos;
             at = log.find("light 3 reaches past light.mul", at + 1))
            ++n;
        return n;
    };
    // This is the second draw with the same files, so a count of 1 shows the report was not
    // repeated.
    mono();
    EXPECT_EQ(reports(), 1);
    // Setting the same files again starts a new set, so the next draw reports once more.
    thelightthingie::UseFiles(lights_.index.data(), lights_.index.size(), lights_.data.data(), lights_.data.size());
    mono();
    EXPECT_EQ(reports(), 2);
}

TEST_F(LightsTest, ACarriedTorchLightsAroundItsBearerWithItsTileDataLight)
{
    CDynamicObj* torch = addItem(70, G_TORCH, 100, 101, 0);
    ASSERT_NE(torch, nullptr);
    // The torch leaves the world and is worn by the player, so the light is placed from the
    // player's anchor and not the item's cell.
    torch->RemoveFromWorld();
    torch->EquipOn(player, 2);
    Lights::Placement p;
    ASSERT_TRUE(Lights::PlaceLight(*torch, false, p));
    EXPECT_EQ(p.standsAt, player);
    EXPECT_EQ(p.id, 1);
    // The player's anchor (89, 64): a 2 x 2 box from (88, 41).
    EXPECT_EQ(p.box.left, 88);
    EXPECT_EQ(p.box.top, 41);
    DrawManager::ResetDirtyState();
    // Invalidating the bearer must mark exactly the torch's box as one dirty rectangle.
    Lights::InvalidateMobileLights(*player);
    ASSERT_EQ(pending().size(), 1u);
    EXPECT_EQ(rendertest::pixelsOf(pending()[0]), rendertest::pixelsOf({88, 41, 90, 43}));
    mono();
    // Inside the box, light 31 cancels ambient 31; one pixel to the left stays dark.
    EXPECT_EQ(px(88, 41), 0x7FFF);
    EXPECT_EQ(px(87, 41), 0);
}

TEST_F(LightsTest, BothPassesMatchTheirPlainReferencePixelForPixelOnRandomScenes)
{
    // A light of every colour code, sprites with values below 0 and above 31, every pixel value
    // (bit 15 too), rectangles of every shape; some with no light in reach, some with no darkness.
    formats::TileDataWriter t = tiles();
    // Every listed graphic gets the light-source entry, so any of them may be picked at random
    // below.
    const uint16_t graphics[] = {G_LAMP, 2555, 3553, 3629, 3633, 3676, 3948, 4017, 5703, 7885};
    for (uint16_t g : graphics) t.item(g, {.flags = 0x800000, .name = "light"});
    const formats::Bytes bytes = t.bytes();
    TileData::LoadFrom(bytes.data(), bytes.size());
    // A fixed seed makes a failing scene reproducible by its number.
    std::mt19937 random(39);
    auto below = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
    std::vector<formats::LightSprite> sprites;
    for (int32_t i = 0; i < 4; ++i) {
        // Sizes run from 1 to 80 and values from -16 to 43, so sprites reach outside the 0 to 31
        // range on both sides.
        formats::LightSprite sprite{static_cast<uint16_t>(1 + below(80)), static_cast<uint16_t>(1 + below(80)), {}, false};
        for (int32_t v = 0; v < sprite.width * sprite.height; ++v) sprite.values.push_back(static_cast<int8_t>(below(60) - 16));
        sprites.push_back(sprite);
    }
    const formats::LightFiles files = formats::encodeLights(sprites);
    thelightthingie::UseFiles(files.index.data(), files.index.size(), files.data.data(), files.data.size());
    std::vector<uint16_t> pixels(target_.size());
    // Lamps are never removed, so later scenes hold the lights of all earlier ones.
    for (int32_t scene = 0; scene < 40; ++scene) {
        for (int32_t n = below(4); n > 0; --n)
            lamp(graphics[below(std::size(graphics))], 95 + below(11), 95 + below(11), below(16), static_cast<uint8_t>(below(4)));
        // Levels up to 35 exercise the cap at 31.
        Scene().lights.globalLevel = below(36);
        Scene().lights.personalLevel = below(8);
        for (uint16_t& p : pixels) p = static_cast<uint16_t>(random());
        const int32_t left = below(RW), top = below(RH);
        // Every fourth scene uses the whole view; the others use a random rectangle at least one
        // pixel wide and high that ends inside the target.
        const BlitRect rect = scene % 4 == 0 ? BlitRect{0, 0, RW, RH}
                                             : BlitRect{left, top, left + 1 + below(RW - left), top + 1 + below(RH - top)};
        for (const bool coloured : {false, true}) {
            // Both passes start from the same random pixels, so any difference comes from the pass
            // alone.
            target_ = pixels;
            coloured ? Lights::DrawLightsColoredReference(rect) : Lights::DrawLightsMonoReference(rect);
            const std::vector<uint16_t> expected = target_;
            target_ = pixels;
            coloured ? Lights::DrawLightsColored(rect) : Lights::DrawLightsMono(rect);
            ASSERT_TRUE(target_ == expected) << "scene " << scene << (coloured ? ", coloured" : ", monochrome") << ", level "
                                             << Lights::AmbientLevel();
        }
    }
    thelightthingie::UseFiles(nullptr, 0, nullptr, 0);
}

TEST(ShadeRows, EveryPathShadesEachChannelOfEveryPixelOfTheRowAndNothingBeside)
{
    // Rows of 0 to 70 pixels at odd offsets inside guard pixels, by one level and by three
    // planes, on each path the CPU has: channel c becomes c x (32 - level) / 32, bit 15 cleared.
    std::mt19937 random(3939);
    // Guard pixels on both sides catch any write outside the row.
    constexpr size_t kGuard = 21;
    constexpr uint16_t kGuardPixel = 0xA5A5;
    for (int32_t trial = 0; trial < 300; ++trial) {
        const auto count = static_cast<int32_t>(random() % 71);
        const size_t offset = random() % 9;
        std::vector<uint16_t> pixels(static_cast<size_t>(count));
        std::vector<uint8_t> planes(static_cast<size_t>(count) * 3 + 16);
        for (uint16_t& p : pixels) p = static_cast<uint16_t>(random());
        for (uint8_t& l : planes) l = static_cast<uint8_t>(random() % 32);
        const auto level = static_cast<int32_t>(random() % 32);
        // The planes lie back to back: red from 0, green from count, blue from 2 x count.
        const uint8_t* red = planes.data();
        const uint8_t* green = red + count;
        const uint8_t* blue = green + count;
        // For example, channel 31 at level 20 gives 31 x 12 / 32 = 11.
        auto shaded = [](uint32_t c, uint32_t l) { return c * (32 - l) / 32; };
        std::vector<uint16_t> byLevel;
        std::vector<uint16_t> byLevels;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            // Only the three 5-bit channels are rebuilt, so bit 15 is expected cleared.
            byLevel.push_back(static_cast<uint16_t>(shaded(p >> 10 & 31, static_cast<uint32_t>(level)) << 10 |
                                                    shaded(p >> 5 & 31, static_cast<uint32_t>(level)) << 5 |
                                                    shaded(p & 31, static_cast<uint32_t>(level))));
            byLevels.push_back(static_cast<uint16_t>(shaded(p >> 10 & 31, red[i]) << 10 | shaded(p >> 5 & 31, green[i]) << 5 |
                                                     shaded(p & 31, blue[i])));
        }
        for (SpanPath path : {SpanPath::Scalar, SpanPath::Ssse3, SpanPath::Avx2}) {
            // A path the CPU cannot run is skipped.
            if (!setSpanPath(path)) continue;
            for (bool one : {true, false}) {
                std::vector<uint16_t> buffer(kGuard + offset + pixels.size() + kGuard, kGuardPixel);
                std::copy(pixels.begin(), pixels.end(), buffer.begin() + static_cast<ptrdiff_t>(kGuard + offset));
                uint16_t* row = buffer.data() + kGuard + offset;
                if (one)
                    ShadeRowByLevel(row, level, count);
                else
                    ShadeRowByLevels(row, red, green, blue, count);
                std::vector<uint16_t> wanted(buffer.size(), kGuardPixel);
                const std::vector<uint16_t>& expected = one ? byLevel : byLevels;
                std::copy(expected.begin(), expected.end(), wanted.begin() + static_cast<ptrdiff_t>(kGuard + offset));
                ASSERT_EQ(buffer, wanted) << "trial " << trial << " path " << static_cast<int>(path) << (one ? " one level" : " planes");
            }
        }
    }
    // Puts the span path back, so other tests do not run on the last path set here.
    resetSpanState();
}

} // namespace
