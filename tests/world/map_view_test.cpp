/** @file Tests of the map view's world side: statics of the block window placed and released, land items around the centre, wrapping steps. */
#include "client/world/map_view.h"

#include "client/world/map_cell_source.h"
#include "client/world/path_manager.h"
#include "client/world/world_cell_source.h"

#include "tests/support/data_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/world/world_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace testsupport;

// Each test gets a fresh data install whose land is tile 3 at z 0 on cells 70..129 in both
// directions, with one block of statics near (100, 100); the statics window and the land grid are
// reached through static calls, so the fixture empties the window on entry and on exit.
class MapViewTest : public WorldTest {
protected:
    MapViewTest()
    {
        // 64 block columns: cells x 0..511 hold blocks.
        for (uint32_t y = 70; y < 130; ++y)
            for (uint32_t x = 70; x < 130; ++x) data.map().setCell(x, y, 3, 0);
        // Block ids here are column * 512 + row, with 8 cells per block: cell (101, 101) lies in
        // column and row 12, giving 12 * 512 + 12 = 6156.
        const uint32_t block = (101 >> 3) * 512 + (101 >> 3);
        // Each static is {graphic, x in block, y in block, z, hue}: the wall stands at (101, 101)
        // and the second at the block's first cell (96, 96), with a graphic at or above 0x4000 and
        // hue 7.
        data.indexed(2).add(block, formats::encodeStatics({{G_WALL, 101 & 7, 101 & 7, 0, 0}, {0x4005, 0, 0, 0, 7}}));
        data.write();
        // The cache is opened only after data.write(), so it reads the files just written.
        cache = std::make_unique<ScopedDataCache>(data.folder());
        // Empties a window that an earlier test may have left built.
        MapManager::ResetBlockWindow();
    }
    ~MapViewTest() override
    {
        // The window is emptied while the cache it was loaded from still exists; the cache goes
        // last.
        MapView::ResetBlockWindow();
        cache.reset();
    }
    // Sums IsLand over every chain hanging off the draw table's buckets by following nextDraw, so
    // other draw items in the chains count 0. At the default radius a full view gives 37 * 37 =
    // 1369: 18 cells on each side of the centre plus the centre, squared.
    static int32_t landItems()
    {
        int32_t n = 0;
        for (CDrawItem* head : DrawMapThingie::table)
            for (CDrawItem* item = head; item != nullptr; item = item->nextDraw) n += item->IsLand();
        return n;
    }
    TempDir dir;
    DataInstall data{dir.path(), 64};
    std::unique_ptr<ScopedDataCache> cache;
};

TEST_F(MapViewTest, TheWindowPlacesAndReleasesStaticsAndLandFillsTheView)
{
    MapView::Refresh();
    EXPECT_EQ(landItems(), 37 * 37);
    // (100 - 18) >> 3 = 82 >> 3 = 10: the window's first block column is the one holding the
    // view's west edge.
    EXPECT_EQ(MapManager::WindowCornerX, (100 - 18) >> 3);
    // Only non-negative ids are counted as loaded blocks; 36 of them are present after one
    // refresh.
    EXPECT_EQ(std::count_if(MapView::LoadedBlocks().begin(), MapView::LoadedBlocks().end(),
                            [](int32_t id) { return id >= 0; }),
              36);
    // Z 5 lies above the wall's base at z 0, so only something standing on that cell and reaching
    // that height is found; serial 0 is what marks a placed static.
    CObj* wall = CObjectManager::FindObjectSpanningZ(101, 101, 5);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->graphic, G_WALL);
    EXPECT_EQ(wall->GetSerial(), 0u);
    // The 0x4005 static sits at (96, 96); the check passes if nothing spans z 0 there, or if what
    // does has graphic 1.
    const CObj* high = CObjectManager::FindObjectSpanningZ(96, 96, 0);
    EXPECT_TRUE(high == nullptr || high->graphic == 1) << "a graphic of 0x4000 or more is made graphic 1";
    MapView::Refresh();
    EXPECT_EQ(landItems(), 37 * 37) << "no cell gets a second land item";

    // A player the server gave serial 0 (a login may) is left outside the window: it stays.
    player->serial = 0;
    // Moving the centre to 300 puts the window's corner at (300 - 18) >> 3 = 35, far past block
    // 12, so the wall must be released; the player also has serial 0 and must survive that
    // release.
    MapView::SetCenter(300, 300, 0);
    EXPECT_EQ(CObjectManager::FindObjectSpanningZ(101, 101, 5), nullptr) << "statics outside the window are released";
    EXPECT_EQ(World().player, player);
    EXPECT_EQ(player->locX, 100) << "the player was released while still the player";
    EXPECT_EQ(MapManager::CenterX, 300);
    // The land grid is rebuilt in full at the new centre.
    EXPECT_EQ(landItems(), 37 * 37);
}

TEST_F(MapViewTest, ALogOutEmptiesTheViewAndPutsTheCentreAndTheGridBackAndTheNextCentringBuildsItAgain)
{
    MapView::Refresh();
    // IsFresh is false once a refresh has built the view, and it is true again after ResetSession.
    EXPECT_FALSE(MapView::IsFresh());
    // The log-out takes the objects (the player off the map) before the map.
    CObjectManager::ResetSession();
    MapView::ResetSession();
    EXPECT_TRUE(MapView::IsFresh());
    EXPECT_EQ(landItems(), 0);
    EXPECT_EQ(CObjectManager::FindObjectSpanningZ(101, 101, 5), nullptr);

    // Puts the player back on the map, which the object reset took it off, before centring again.
    player->PlaceAt(100, 100, 0);
    MapView::SetCenter(100, 100, 0);
    EXPECT_EQ(landItems(), 37 * 37);
    EXPECT_NE(CObjectManager::FindObjectSpanningZ(101, 101, 5), nullptr);
    // The draw grid's corner sits 32 cells west of the centre, wider than the land radius of 18.
    EXPECT_EQ(DrawMapThingie::cornerX, 100 - 32);
}

TEST_F(MapViewTest, AnEmptiedWindowTakesItsStaticsAndTheNextCentringPlacesEachOnce)
{
    MapView::Refresh();
    ASSERT_NE(CObjectManager::FindObjectSpanningZ(101, 101, 5), nullptr);
    // A season change: the window emptied and built again at the same centre.
    MapView::ResetBlockWindow();
    // Emptying the window releases the static but not the player.
    EXPECT_EQ(CObjectManager::FindObjectSpanningZ(101, 101, 5), nullptr);
    EXPECT_EQ(World().player, player);
    MapView::SetCenter(100, 100, 0);
    int walls = 0;
    // Walks the whole world list rather than the draw table, so a wall still linked there from
    // before the reset would also be counted.
    for (CObj* o = World().world.head; o != nullptr; o = o->worldLinks.next)
        walls += o->graphic == G_WALL && o->locX == 101 && o->locY == 101;
    // Exactly one wall: the rebuild placed the static again and no old copy remains.
    EXPECT_EQ(walls, 1);
}

TEST_F(MapViewTest, ASmallerLandRadiusBuildsFewerCellsAndKeepsTheStaticsWindow)
{
    // A radius of 2 gives a 5 by 5 land grid around the centre.
    MapView::SetLandRadius(2);
    MapView::Refresh();
    const int32_t built = landItems();
    const int32_t corner = MapManager::WindowCornerX;
    // A request for 40 is clamped to 18, which is read back through LandRadius.
    MapView::SetLandRadius(40);
    const int32_t clamped = MapView::LandRadius();
    // Radius 18 is restored before any check, so every later test sees the radius the others
    // expect.
    MapView::SetLandRadius(18);
    EXPECT_EQ(built, 5 * 5);
    EXPECT_EQ(corner, (100 - 18) >> 3) << "the statics window does not follow the land radius";
    EXPECT_NE(CObjectManager::FindObjectSpanningZ(101, 101, 5), nullptr);
    EXPECT_EQ(clamped, 18);
}

TEST_F(MapViewTest, LandItemsTakeTheirTileAndShapeFromTheMap)
{
    // A hill with a cell of untextured land on it, and a view reaching over the wrap edge.
    cache.reset();
    for (uint32_t y = 90; y < 100; ++y)
        for (uint32_t x = 90; x < 100; ++x) data.map().setCell(x, y, 3, static_cast<int8_t>((x + y) % 7 * 4));
    data.map().setCell(95, 95, 0x20, 12);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) data.map().setCell(x, y, 3, static_cast<int8_t>(x * y % 5));
    data.write();
    cache = std::make_unique<ScopedDataCache>(data.folder());

    struct Centre {
        int32_t x, y;
    };
    // The second centre's view covers x -14..22 and y -15..21, so cells on both sides of the seams
    // are checked.
    for (const Centre c : {Centre{96, 94}, Centre{4, 3}}) {
        MapView::SetCenter(c.x, c.y, 0);
        int32_t sloped = 0;
        for (int32_t y = c.y - 18; y <= c.y + 18; ++y) {
            for (int32_t x = c.x - 18; x <= c.x + 18; ++x) {
                // CellIndex picks the bucket, but the chain can hold other items, so it is walked
                // until the land item of exactly this cell turns up.
                const CDrawItem* item = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(x, y))];
                while (item != nullptr && !(item->IsLand() && item->locX == x && item->locY == y)) item = item->nextDraw;
                ASSERT_NE(item, nullptr) << x << "," << y;
                const auto* land = static_cast<const CLandTile*>(item);
                // The map cell: the view wraps once over the edges of the wrapping world.
                const int32_t cx = x < 0 ? x + MapManager::WrapWidth() : x;
                const int32_t cy = y < 0 ? y + MapManager::WrapHeight() : y;
                const uint16_t id = MapManager::GetLandTileId(cx, cy);
                // The expected shape comes from GetLandShape on the wrapped cell, with the texture
                // flag taken from the tile's land entry and the id masked to 14 bits.
                const LandShape shape = GetLandShape(cx, cy, id, TileData::Land(id & 0x3FFF).textureId != 0);
                EXPECT_EQ(land->landGraphic, shape.id) << x << "," << y;
                // A sloped item is compared by its four corner heights, a flat one by its single
                // z.
                ASSERT_EQ(land->IsSlopedLand() != 0, shape.sloped) << x << "," << y;
                if (shape.sloped) {
                    ++sloped;
                    const auto* s = static_cast<const CSlopedLandTile*>(land);
                    EXPECT_EQ(std::vector<int>(s->corners.begin(), s->corners.end()),
                              std::vector<int>(shape.corners, shape.corners + 4))
                        << x << "," << y;
                } else {
                    EXPECT_EQ(land->z, shape.z) << x << "," << y;
                }
            }
        }
        // Checked for each centre, so the hill and the corner patch must each give more than 20
        // sloped cells.
        EXPECT_GT(sloped, 20) << "the hill is drawn sloped";
    }
}

TEST_F(MapViewTest, StepsAcrossTheWrapEdgeShiftTheItems)
{
    // X 5119 is the last column before the wrap. A step east lands on 0, and every item shifts by
    // the wrap width of 5120, so 5119 becomes -1.
    MapView::SetCenter(5119, 100, 0);
    player->MoveTo(5119, 100, 0);
    CObj* marker = NewStaticObj(G_WALL);
    marker->PlaceAt(5119, 101, 0);
    // A mobile beside the player with a step still to take, toward the seam.
    auto* walker = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x30, 400, 5117, 101)));
    CObjectManager::HandleMove(mobile(0x30, 400, 5118, 101));
    ASSERT_EQ(walker->queueCount, 1);
    // The view steps one cell east; the player is moved to 0 afterwards.
    MapView::StepView(1, 0, 0);
    player->MoveTo(0, 100, 0);
    EXPECT_EQ(MapManager::CenterX, 0);
    EXPECT_EQ(marker->locX, -1) << "every draw item moves by the wrap width";
    EXPECT_EQ(MapManager::CenterZ, 0);
    // The queued target 5118 shifts to 5118 - 5120 = -2.
    EXPECT_EQ(walker->moveQueue[0].x, -2) << "the steps still to take move with it";
    // Taking the queued step moves the walker from its shifted -3 to -2, still in range of the
    // player at 0.
    CObjectManager::UpdateMovement();
    ASSERT_EQ(CObjectManager::FindObject(0x30), walker) << "a mobile beside the player stays in range";
    EXPECT_EQ(walker->locX, -2);
}

/**
 * A map as wide as map 0's with its separate region: land at z 0 on both sides of the wrapping
 * world's seams and at z 40 in the region; a wall on cells of each side, told apart by its hue.
 */
class MapViewSeamTest : public WorldTest {
protected:
    MapViewSeamTest()
    {
        // Fills an inclusive rectangle with tile 3 at height z.
        const auto fill = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, int8_t z) {
            for (uint32_t y = y0; y <= y1; ++y)
                for (uint32_t x = x0; x <= x1; ++x) data.map().setCell(x, y, 3, z);
        };
        // Lays strips of 32 cells on each side of the east-west seam (x 5088..5119 and 0..31). The
        // region's first 16 columns follow right after x 5119, at z 40. Further strips cover 32
        // rows on each side of the north-south seam (y 0..31 and 4064..4095).
        fill(5088, 5119, 80, 120, 0);
        fill(0, 31, 80, 120, 0);
        fill(5120, 5135, 80, 120, 40);
        fill(80, 120, 0, 31, 0);
        fill(80, 120, 4064, 4095, 0);
        // Puts a single wall at (x, y) whose hue names it; for example wall(5120, 100) goes to
        // block 640 * 512 + 12 with in-block offsets 0 and 4.
        const auto wall = [&](uint32_t x, uint32_t y, uint16_t hue) {
            data.indexed(2).add((x >> 3) * 512 + (y >> 3), formats::encodeStatics({{G_WALL, static_cast<uint8_t>(x & 7),
                                                                                    static_cast<uint8_t>(y & 7), 0, hue}}));
        };
        wall(1, 100, kWallAt1);
        wall(5119, 100, kWallAt5119);
        wall(5120, 100, kRegionWall);
        wall(100, 1, kWallAtY1);
        wall(100, 4095, kWallAtY4095);
        data.write();
        cache = std::make_unique<ScopedDataCache>(data.folder());
        MapManager::ResetBlockWindow();
        // The walk and path checks read terrain through cells. PathManager starts after the source
        // is set and shuts down before it is cleared.
        Terrain::SetCellSource(&cells);
        PathManager::startup();
    }
    ~MapViewSeamTest() override
    {
        PathManager::shutdown();
        Terrain::SetCellSource(nullptr);
        MapView::ResetBlockWindow();
        cache.reset();
    }
    /** The hue of the static the view holds at (x, y); 0 when none stands there. */
    static int32_t staticAt(int32_t x, int32_t y)
    {
        // A serial of 0 marks a static, so a server object on the cell yields 0 like an empty
        // cell; the hues used are 11..15, so a 0 result never means a wall.
        const CObj* o = CObjectManager::FindObjectSpanningZ(x, y, 5);
        return o != nullptr && o->GetSerial() == 0 ? o->hue : 0;
    }
    static const CDrawItem* landAt(int32_t x, int32_t y)
    {
        // The same chain walk as in MapViewTest, returning the land item of exactly this cell or
        // null.
        for (const CDrawItem* item = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(x, y))];
             item != nullptr; item = item->nextDraw)
            if (item->IsLand() && item->locX == x && item->locY == y) return item;
        return nullptr;
    }
    static constexpr uint16_t kWallAt1 = 11, kWallAt5119 = 12, kRegionWall = 13, kWallAtY1 = 14, kWallAtY4095 = 15;
    TempDir dir;
    DataInstall data{dir.path(), 642}; // block columns up to the region's third
    std::unique_ptr<ScopedDataCache> cache;
    WorldCellSource cells;
};

TEST_F(MapViewSeamTest, EveryCellTheViewHoldsPastTheSeamAnswersAsItsWrappedCell)
{
    struct Case {
        const char* label;
        int32_t centreX, centreY;
        int32_t x, y;       // the cell as the view holds it
        int32_t staticHue;  // the wall of the wrapped cell, 0 for none
    };
    const Case cases[] = {
        {"east: 5118 itself", 5118, 100, 5118, 100, 0},
        {"east: 5119 itself", 5118, 100, 5119, 100, kWallAt5119},
        {"east: 5120 is cell 0", 5118, 100, 5120, 100, 0},
        {"east: 5121 is cell 1", 5118, 100, 5121, 100, kWallAt1},
        {"west: 0 itself", 2, 100, 0, 100, 0},
        {"west: 1 itself", 2, 100, 1, 100, kWallAt1},
        {"west: 2 itself", 2, 100, 2, 100, 0},
        {"west: -1 is cell 5119", 2, 100, -1, 100, kWallAt5119},
        {"north: 1 itself", 100, 2, 100, 1, kWallAtY1},
        {"north: -1 is row 4095", 100, 2, 100, -1, kWallAtY4095},
        {"north: 0 itself", 100, 2, 100, 0, 0},
        {"south: 4095 itself", 100, 4094, 100, 4095, kWallAtY4095},
        {"south: 4093 itself", 100, 4094, 100, 4093, 0},
        {"south: 4097 is row 1", 100, 4094, 100, 4097, kWallAtY1},
        {"south: 4096 is row 0", 100, 4094, 100, 4096, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case recentres so that the view holds cells past the seam. For example, centre 5118
        // reaches 5121, which must read as cell 5121 - 5120 = 1 and show kWallAt1.
        MapView::SetCenter(c.centreX, c.centreY, 0);
        EXPECT_EQ(staticAt(c.x, c.y), c.staticHue) << "statics";
        // Land: every cell of the wrapping world here is flat at z 0, whatever the region beside it holds.
        const CDrawItem* land = landAt(c.x, c.y);
        ASSERT_NE(land, nullptr);
        EXPECT_EQ(land->IsSlopedLand(), 0) << "land shape";
        EXPECT_EQ(land->z, 0) << "land height";
        // The walk: a step onto the cell from its west (or north) neighbour.
        const bool eastWest = c.centreY == 100;
        int32_t z = 0;
        // Directions 2 and 4 go with the west and north neighbours; the step succeeds exactly when
        // the wrapped cell has no wall.
        EXPECT_EQ(ChooseWalkZ(c.x, c.y, 0, eastWest ? 2 : 4, &z), c.staticHue == 0) << "walk";
        // The path search: from the same neighbour, one step onto the cell or no way at all.
        const PathNode* goal = PathManager::FindPath(eastWest ? c.x - 1 : c.x, eastWest ? c.y : c.y - 1, 0, c.x, c.y, 0, 60, 0);
        EXPECT_EQ(goal != nullptr, c.staticHue == 0) << "path search";
        if (goal != nullptr) {
            // Passes only when the goal has a parent and that parent has none: the start plus one
            // step.
            EXPECT_EQ(goal->parent != nullptr ? goal->parent->parent : goal, nullptr) << "one step";
        }
    }
}

TEST_F(MapViewSeamTest, HeightsBesideTheSeamComeFromTheWrappedCellsAndTheRegionKeepsItsOwn)
{
    struct Case {
        const char* label;
        int32_t x, y;
        std::array<int, 4> corners;
    };
    const Case cases[] = {
        {"the last cell of the wrapping world", 5119, 100, {0, 0, 0, 0}},
        {"the first cell of the region", 5120, 100, {40, 40, 40, 40}},
        {"west of x 0 is the wrapping world's", 0, 100, {0, 0, 0, 0}},
        {"the wrapping world's last row", 100, 4095, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int8_t corners[4] = {};
        // At 5119 all four corners read 0, so the neighbour east of the seam is cell 0 and not the
        // region's z 40 at 5120.
        MapManager::GetCornerHeights(c.x, c.y, corners);
        EXPECT_EQ(std::vector<int>(corners, corners + 4), std::vector<int>(c.corners.begin(), c.corners.end()));
        // Only cells of the wrapping world get the shape check; tile 3 with its texture there must
        // come out flat.
        if (c.x < MapManager::WrapWidth()) {
            EXPECT_FALSE(GetLandShape(c.x, c.y, 3, true).sloped);
        }
    }
}

} // namespace
