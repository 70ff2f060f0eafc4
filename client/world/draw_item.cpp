/** @file The draw item base, its list rules, and the draw grid's cells, re-centring and purges. */
#include "client/world/draw_item.h"

#include "client/world/world_draw_services.h"

#include "client/core/kz_report.h"
#include "client/data/map_manager.h"

#include <algorithm>
#include <cstdlib>

// Each entry heads the sorted draw list of one cell of the 64-by-64 grid that the purges and
// CellOfOffset index as row times 64 plus column; a null head is an empty cell.
std::array<CDrawItem*, DrawMapThingie::kCells> DrawMapThingie::table{};
// Starting corner of the 64-cell window; Clear puts it back, and the first Recenter compares the
// map centre minus 32 against it.
int32_t DrawMapThingie::cornerX = -128;
int32_t DrawMapThingie::cornerY = -128;
// The corner taken modulo 64, so the grid works as a ring: for example -2 & 63 gives 62.
int32_t DrawMapThingie::wrappedCornerX = 0;
int32_t DrawMapThingie::wrappedCornerY = 0;
std::array<uint8_t, DrawMapThingie::kCells> DrawMapThingie::visited{};
std::array<int32_t, DrawMapThingie::kCells> DrawMapThingie::visibleOrder{};
int32_t DrawMapThingie::visibleCount = 0;
// A cell marked 1 needs its bounds worked out again; every cell starts marked, and linking,
// unlinking or clearing marks the cells they touch.
std::array<uint8_t, DrawMapThingie::kCells> DrawMapThingie::boundsStale = [] {
    std::array<uint8_t, DrawMapThingie::kCells> all{};
    all.fill(1);
    return all;
}();
// Bumped by every link, unlink and clear, so a reader can tell that some list changed by comparing
// its count.
uint32_t DrawMapThingie::listChanges = 0;

namespace {

// Not owned; with it null, every check against the player's range gives 0.
const CDrawItem* g_rangePlayer = nullptr;

} // namespace

// The comparisons are strict, so rectangles that only share an edge do not overlap: a.right 10 and
// b.left 10 give 0.
int RectsOverlap(const WorldRect& a, const WorldRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom ? 1 : 0;
}

void SetRangePlayer(const CDrawItem* player)
{
    g_rangePlayer = player;
}

const CDrawItem* GetRangePlayer()
{
    return g_rangePlayer;
}

CDrawItem::~CDrawItem()
{
    // Derived destructors have run, so only the base unlink is safe here; the world classes
    // take themselves out of the list in their own destructors first.
    if (inList != 0) UnlinkFromDrawList();
    validTag = 0;
    rect = {};
    nextDraw = prevDraw = nullptr;
    inList = 0;
}

// Deletes the item, so it must have been made with new, and the caller must not touch it
// afterwards.
void CDrawItem::Release()
{
    delete this;
}

void CDrawItem::AddToDrawList()
{
    LinkIntoDrawList();
}

void CDrawItem::RemoveFromDrawList()
{
    UnlinkFromDrawList();
}

// A square, not a circle: with range 2, an item at (10,10) counts as in range of (12,8), because
// both differences are 2.
int CDrawItem::IsWithinRange(int32_t range, int32_t x, int32_t y) const
{
    return std::abs(locX - x) <= range && std::abs(locY - y) <= range ? 1 : 0;
}

int CDrawItem::IsWithinRangeOfPlayer(int32_t range) const
{
    const CDrawItem* player = g_rangePlayer;
    if (player == nullptr) return 0;
    return IsWithinRange(range, player->locX, player->locY);
}

int CDrawItem::IsInUpdateRange() const
{
    const CDrawItem* player = g_rangePlayer;
    return IsWithinRangeOfPlayer(player != nullptr ? player->GetUpdateRange() : 18);
}

// The list steps below run for every land cell of every view built: each field is read once.

void CDrawItem::LinkIntoDrawList()
{
    if (inList != 0) RemoveFromDrawList();
    orderKey = DrawOrderKey();
    const int32_t x = locX;
    const int32_t y = locY;
    // The row key orders items back to front by x plus y; the column key adds the map width so
    // that it stays positive while y is below that width.
    rowKey = x + y;
    columnKey = x + MapManager::MapWidth() - y;
    // A cell shift lists the item away from its own location: shift 1 at (10,10) links it into
    // cell (11,9).
    const int32_t shift = HasCellShift() != 0 ? cellShift : 0;
    LinkIntoCell(x + shift, y - shift);
}

void CDrawItem::LinkIntoCell(int32_t cellX, int32_t cellY)
{
    if (inList != 0) UnlinkFromDrawList();
    const int32_t cell = DrawMapThingie::CellIndex(cellX, cellY);
    listCell = cell;
    CDrawItem*& head = DrawMapThingie::table[static_cast<size_t>(cell)];
    DrawMapThingie::boundsStale[static_cast<size_t>(cell)] = 1;
    ++DrawMapThingie::listChanges;
    // Keys rise along the list. A new item goes after every item with a lower or equal key, except
    // that a land item goes before the first non-land item with its key: among keys 3, 5, 5, 7, a
    // non-land 5 goes before the 7 and a land 5 goes before the first 5.
    CDrawItem* before = nullptr; // the last item passed
    CDrawItem* r = head;
    if (r != nullptr) {
        const int32_t key = orderKey;
        const bool land = IsLand() != 0;
        while (r != nullptr) {
            const int32_t other = r->orderKey;
            if (key < other || (key == other && land && r->IsLand() == 0)) break;
            before = r;
            r = r->nextDraw;
        }
    }
    prevDraw = before;
    nextDraw = r;
    if (before != nullptr)
        before->nextDraw = this;
    else
        head = this;
    if (r != nullptr) r->prevDraw = this;
    inList = 1;
    // The screen rectangle is worked out only once the item is linked, and that new area is
    // redrawn unless the item is hidden.
    CalcScreenRect();
    if (IsHidden() == 0) worldDraw().InvalidateWorldRect(rect);
}

void CDrawItem::UnlinkFromDrawList()
{
    unlink(true);
}

void CDrawItem::UnlinkQuietly()
{
    unlink(false);
}

// markDirty decides whether the old screen area gets redrawn; the purges pass false. The cell
// comes from listCell, or from the list cell coordinates when listCell is -1.
void CDrawItem::unlink(bool markDirty)
{
    const bool listed = inList != 0;
    if (markDirty && listed && IsHidden() == 0) worldDraw().InvalidateWorldRect(rect);
    const int32_t listedCell = listCell;
    if (listedCell >= 0) DrawMapThingie::boundsStale[static_cast<size_t>(listedCell)] = 1;
    ++DrawMapThingie::listChanges;
    CDrawItem* const next = nextDraw;
    CDrawItem* const prev = prevDraw;
    if (next != nullptr) next->prevDraw = prev;
    if (prev != nullptr) {
        prev->nextDraw = next;
    } else {
        const int32_t cell = listedCell >= 0 ? listedCell : DrawMapThingie::CellIndex(ListCellX(), ListCellY());
        CDrawItem*& head = DrawMapThingie::table[static_cast<size_t>(cell)];
        DrawMapThingie::boundsStale[static_cast<size_t>(cell)] = 1;
        if (head == this) {
            head = next;
        } else if (listed) {
            KZReport::error("CDrawItem::RemoveFromDrawList(): code would have asserted because "
                            "'DrawMapThingie::table[locY][locX] == this' evaluates to 0. Repairing the cell heads.\n");
            for (CDrawItem*& slot : DrawMapThingie::table)
                if (slot == this) slot = next;
        }
    }
    inList = 0;
    listCell = -1;
    prevDraw = nextDraw = nullptr;
}

void CDrawItem::Invalidate() const
{
    if (IsValid() && inList != 0) worldDraw().InvalidateWorldRect(rect);
}

void CDrawItem::Invalidate(const CDrawItem* item)
{
    if (item != nullptr) item->Invalidate();
}

void CDrawItem::GetRectCentre(int32_t& x, int32_t& y) const
{
    // Integer division: left 10 and right 15 give 12.
    x = (rect.left + rect.right) / 2;
    y = (rect.top + rect.bottom) / 2;
}

void DrawMapThingie::Clear()
{
    // Drops every cell head without unlinking or releasing the items.
    table = {};
    boundsStale.fill(1);
    ++listChanges;
    visited.fill(0);
    wrappedCornerX = wrappedCornerY = 0;
    cornerX = cornerY = -128;
}

void DrawMapThingie::BuildVisibleOrder()
{
    visibleCount = 0;
    // Collects window offsets in a diamond around the centre (32,32), ordered by rising dx plus
    // dy, which is back to front. The first diagonal, sum 31, needs 2dx minus 31 to lie within 29
    // of zero, so dx runs from 1 to 30: 30 cells.
    for (int32_t sum = 31; sum <= 97; ++sum)
        for (int32_t dx = 0; dx < 64; ++dx) {
            const int32_t dy = sum - dx;
            if (dy < 0 || dy >= 64 || dx - dy < -29 || dx - dy > 29) continue;
            visibleOrder[static_cast<size_t>(visibleCount++)] = dy * 64 + dx;
        }
}

int32_t DrawMapThingie::CellOfOffset(int32_t offset)
{
    // An offset is dy times 64 plus dx. Adding dy times 64 leaves the low six bits alone, so the
    // column is corner plus dx. With a wrapped corner of (60,0), offset 5 times 64 plus 10 becomes
    // row 5, column 6, which is cell 326.
    return ((wrappedCornerY + (offset >> 6)) & 63) * 64 + ((wrappedCornerX + offset) & 63);
}

void DrawMapThingie::Recenter()
{
    int32_t newX = MapManager::CenterX - 32;
    int32_t newY = MapManager::CenterY - 32;
    if (newX == cornerX && newY == cornerY) return;
    int32_t oldX = cornerX;
    int32_t oldY = cornerY;
    const int32_t wrapW = MapManager::WrapWidth();
    const int32_t wrapH = MapManager::WrapHeight();
    // When the old centre is inside the wrap and the window crosses the seam, the old corner moves
    // by a whole wrap so that the step stays small: with a wrap width of 6144, an old x of 6140
    // and a new x of -2 becomes -4 and 6144, a step of 2.
    if (oldX + 32 < wrapW) {
        if (oldX >= wrapW - 64 && newX < 0) oldX -= wrapW;
        if (oldX < 0 && newX > wrapW - 64) oldX += wrapW;
    }
    if (oldY + 32 < wrapH) {
        if (oldY >= wrapH - 64 && newY < 0) oldY -= wrapH;
        if (oldY < 0 && newY > wrapH - 64) oldY += wrapH;
    }
    const int32_t dx = newX - oldX;
    const int32_t dy = newY - oldY;
    if (std::abs(dx) >= 64 || std::abs(dy) >= 64) {
        PurgeAll();
    } else {
        const auto purgeColumn = [](int32_t x) {
            for (int32_t y = 0; y < 64; ++y) PurgeCell(y * 64 + (x & 63));
        };
        const auto purgeRow = [](int32_t y) {
            for (int32_t x = 0; x < 64; ++x) PurgeCell((y & 63) * 64 + x);
        };
        // The columns passed over, -4 and -3 in that example, are ring columns 60 and 61. The old
        // window left them and the new one reuses them, so they are emptied before they are filled
        // again.
        for (int32_t x = std::min(oldX, newX); x < std::max(oldX, newX); ++x) purgeColumn(x);
        for (int32_t y = std::min(oldY, newY); y < std::max(oldY, newY); ++y) purgeRow(y);
    }
    cornerX = newX;
    cornerY = newY;
    wrappedCornerX = newX & 63;
    wrappedCornerY = newY & 63;
}

void DrawMapThingie::PurgeAll()
{
    // Two thirds of the cells lie outside any view and are empty: only listed cells are walked.
    const CDrawItem* const* heads = table.data();
    for (int32_t i = 0; i < kCells; ++i)
        if (heads[i] != nullptr) PurgeCell(i);
}

namespace {

/** The purge walk of one cell; landOnly restricts it to land items. */
void purge(int32_t index, bool landOnly)
{
    CDrawItem* player = nullptr;
    CDrawItem* const& head = DrawMapThingie::table[static_cast<size_t>(index)];
    CDrawItem* item = head;
    while (item != nullptr) {
        // A full purge takes land and purgeable items, and a land purge takes only land. A party
        // member that is a mobile is unlinked but kept alive.
        const bool take = landOnly ? item->IsLand() != 0 : item->IsPurgeable() != 0 || item->IsLand() != 0;
        if (!take) {
            item = item->nextDraw;
            continue;
        }
        item->UnlinkQuietly();
        if (item->IsPlayer() != 0) {
            worldDraw().RedrawAll();
            player = item;
        } else if (item->IsMobile() == 0 || item->IsPartyMember() == 0) {
            item->Release();
        }
        // A release may free other items of this very cell (a body frees its bands), so no link
        // read before it is trusted: the walk starts again at the head, where only kept items
        // stand before the next one to take.
        item = head;
    }
    // The player is linked back in only after the walk; linked any earlier, the restart from the
    // head could meet it and take it again.
    if (player != nullptr) player->AddToDrawList();
}

} // namespace

void DrawMapThingie::PurgeCell(int32_t index)
{
    purge(index, false);
}

void DrawMapThingie::PurgeCellLand(int32_t x, int32_t y)
{
    purge(CellIndex(x, y), true);
}

CDrawItem* DrawMapThingie::GetTopItem(int32_t x, int32_t y)
{
    CDrawItem* item = table[static_cast<size_t>(CellIndex(x, y))];
    while (item != nullptr && item->nextDraw != nullptr) item = item->nextDraw;
    return item;
}

int32_t DrawMapThingie::CountListed()
{
    int32_t n = 0;
    for (const CDrawItem* head : table)
        for (const CDrawItem* item = head; item != nullptr; item = item->nextDraw) ++n;
    return n;
}
