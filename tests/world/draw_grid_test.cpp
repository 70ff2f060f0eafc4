/** @file Tests of the draw item base and the draw grid: list order, unlinking, re-centring and purges. */
#include "client/world/draw_item.h"
#include "client/world/world_draw_services.h"

#include "client/data/map_manager.h"
#include "tests/core/report_sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Flags that TestItem's overrides hand back to the grid; purgeable starts true, so an item is
// purged unless a test marks it static, and IsMobile is also true for a player.
struct Kinds {
    bool land = false;
    bool player = false;
    bool mobile = false;
    bool party = false;
    bool purgeable = true;
    bool shift = false;
};

/** A draw item with settable answers; counts its releases instead of deleting itself. */
class TestItem : public CDrawItem {
public:
    // Sets the position and height fields of CDrawItem directly; list state such as inList is left
    // as the base sets it.
    TestItem(int id_, int16_t x, int16_t y, int16_t zz, Kinds k = {}) : id(id_), kinds(k)
    {
        locX = x;
        locY = y;
        z = zz;
    }
    // Unlinks an item still listed when it goes out of scope, so a stack item never leaves the
    // grid pointing at freed memory; DestroyingAListedItemUnlinksIt depends on this.
    ~TestItem() override
    {
        if (inList != 0) UnlinkFromDrawList();
    }
    // Counts instead of deleting, so purge tests can see which items the grid let go while the
    // items live on the stack.
    void Release() override { ++released; }
    void DrawClip(const WorldRect&) override {}
    // Ten pixels per cell: an item at (5, 5) gets {50, 50, 60, 60}.
    void CalcScreenRect() override { rect = {locX * 10, locY * 10, locX * 10 + 10, locY * 10 + 10}; }
    int IsLand() const override { return kinds.land; }
    int IsPlayer() const override { return kinds.player; }
    int IsMobile() const override { return kinds.mobile || kinds.player; }
    int IsPartyMember() const override { return kinds.party; }
    int IsPurgeable() const override { return kinds.purgeable; }
    int HasCellShift() const override { return kinds.shift; }

    int id;
    Kinds kinds;
    int released = 0;
};

// Records every rectangle the grid invalidates and every full redraw, so tests can count what was
// dirtied.
class RecordingDraw : public WorldDrawServices {
public:
    void InvalidateWorldRect(const WorldRect& r) override { dirty.push_back(r); }
    void RedrawAll() override { ++redrawAll; }
    std::vector<WorldRect> dirty;
    int redrawAll = 0;
};

class DrawGridTest : public ::testing::Test {
protected:
    // Each test starts with an empty grid on map 0 and its own recorder; the destructor undoes all
    // three, so no later test sees a pointer into this fixture.
    DrawGridTest()
    {
        DrawMapThingie::Clear();
        MapManager::SetMap(0);
        SetWorldDrawServices(&draw);
    }
    ~DrawGridTest() override
    {
        DrawMapThingie::Clear();
        SetWorldDrawServices(nullptr);
        SetRangePlayer(nullptr);
    }
    /** The ids of cell (x, y) from head to tail, checking the back links on the way. */
    static std::vector<int> cell(int32_t x, int32_t y)
    {
        std::vector<int> ids;
        const CDrawItem* prev = nullptr;
        // Starts at the head slot of the cell's index and follows nextDraw to the tail.
        for (const CDrawItem* i = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(x, y))]; i != nullptr;
             i = i->nextDraw) {
            // The head's prevDraw must be null, and each later item must point back at the one
            // before it.
            EXPECT_EQ(i->prevDraw, prev);
            ids.push_back(static_cast<const TestItem*>(i)->id);
            prev = i;
        }
        return ids;
    }
    // Moves the map centre first, because Recenter works from MapManager's centre.
    static void centre(int32_t x, int32_t y)
    {
        MapManager::CenterX = x;
        MapManager::CenterY = y;
        DrawMapThingie::Recenter();
    }
    RecordingDraw draw;
};

TEST_F(DrawGridTest, ListsSortByKeyWithArrivalOrderAndLandFirstOnTies)
{
    // Traced: c (z 3) sorts first; land ties a and b at z 10 and goes before them; a and b keep
    // arrival order; top (z 40) goes last, giving {3, 4, 1, 2, 5}.
    TestItem a(1, 5, 5, 10), b(2, 5, 5, 10), c(3, 5, 5, 3), land(4, 5, 5, 10, {.land = true}), top(5, 5, 5, 40);
    for (TestItem* i : {&a, &b, &c, &land, &top}) i->AddToDrawList();
    EXPECT_EQ(cell(5, 5), (std::vector<int>{3, 4, 1, 2, 5}));
    EXPECT_EQ(a.rowKey, 10);
    EXPECT_EQ(a.columnKey, MapManager::MapWidth());
    // 69 & 63 is 5, so (69, 5) reads the same cell as (5, 5).
    EXPECT_EQ(DrawMapThingie::GetTopItem(5 + 64, 5), &top); // cells are taken & 63
    // Adding a listed item again moves it by its new key.
    a.z = 50;
    // A second add of a listed item unlinks it and inserts it again; at z 50 it lands after top.
    a.AddToDrawList();
    EXPECT_EQ(cell(5, 5), (std::vector<int>{3, 4, 2, 5, 1}));
    // Every visible insertion marked its rectangle dirty.
    EXPECT_EQ(draw.dirty.size(), 6u + 1u); // six adds, and the unlink of the re-add
}

TEST_F(DrawGridTest, CellShiftListsTheItemRightOfItsCell)
{
    // With cellShift 2, an item at (10, 10) is listed in cell (12, 8): two cells right and two up.
    TestItem m(1, 10, 10, 0, {.shift = true});
    m.cellShift = 2;
    m.AddToDrawList();
    EXPECT_EQ(cell(12, 8), std::vector<int>{1});
    EXPECT_TRUE(cell(10, 10).empty());
    m.RemoveFromDrawList();
    EXPECT_TRUE(cell(12, 8).empty());
    EXPECT_EQ(m.inList, 0);
}

TEST_F(DrawGridTest, UnlinkFixesNeighboursAndRepairsAWrongHead)
{
    TestItem a(1, 3, 3, 0), b(2, 3, 3, 1), c(3, 3, 3, 2);
    for (TestItem* i : {&a, &b, &c}) i->AddToDrawList();
    // Removing the middle item links a straight to c, and the back links are checked by cell().
    b.RemoveFromDrawList();
    EXPECT_EQ(cell(3, 3), (std::vector<int>{1, 3}));
    a.RemoveFromDrawList();
    EXPECT_EQ(cell(3, 3), std::vector<int>{3});

    // Captures the report log that the failed head check writes, so it can be read below.
    testsupport::ReportSandbox sandbox;
    // A head slot that lost the item: the unlink logs and clears every head holding it.
    DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(3, 3))] = nullptr;
    DrawMapThingie::table[7] = &c;
    c.RemoveFromDrawList();
    EXPECT_EQ(DrawMapThingie::table[7], nullptr);
    EXPECT_NE(sandbox.read("KZReport0.log").find("CDrawItem::RemoveFromDrawList(): code would have asserted because "
                                                 "'DrawMapThingie::table[locY][locX] == this' evaluates to 0."),
              std::string::npos);
}

TEST_F(DrawGridTest, DestroyingAListedItemUnlinksIt)
{
    TestItem a(1, 8, 8, 0);
    a.AddToDrawList();
    {
        // b is destroyed at the end of this block and unlinks itself through ~TestItem.
        TestItem b(2, 8, 8, 1);
        b.AddToDrawList();
    }
    EXPECT_EQ(cell(8, 8), std::vector<int>{1});
    EXPECT_EQ(DrawMapThingie::CountListed(), 1);
}

TEST_F(DrawGridTest, HiddenItemsAreNotDirtied)
{
    class Hidden : public TestItem {
    public:
        using TestItem::TestItem;
        // A hidden item is listed and unlisted without invalidating any rectangle.
        int IsHidden() const override { return 1; }
    } h(1, 2, 2, 0);
    h.AddToDrawList();
    h.RemoveFromDrawList();
    EXPECT_TRUE(draw.dirty.empty());
}

TEST_F(DrawGridTest, RecenterPurgesTheColumnsAndRowsThatLeave)
{
    centre(100, 100); // the first move purges everything: the corner was -128, -128
    // The corner is the centre less 32: 100 - 32 is 68, and 68 & 63 is 4.
    EXPECT_EQ(DrawMapThingie::cornerX, 68);
    EXPECT_EQ(DrawMapThingie::wrappedCornerX, 68 & 63);
    struct Case {
        const char* name;
        int32_t toX, toY;
        int expectedReleased; // of one item in every cell
    };
    // One item fills each of the 64 × 64 cells; a column or a row holds 64 of them, a column plus
    // a row shares one cell (64 + 64 - 1 = 127), and a move of 64 or more clears all 4096.
    const Case cases[] = {
        {"same place", 100, 100, 0},
        {"one column right", 101, 100, 64},
        {"one column left", 99, 100, 64},
        {"one row down", 100, 101, 64},
        {"one column and one row", 101, 101, 127},
        {"63 columns", 163, 100, 63 * 64},
        {"64 columns", 164, 100, 4096},
        {"64 rows up", 100, 36, 4096},
    };
    for (const Case& c : cases) {
        centre(100, 100);
        std::vector<std::unique_ptr<TestItem>> items;
        // Fills the window from the corner (68, 68), one item per cell.
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                items.push_back(std::make_unique<TestItem>(0, static_cast<int16_t>(68 + x), static_cast<int16_t>(68 + y), 0));
                items.back()->AddToDrawList();
            }
        centre(c.toX, c.toY);
        int released = 0;
        for (const auto& i : items) {
            released += i->released;
            // An item is released exactly when it has been unlinked.
            EXPECT_EQ(i->released == 1, i->inList == 0) << c.name;
        }
        EXPECT_EQ(released, c.expectedReleased) << c.name;
        // Marking the items unlisted keeps their destructors from unlinking out of a cleared
        // table.
        DrawMapThingie::Clear(); // the rest are destroyed unlisted
        for (const auto& i : items) i->inList = 0;
        // Puts back the corner that centre(100, 100) leaves, so the next case's first centre moves
        // nothing and purges nothing.
        DrawMapThingie::cornerX = 68;
        DrawMapThingie::cornerY = 68;
        DrawMapThingie::wrappedCornerX = DrawMapThingie::wrappedCornerY = 68 & 63;
    }
}

TEST_F(DrawGridTest, RecenterAcrossTheWrapSeamPurgesOnlyWhatLeaves)
{
    const int32_t w = MapManager::WrapWidth();
    centre(w - 2, 100); // corner w - 34
    TestItem keep(1, static_cast<int16_t>(w - 3), 100, 0);
    keep.AddToDrawList();
    // The centre goes from w - 2 through w - 1 and 0 to 1, so the corner becomes 1 - 32 = -31;
    // only columns w - 34 to w - 32 leave, and keep at w - 3 stays.
    centre(1, 100); // three cells east across the seam: three columns leave
    EXPECT_EQ(DrawMapThingie::cornerX, -31);
    EXPECT_EQ(keep.released, 0);
    EXPECT_EQ(keep.inList, 1);
}

TEST_F(DrawGridTest, PurgeKeepsThePlayerPartyMembersAndStatics)
{
    TestItem player(1, 4, 4, 0, {.player = true});
    TestItem party(2, 4, 4, 1, {.mobile = true, .party = true});
    TestItem stranger(3, 4, 4, 2, {.mobile = true});
    TestItem statik(4, 4, 4, 3, {.purgeable = false});
    TestItem land(5, 4, 4, 0, {.land = true, .purgeable = false});
    for (TestItem* i : {&player, &party, &stranger, &statik, &land}) i->AddToDrawList();
    // Traced: the player is taken out and put back, the party member is unlinked without release,
    // the stranger and the land are released, and the static stays, so the cell reads {1, 4}.
    DrawMapThingie::PurgeCell(DrawMapThingie::CellIndex(4, 4));
    EXPECT_EQ(cell(4, 4), (std::vector<int>{1, 4})); // the player comes back, the static stays
    EXPECT_EQ(draw.redrawAll, 1);
    EXPECT_EQ(party.released, 0);
    EXPECT_EQ(party.inList, 0);
    EXPECT_EQ(stranger.released, 1);
    // The land is released even though it reports not purgeable.
    EXPECT_EQ(land.released, 1);
    EXPECT_EQ(player.released, 0);

    TestItem land2(6, 4, 4, 0, {.land = true});
    land2.AddToDrawList();
    // Only land is released here; the player and the static stay listed.
    DrawMapThingie::PurgeCellLand(4, 4);
    EXPECT_EQ(land2.released, 1);
    EXPECT_EQ(cell(4, 4), (std::vector<int>{1, 4}));
}

TEST_F(DrawGridTest, APurgeGoesOnPastAnItemWhoseReleaseFreesTheOneAfterIt)
{
    // As a body frees its bands: releasing the first item deletes the item listed right after it.
    class Owner : public TestItem {
    public:
        using TestItem::TestItem;
        // Deleting piece runs ~TestItem, which unlinks it from the very list the purge is walking.
        void Release() override
        {
            TestItem::Release();
            delete piece;
            piece = nullptr;
        }
        TestItem* piece = nullptr;
    };
    Owner owner(1, 4, 4, 0);
    owner.piece = new TestItem(2, 4, 4, 1);
    TestItem statik(3, 4, 4, 2, {.purgeable = false});
    TestItem stranger(4, 4, 4, 3, {.mobile = true});
    for (TestItem* i : {static_cast<TestItem*>(&owner), owner.piece, &statik, &stranger}) i->AddToDrawList();
    ASSERT_EQ(cell(4, 4), (std::vector<int>{1, 2, 3, 4}));
    DrawMapThingie::PurgeCell(DrawMapThingie::CellIndex(4, 4));
    EXPECT_EQ(owner.released, 1);
    EXPECT_EQ(owner.piece, nullptr);
    EXPECT_EQ(stranger.released, 1); // the walk went on past the freed item
    EXPECT_EQ(cell(4, 4), (std::vector<int>{3}));
}

TEST_F(DrawGridTest, VisibleOrderRunsBackToFront)
{
    DrawMapThingie::BuildVisibleOrder();
    // Offsets pack the column in the low six bits and the row above them; the order runs by column
    // plus row, then by column.
    ASSERT_EQ(DrawMapThingie::visibleCount, 1977);
    for (int32_t i = 1; i < DrawMapThingie::visibleCount; ++i) {
        const int32_t a = DrawMapThingie::visibleOrder[static_cast<size_t>(i - 1)];
        const int32_t b = DrawMapThingie::visibleOrder[static_cast<size_t>(i)];
        const int32_t sa = (a & 63) + (a >> 6), sb = (b & 63) + (b >> 6);
        EXPECT_TRUE(sa < sb || (sa == sb && (a & 63) < (b & 63))) << i;
    }
    DrawMapThingie::wrappedCornerX = 60;
    DrawMapThingie::wrappedCornerY = 62;
    // Row 3, column 5 with corner (60, 62): (65 & 63) * 64 + (65 & 63) = 65.
    EXPECT_EQ(DrawMapThingie::CellOfOffset(3 * 64 + 5), ((62 + 3) & 63) * 64 + ((60 + 5) & 63));
}

TEST_F(DrawGridTest, RangeQuestionsUseThePlayer)
{
    TestItem item(1, 110, 90, 0);
    EXPECT_EQ(item.IsInUpdateRange(), 0); // no player: nothing is in range
    TestItem player(2, 100, 100, 0, {.player = true});
    SetRangePlayer(&player);
    // The item is 10 cells away from the player on each axis, so a range of 10 reaches it and 9
    // does not.
    EXPECT_EQ(item.IsWithinRangeOfPlayer(10), 1);
    EXPECT_EQ(item.IsWithinRangeOfPlayer(9), 0);
    EXPECT_EQ(item.IsInUpdateRange(), 1);
    // At x 119 the item is 19 columns from the player and drops out of the update range.
    item.locX = 119;
    EXPECT_EQ(item.IsInUpdateRange(), 0);
}

TEST(RectsOverlapTest, OpenBounds)
{
    const WorldRect a{0, 0, 10, 10};
    EXPECT_EQ(RectsOverlap(a, {9, 9, 20, 20}), 1);
    // The right and bottom bounds are open, so rectangles that only share an edge do not overlap.
    EXPECT_EQ(RectsOverlap(a, {10, 0, 20, 10}), 0); // touching edges
    EXPECT_EQ(RectsOverlap(a, {0, 10, 10, 20}), 0);
    EXPECT_EQ(RectsOverlap(a, {-5, -5, 1, 1}), 1);
}

} // namespace
