#include "render_fixture.h"

#include "client/core/config_store.h"
#include "client/data/art_image.h"
#include "client/data/map_manager.h"
#include "client/render/anim_frames.h"
#include "client/render/animated_list.h"
#include "client/render/draw_grid.h"
#include "client/render/lights.h"
#include "client/render/scene_state.h"
#include "client/render/see_through_circle.h"
#include "client/render/startup_tables.h"
#include "client/render/textured_triangles.h"
#include "client/render/world_drawing.h"
#include "client/world/body_kind.h"
#include "client/world/map_view.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/walk.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/movie_fixtures.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"
#include "tests/world/world_fixture.h"
#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_art_files.h"
#include "tools/sample_install/write_data_files.h"
#include "tools/sample_install/write_mobile_art.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

namespace {

// The defaults these tests mean: no placement preview shows; the world's objects come and go without the game
// windows.
const testsupport::SuiteDefaults kSampleSceneTestDefaults("SampleSceneTest", {"placement preview", "world gumps"});

/** The test's starting folder: pictures of mismatched frames go there unless KZ_TEST_BINARY_DIR names another. */
const std::filesystem::path g_startFolder = std::filesystem::current_path();

std::string picture(const std::string& name)
{
    const char* dir = std::getenv("KZ_TEST_BINARY_DIR");
    return ((dir != nullptr ? std::filesystem::path(dir) : g_startFolder) / name).string();
}

/**
 * The sample install's world around (28, 31): land (sloped on the hills), trees,
 * rocks and the lamp post (lit at dusk), the player in shirt, pants and hair with two more walkers,
 * drawn into a 320 x 240 ring through the real grid and flush.
 */
class SampleSceneTest : public rendertest::RingTest {
protected:
    static constexpr int32_t SW = 320;
    static constexpr int32_t SH = 240;

    void SetUp() override
    {
        RingTest::SetUp();
        useRing(SW, SH);
        GraphicManager::SetPlaySize(640, 480);
        BuildStartupTables();
        GraphicManager::BuildGreyTable();
        const sampleinstall::Layout layout(root_.path());
        std::string error;
        ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
        ASSERT_TRUE(sampleinstall::writeDataFiles(layout, error)) << error;
        std::ifstream tiles(layout.install / "tiledata.mul", std::ios::binary);
        install_.write("tiledata.mul", std::vector<unsigned char>(std::istreambuf_iterator<char>(tiles), {}));
        cache_.emplace(layout.install);
        lights_ = sampleinstall::drawLights();
        thelightthingie::UseFiles(lights_.index.data(), lights_.index.size(), lights_.data.data(), lights_.data.size());
        ClearArtImageCache();
        ClearAnimRecordCache();
        ClearLandTextureCache();

        SetWorldDrawServices(&renderWorldServices());
        WorldView::Reset();
        InitBodyKindTable();
        CObjectManager::startup();
        MapManager::SetMap(0);
        DrawMapThingie::Clear();
        DrawMapThingie::BuildVisibleOrder();
        MapView::ResetBlockWindow();
        MapView::SetCenter(28, 31, 0);
        WorldView::FollowCell(28, 31, 0, 0);

        player = CObjectManager::CreatePlayer(1, 400);
        player->direction = 4;
        player->PlaceAt(28, 31, MapManager::GetLandZ(28, 31));
        uint32_t serial = 100;
        for (uint16_t g : {sampleinstall::kSampleShirt, sampleinstall::kSamplePants, sampleinstall::kSampleHair}) {
            ObjectRecord r;
            r.serial = serial++ | kItemSerialBit;
            r.graphic = g;
            r.amount = 1;
            r.x = 28;
            r.y = 32;
            CDynamicObj* item = CObjectManager::HandleMove(r);
            item->RemoveFromWorld();
            item->EquipOn(player, TileData::Item(g).quality);
        }
        for (int32_t i = 0; i < 2; ++i) {
            ObjectRecord r;
            r.serial = 10 + static_cast<uint32_t>(i);
            r.graphic = 400;
            r.x = static_cast<uint16_t>(30 + i * 2);
            r.y = static_cast<uint16_t>(30 + i);
            r.z = MapManager::GetLandZ(r.x, r.y);
            r.direction = static_cast<uint8_t>(1 + i * 4);
            walkers.push_back(static_cast<CMobile*>(CObjectManager::HandleMove(r)));
        }
        Scene().lights.globalLevel = 18;
        Scene().lights.personalLevel = 0;
        ColoredLighting = 0;
    }

    void TearDown() override
    {
        CObjectManager::shutdown();
        AnimatedList::Clear();
        MapView::ResetBlockWindow();
        DrawMapThingie::PurgeAll();
        DrawMapThingie::Clear();
        TileData::Clear();
        thelightthingie::UseFiles(nullptr, 0, nullptr, 0);
        Scene().lights.globalLevel = 0;
        ColoredLighting = 0;
        WorldView::Reset();
        SetWorldDrawServices(nullptr);
        DrawGrid::scrollX = DrawGrid::scrollY = 0;
        ClearArtImageCache();
        ClearAnimRecordCache();
        ClearLandTextureCache();
        cache_.reset();
        RingTest::TearDown();
    }

    /** The play area as a linear frame. */
    static std::vector<uint16_t> frame()
    {
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < SH; ++y)
            for (int32_t x = 0; x < SW; ++x) out.push_back(at(x, y));
        return out;
    }
    static void redrawAll()
    {
        DrawManager::ForceRedrawAll();
        DrawManager::RedrawDirtyRects();
    }

    testsupport::InstallSandbox install_;
    testsupport::TempDir root_;
    std::optional<testsupport::ScopedDataCache> cache_;
    formats::LightFiles lights_;
    CPlayerMobile* player = nullptr;
    std::vector<CMobile*> walkers;
};

// Regenerate after an intended change of the drawing or of the sample art: run the test, look
// at the PNG it writes into the test build folder, and pin the checksum it reports.
constexpr uint64_t kSampleScene = 0x1ce5c6fd7c2a1875ull;

TEST_F(SampleSceneTest, TheSampleWorldRendersToItsPinnedFrame)
{
    redrawAll();
    const std::vector<uint16_t> mono = frame();
    // Land everywhere: no pixel of the view is left as cleared.
    EXPECT_EQ(std::count(mono.begin(), mono.end(), uint16_t{0}), 0);
    EXPECT_EQ(testsupport::checkGoldenFrame("sample_scene", mono, SW, SH, false, kSampleScene), "");
    // The lamp post's light is white: the coloured pass lights it alike.
    ColoredLighting = 1;
    redrawAll();
    EXPECT_TRUE(frame() == mono);
}

TEST_F(SampleSceneTest, TheSampleCloakWornShowsOnTheFigure)
{
    Scene().lights.globalLevel = 0;
    const uint16_t cloakBlue = 8 << 10 | 8 << 5 | 18; // the blue of the cloak's item art
    redrawAll();
    const std::vector<uint16_t> before = frame();
    EXPECT_EQ(std::count(before.begin(), before.end(), cloakBlue), 0);
    ObjectRecord r;
    r.serial = 200 | kItemSerialBit;
    r.graphic = sampleinstall::kSampleCloak;
    r.amount = 1;
    r.x = 28;
    r.y = 32;
    CDynamicObj* cloak = CObjectManager::HandleMove(r);
    ASSERT_NE(cloak, nullptr);
    cloak->RemoveFromWorld();
    cloak->EquipOn(player, sampleinstall::kCloakLayer);
    player->RemoveFromDrawList();
    player->AddToDrawList();
    redrawAll();
    const std::vector<uint16_t> worn = frame();
    EXPECT_GT(std::count(worn.begin(), worn.end(), cloakBlue), 50);
    EXPECT_EQ(install_.log().find("code would have crashed"), std::string::npos);
}

TEST_F(SampleSceneTest, AnIncrementalRedrawAfterScrollsAndDirtyRectanglesEqualsAFullRedraw)
{
    redrawAll();
    // The view follows the player's walk step frame by step frame, a walker moves a cell, another's
    // frame changes and a few rectangles are marked; each frame flushes only what is pending.
    // Cells of the walk and the step frames' pixel offsets on the way (the last a jump).
    const int32_t steps[][4] = {{28, 31, 11, 5}, {28, 31, 22, 11}, {29, 31, 0, 0}, {29, 32, -7, 7}, {29, 32, 0, 0}, {36, 38, 0, 0}};
    for (const auto& s : steps) {
        WorldView::FollowCell(s[0], s[1], s[2], s[3]);
        walkers[0]->RemoveFromDrawList();
        walkers[0]->locX = static_cast<int16_t>(walkers[0]->locX + 1);
        walkers[0]->AddToDrawList();
        ++walkers[1]->walkFrame;
        walkers[1]->RemoveFromDrawList();
        walkers[1]->AddToDrawList();
        const BlitRect marks[] = {{5, 7, 40, 30}, {200, 100, 260, 190}, {-10, 230, 30, 260}};
        for (const BlitRect& m : marks) DrawManager::DirtyRect(&m);
        DrawManager::RedrawDirtyRects();
    }
    const std::vector<uint16_t> incremental = frame();
    redrawAll();
    const std::vector<uint16_t> full = frame();
    if (incremental != full) {
        testsupport::writeFramePng(picture("incremental_redraw.png"), incremental, SW, SH, false);
        testsupport::writeFramePng(picture("full_redraw.png"), full, SW, SH, false);
    }
    EXPECT_TRUE(incremental == full) << "see incremental_redraw.png and full_redraw.png in the test folder";
}

TEST_F(SampleSceneTest, RectanglesDrawnThroughTheCellIndexMatchEveryCellScanned)
{
    // Rectangles of every size (thin, one pixel, on the edges, the whole view) drawn by DrawRect,
    // which visits only the cells near them once a view has been drawn twice, and by the scan of
    // every visible cell; between batches walkers move and the view scrolls, so the index is built anew.
    std::mt19937 random(7);
    auto below = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
    std::vector<uint16_t> surface(static_cast<size_t>(SW * SH));
    SetBlitTarget(surface.data(), SW, SW, SH);
    auto draw = [&](const BlitRect& r, bool everyCell) {
        std::fill(surface.begin(), surface.end(), uint16_t{0x5555});
        everyCell ? DrawGrid::DrawRectScanningEveryCell(r) : DrawGrid::DrawRect(r);
        return surface;
    };
    for (int32_t batch = 0; batch < 4; ++batch) {
        for (int32_t i = 0; i < 60; ++i) {
            const int32_t left = below(SW + 1), top = below(SH + 1);
            const BlitRect r = i == 0 ? BlitRect{0, 0, SW, SH}
                                      : BlitRect{left, top, left + below(SW + 1 - left), top + below(SH + 1 - top)};
            const std::vector<uint16_t> expected = draw(r, true);
            for (int32_t again = 0; again < 2; ++again)
                ASSERT_TRUE(draw(r, false) == expected) << "batch " << batch << ", rectangle " << i << " (" << r.left << ", "
                                                        << r.top << ", " << r.right << ", " << r.bottom << ")";
        }
        walkers[0]->RemoveFromDrawList();
        walkers[0]->locX = static_cast<int16_t>(walkers[0]->locX + 1);
        walkers[0]->AddToDrawList();
        WorldView::FollowCell(28 + batch, 31, 5 * batch, 3 * batch);
    }
}

TEST_F(SampleSceneTest, WhatOpaqueArtInFrontCoversIsLeftOutAndTheRectanglesStillMatchEveryCellScanned)
{
    // A dense patch around the player: on every cell a floor, a tree (some hued, some shown as
    // hidden foliage, which is drawn translucent and covers nothing), on every other a rock, on
    // some a coin pile, walkers standing among them. Small rectangles (and a few past the cover's
    // 64 pixels) drawn by DrawRect, which leaves out land and objects under opaque art in front,
    // must equal the scan of every cell; the batches move a walker and scroll, and turn the
    // see-through circle on (the art it fades covers nothing), then the z cut, which hides the
    // rocks raised on some cells (hidden art covers nothing either).
    for (int32_t y = 26; y <= 36; ++y)
        for (int32_t x = 23; x <= 33; ++x) {
            const auto z = static_cast<int32_t>(MapManager::GetLandZ(x, y));
            NewStaticObj(0x0519)->PlaceAt(x, y, z);
            if ((x + y) % 2 == 0) NewStaticObj(0x1363)->PlaceAt(x, y, z);
            CObj* tree = NewStaticObj(static_cast<uint16_t>(0x0CCA + (x + 2 * y) % 4));
            if ((x * 3 + y) % 5 == 0) {
                tree->hue = 33;
                tree->UpdateDisplayHue();
            }
            tree->PlaceAt(x, y, z);
            if ((x + y * 7) % 9 == 0) tree->foliageHidden = 1;
            if ((x * 5 + y) % 11 == 0) NewStaticObj(0x0EEF)->PlaceAt(x, y, z);
            if ((x + 3 * y) % 4 == 0) NewStaticObj(0x1363)->PlaceAt(x, y, z + 6);
        }
    for (int32_t i = 0; i < 4; ++i) {
        ObjectRecord r;
        r.serial = 20 + static_cast<uint32_t>(i);
        r.graphic = 400;
        r.x = static_cast<uint16_t>(26 + i * 2);
        r.y = static_cast<uint16_t>(33 - i);
        r.z = MapManager::GetLandZ(r.x, r.y);
        r.direction = static_cast<uint8_t>(i * 2);
        walkers.push_back(static_cast<CMobile*>(CObjectManager::HandleMove(r)));
    }
    std::mt19937 random(12);
    auto below = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
    std::vector<uint16_t> surface(static_cast<size_t>(SW * SH));
    SetBlitTarget(surface.data(), SW, SW, SH);
    uint64_t scanned = 0;
    uint64_t indexed = 0;
    auto draw = [&](const BlitRect& r, bool everyCell) {
        std::fill(surface.begin(), surface.end(), uint16_t{0x5555});
        const uint64_t before = pixelwrites::counted;
        everyCell ? DrawGrid::DrawRectScanningEveryCell(r) : DrawGrid::DrawRect(r);
        (everyCell ? scanned : indexed) += pixelwrites::counted - before;
        return surface;
    };
    SeeThroughCircle::startup();
    SeeThroughCircle::SetCenter(SW / 2, SH / 2);
    SeeThroughCircle::SetRadius(48);
    const int32_t cutLevel = MapManager::GetLandZ(28, 31) + 3;
    for (int32_t batch = 0; batch < 4; ++batch) {
        UseCircleTrans = batch == 1 ? 1 : 0;
        Scene().view.zCutMode = batch == 3;
        Scene().view.zCutLevel = cutLevel;
        for (int32_t i = 0; i < 150; ++i) {
            const int32_t w = i % 10 == 0 ? 60 + below(20) : 1 + below(40);
            const int32_t h = i % 10 == 5 ? 60 + below(20) : 1 + below(40);
            const int32_t left = below(SW - w + 1), top = below(SH - h + 1);
            const BlitRect r{left, top, left + w, top + h};
            const std::vector<uint16_t> expected = draw(r, true);
            for (int32_t again = 0; again < 2; ++again)
                ASSERT_TRUE(draw(r, false) == expected) << "batch " << batch << ", rectangle " << i << " (" << r.left << ", "
                                                        << r.top << ", " << r.right << ", " << r.bottom << ")";
        }
        walkers[2]->RemoveFromDrawList();
        walkers[2]->locY = static_cast<int16_t>(walkers[2]->locY - 1);
        walkers[2]->AddToDrawList();
        WorldView::FollowCell(28 + batch, 31, 3 * batch, 5 * batch);
    }
    UseCircleTrans = 0;
    Scene().view.zCutMode = false;
    Scene().view.zCutLevel = 0;
    SeeThroughCircle::startup();
    // Covered pixels were left out: the two DrawRect passes wrote well under twice the pixels of the scan.
    EXPECT_LT(indexed, scanned * 2 * 85 / 100) << indexed << " pixels written by DrawRect, " << scanned << " by the scan";
}

TEST_F(SampleSceneTest, EachStepOfTheWalkPresentsTheFrameAWholeRedrawDraws)
{
    // The player walks a cell in each direction and back, as the walk shows it: its lights and
    // the circle marked, taken out, moved, the view following, listed again; then one flush.
    struct Case {
        const char* label;
        int32_t width, height;
        bool circle;
    };
    const Case cases[] = {{"320 x 240", SW, SH, false}, {"320 x 240, circle", SW, SH, true},
                          {"176 x 132, circle", 176, 132, true}, {"400 x 300, circle", 400, 300, true}};
    static constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const auto present = [](int32_t w, int32_t h) {
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) out.push_back(at(x, y));
        return out;
    };
    for (const Case& c : cases) {
        useRing(c.width, c.height);
        UseCircleTrans = c.circle ? 1 : 0;
        SeeThroughCircle::SetCenter(c.width / 2, c.height / 2);
        SeeThroughCircle::SetRadius(48);
        WorldView::FollowCell(player->locX, player->locY, 0, 0);
        redrawAll();
        for (int32_t d = 0; d < 16; ++d) {
            const int32_t dir = d / 2, sign = d % 2 == 0 ? 1 : -1;
            SCOPED_TRACE(std::string(c.label) + ", direction " + std::to_string(dir) + (sign < 0 ? " back" : ""));
            Lights::InvalidateMobileLights(*player);
            player->RemoveFromDrawList();
            player->locX = static_cast<int16_t>(player->locX + sign * kDx[dir]);
            player->locY = static_cast<int16_t>(player->locY + sign * kDy[dir]);
            player->z = static_cast<int16_t>(MapManager::GetLandZ(player->locX, player->locY));
            WorldView::FollowCell(player->locX, player->locY, 0, 0);
            player->AddToDrawList();
            DrawManager::RedrawDirtyRects();
            const std::vector<uint16_t> shown = present(c.width, c.height);
            redrawAll();
            const std::vector<uint16_t> whole = present(c.width, c.height);
            int32_t differ = 0;
            for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != whole[i];
            ASSERT_EQ(differ, 0) << "pixels off a whole redraw";
        }
    }
    UseCircleTrans = 0;
    SeeThroughCircle::startup();
}

TEST_F(SampleSceneTest, WhileTheWalkShowsStepsTheViewStaysOnThePlayerNotOnTheAcknowledgedCentre)
{
    WorldView::FollowCell(28, 31, 11, 5);
    const int32_t x = DrawGrid::scrollX, y = DrawGrid::scrollY;
    WalkState& walk = Walk::State();
    walk.count = 1;
    walk.scrollX = 11;
    walk.scrollY = 5;
    renderWorldServices().ViewCentred(29, 31); // the step was acknowledged before it was shown
    EXPECT_EQ(DrawGrid::scrollX, x);
    EXPECT_EQ(DrawGrid::scrollY, y);
    walk = WalkState{};
    renderWorldServices().ViewCentred(29, 31);
    EXPECT_EQ(DrawGrid::scrollX, x + 22 - 11);
    EXPECT_EQ(DrawGrid::scrollY, y + 22 - 5);
}

} // namespace
