/** @file The draw grid's drawing and picking: one dirty rectangle painted back to front, the front-most item under a point, and the world's dirty marks made play-area rectangles. */
#include "client/render/draw_grid.h"

#include "client/render/animated_list.h"
#include "client/render/draw_manager.h"
#include "client/render/effects.h"
#include "client/render/see_through_circle.h"
#include "client/core/config_store.h"
#include "client/render/lights.h"
#include "client/render/scene_state.h"
#include "client/render/world_drawing.h"
#include "client/world/world_objects.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

int32_t DrawGrid::scrollX = 0;
int32_t DrawGrid::scrollY = 0;

namespace {

bool g_translucent = false;

constexpr uint32_t kTranslucentFoliage = 0x20000;

/** Touching counts: apart only when one lies strictly beyond the other. */
bool touches(const WorldRect& item, const WorldRect& dirty)
{
    return !(dirty.bottom < item.top || item.bottom < dirty.top || dirty.right < item.left || item.right < dirty.left);
}

bool contains(const WorldRect& r, int32_t x, int32_t y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

/** An item of a cell list with a copy of its rectangle (set only when the item is listed) and its DrawsPixelsOnly. */
struct CellEntry {
    CDrawItem* item;
    WorldRect rect;
    bool pixelsOnly;
};

/**
 * What the renderer keeps of each cell list, worked out again when the list changed: the union
 * of its items' rectangles, and the items head to tail with their rectangles side by side (a
 * small rectangle's pass reads them without visiting the items it does not touch).
 */
struct CellCache {
    WorldRect bounds;
    std::vector<CellEntry> items;
};
std::array<CellCache, DrawMapThingie::kCells> g_cells;

/** The cell's cache, brought up to date; only for a cell whose list is not empty. */
const CellCache& cellCache(int32_t cell)
{
    const auto c = static_cast<size_t>(cell);
    CellCache& cache = g_cells[c];
    if (DrawMapThingie::boundsStale[c] != 0) {
        CDrawItem* item = DrawMapThingie::table[c];
        WorldRect u = item->rect;
        cache.items.clear();
        for (; item != nullptr; item = item->nextDraw) {
            u.left = std::min(u.left, item->rect.left);
            u.top = std::min(u.top, item->rect.top);
            u.right = std::max(u.right, item->rect.right);
            u.bottom = std::max(u.bottom, item->rect.bottom);
            cache.items.push_back({item, item->rect, item->DrawsPixelsOnly() != 0});
        }
        cache.bounds = u;
        DrawMapThingie::boundsStale[c] = 0;
    }
    return cache;
}

/** The cell's bounds; only for a cell whose list is not empty. */
const WorldRect& cellBounds(int32_t cell)
{
    return cellCache(cell).bounds;
}

/** Items that picking never returns. */
bool neverPicked(const CDrawItem& item)
{
    return item.IsHidden() != 0 || item.IsBigMobComponent() != 0 || item.IsEffect() != 0;
}

/**
 * Calls visit for every listed item front to back until it returns true; returns that item.
 * Cells whose bounds accept refuses are passed over.
 */
template <class Accept, class Visit>
CDrawItem* walkFrontToBack(Accept accept, Visit visit)
{
    for (int32_t i = DrawMapThingie::visibleCount - 1; i >= 0; --i) {
        const int32_t cell = DrawMapThingie::CellOfOffset(DrawMapThingie::visibleOrder[static_cast<size_t>(i)]);
        CDrawItem* tail = DrawMapThingie::table[static_cast<size_t>(cell)];
        if (tail == nullptr || !accept(cellBounds(cell)))
            continue;
        while (tail != nullptr && tail->nextDraw != nullptr)
            tail = tail->nextDraw;
        for (CDrawItem* item = tail; item != nullptr; item = item->prevDraw)
            if (visit(*item))
                return item;
    }
    return nullptr;
}

} // namespace

namespace {

/** Draws the items of one cell that touch the dirty rectangle (world pixels), head to tail. */
void drawCell(int32_t cell, const WorldRect& dirty)
{
    // A cell none of whose items touches the rectangle is passed over whole.
    if (DrawMapThingie::table[static_cast<size_t>(cell)] == nullptr || !touches(cellBounds(cell), dirty))
        return;
    for (CDrawItem* item = DrawMapThingie::table[static_cast<size_t>(cell)]; item != nullptr;) {
        // Read before drawing: nothing may unlink during the pass, but the walk never relies on it.
        CDrawItem* next = item->nextDraw;
        if (touches(item->rect, dirty)) {
            if (item->IsHidden() == 0) {
                item->DrawClip(dirty);
            } else if (item->IsObject() != 0 && (item->GetTileFlags() & kTranslucentFoliage) != 0) {
                g_translucent = true;
                item->DrawClip(dirty);
                g_translucent = false;
            }
        }
        item = next;
    }
}

/** An item of a dirty rectangle's pass, in drawing order, and whether it is drawn as hidden foliage. */
struct Shown {
    CDrawItem* item;
    bool translucent;
};

/** The pass's items, kept between rectangles for their room. */
std::vector<Shown> g_shown;
std::vector<const CellEntry*> g_touching;

/** Adds the entries of one cell whose items touch the dirty rectangle (world pixels), head to tail. */
void touchingEntries(int32_t cell, const WorldRect& dirty, std::vector<const CellEntry*>& out)
{
    if (DrawMapThingie::table[static_cast<size_t>(cell)] == nullptr)
        return;
    const CellCache& cache = cellCache(cell);
    if (!touches(cache.bounds, dirty))
        return;
    for (const CellEntry& entry : cache.items)
        if (touches(entry.rect, dirty))
            out.push_back(&entry);
}

/** How the pass draws an item: not at all (hidden), as itself, or as hidden foliage seen through. */
enum class Showing { No, Yes, Translucent };

Showing showingOf(const CDrawItem& item)
{
    if (item.IsHidden() == 0)
        return Showing::Yes;
    if (item.IsObject() != 0 && (item.GetTileFlags() & kTranslucentFoliage) != 0)
        return Showing::Translucent;
    return Showing::No;
}

void drawShown(const Shown& shown, const WorldRect& dirty)
{
    g_translucent = shown.translucent;
    shown.item->DrawClip(dirty);
    g_translucent = false;
}

/**
 * Lists the items of the touching entries that the pass draws, in drawing order (head to tail,
 * cell after cell). Over a rectangle of at most 64 x 64 pixels the list is made front to back: the
 * pixels the items write from their own art alone are gathered, one bit a pixel; items that only
 * draw pixels (land, objects that are not bodies) whose rectangle's part in the dirty one lies
 * wholly under pixels gathered from items in front of them are left out (what they would draw
 * never shows, hidden or not, so whether they are hidden is not even asked). Larger rectangles
 * list every item shown.
 */
void listShown(const std::vector<const CellEntry*>& touching, const WorldRect& dirty, std::vector<Shown>& shown)
{
    constexpr int32_t kMost = CDrawItem::kCoverWidth;
    const int32_t width = dirty.right - dirty.left;
    const int32_t height = dirty.bottom - dirty.top;
    if (width <= 0 || height <= 0 || width > kMost || height > kMost) {
        for (const CellEntry* entry : touching) {
            const Showing showing = showingOf(*entry->item);
            if (showing != Showing::No)
                shown.push_back({entry->item, showing == Showing::Translucent});
        }
        return;
    }
    std::array<uint64_t, kMost> cover{};
    const auto columns = [](int32_t from, int32_t to) {
        const int32_t n = to - from;
        return (n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1) << from;
    };
    const uint64_t full = columns(0, width);
    int32_t fullRows = 0; // rows from the top wholly gathered, for the common early answer
    for (size_t i = touching.size(); i-- > 0;) {
        const CellEntry& entry = *touching[i];
        CDrawItem* item = entry.item;
        if (entry.pixelsOnly) {
            // The item's rectangle and the pixel around it (rectangles touching it are drawn too),
            // from the cell cache's copy: an item left out is then never read at all.
            const WorldRect& r = entry.rect;
            const int32_t top = std::max(r.top - 1, dirty.top) - dirty.top;
            const int32_t bottom = std::min(r.bottom + 1, dirty.bottom) - dirty.top;
            const int32_t left = std::max(r.left - 1, dirty.left) - dirty.left;
            const int32_t right = std::min(r.right + 1, dirty.right) - dirty.left;
            bool under = true;
            if (top < bottom && left < right && bottom > fullRows) {
                const uint64_t bits = columns(left, right);
                for (int32_t y = std::max(top, fullRows); y < bottom && under; ++y)
                    under = (cover[static_cast<size_t>(y)] & bits) == bits;
            }
            if (under)
                continue;
        }
        const Showing showing = showingOf(*item);
        if (showing == Showing::No)
            continue;
        shown.push_back({item, showing == Showing::Translucent});
        if (showing == Showing::Translucent)
            continue;
        item->AddOpaqueCover(dirty, cover.data());
        while (fullRows < height && cover[static_cast<size_t>(fullRows)] == full)
            ++fullRows;
    }
    std::reverse(shown.begin(), shown.end());
}

void clearForZCut(const BlitRect& rect)
{
    if (!Scene().view.zCutMode)
        return;
    uint16_t* base = GetBlitTarget();
    const BlitRect surface = GetBlitTargetRect();
    for (int32_t y = std::max(rect.top, surface.top); base != nullptr && y < std::min(rect.bottom, surface.bottom); ++y)
        for (int32_t x = std::max(rect.left, surface.left); x < std::min(rect.right, surface.right); ++x)
            base[static_cast<ptrdiff_t>(y) * GetBlitPitch() + x] = 0;
}

/**
 * Which visible cells may touch each 64 x 64 square of the play area: for every square the
 * positions in the visible order of the cells whose bounds reach it (edges included), rising. A
 * small rectangle then visits only the cells of its squares, in the same order, instead of
 * testing every visible cell. The index holds while the cell lists, the scroll, the window's
 * corner and the play area stay as they were when it was built; it is built once the same state
 * has been drawn twice (a lone rectangle after each change is cheaper scanned).
 */
class CellIndex {
public:
    /** The visible-order positions to visit for a rectangle, or null when it is better scanned whole. */
    const std::vector<int32_t>* cellsFor(const BlitRect& rect)
    {
        const BlitRect area = DrawManager::PlayArea();
        const Key key{DrawMapThingie::listChanges, DrawGrid::scrollX, DrawGrid::scrollY, DrawMapThingie::wrappedCornerX,
                      DrawMapThingie::wrappedCornerY, DrawMapThingie::visibleCount, area.right, area.bottom};
        if (!(key == built_)) {
            const bool again = key == seen_;
            seen_ = key;
            if (!again)
                return nullptr;
            build(key);
        }
        // Only rectangles inside the area, not inverted and reaching a few squares.
        if (rect.left < 0 || rect.top < 0 || rect.right > key.width || rect.bottom > key.height || rect.left > rect.right ||
            rect.top > rect.bottom)
            return nullptr;
        const int32_t c0 = rect.left / kSquare, c1 = rect.right / kSquare;
        const int32_t r0 = rect.top / kSquare, r1 = rect.bottom / kSquare;
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMostSquares)
            return nullptr;
        picked_.clear();
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                const auto square = static_cast<size_t>(r * columns_ + c);
                picked_.insert(picked_.end(), entries_.begin() + starts_[square], entries_.begin() + starts_[square + 1]);
            }
        if (c1 > c0 || r1 > r0) {
            std::sort(picked_.begin(), picked_.end());
            picked_.erase(std::unique(picked_.begin(), picked_.end()), picked_.end());
        }
        return &picked_;
    }
    /** The cell of a visible-order position, as the index saw it. */
    int32_t cellAt(int32_t position) const { return cells_[static_cast<size_t>(position)]; }

private:
    static constexpr int32_t kSquare = 64;
    static constexpr int32_t kMostSquares = 16;

    struct Key {
        uint32_t listChanges = 0;
        int32_t scrollX = 0, scrollY = 0, cornerX = 0, cornerY = 0, visibleCount = -1, width = -1, height = -1;
        bool operator==(const Key&) const = default;
    };

    void build(const Key& key)
    {
        built_ = key;
        columns_ = key.width / kSquare + 1;
        rows_ = key.height / kSquare + 1;
        const auto squares = static_cast<size_t>(columns_ * rows_);
        cells_.assign(static_cast<size_t>(std::max(key.visibleCount, 0)), -1);
        // Each visible cell's squares: x from its bounds' left to right, y likewise, both edges included.
        reach_.clear();
        for (int32_t i = 0; i < key.visibleCount; ++i) {
            const int32_t cell = DrawMapThingie::CellOfOffset(DrawMapThingie::visibleOrder[static_cast<size_t>(i)]);
            cells_[static_cast<size_t>(i)] = cell;
            if (DrawMapThingie::table[static_cast<size_t>(cell)] == nullptr)
                continue;
            const WorldRect& b = cellBounds(cell);
            const int64_t left = std::min(b.left, b.right) - int64_t{key.scrollX};
            const int64_t right = std::max(b.left, b.right) - int64_t{key.scrollX};
            const int64_t top = std::min(b.top, b.bottom) - int64_t{key.scrollY};
            const int64_t bottom = std::max(b.top, b.bottom) - int64_t{key.scrollY};
            if (right < 0 || bottom < 0 || left > key.width || top > key.height)
                continue;
            reach_.push_back({i, static_cast<int32_t>(std::max<int64_t>(left, 0) / kSquare),
                              static_cast<int32_t>(std::min<int64_t>(right, key.width) / kSquare),
                              static_cast<int32_t>(std::max<int64_t>(top, 0) / kSquare),
                              static_cast<int32_t>(std::min<int64_t>(bottom, key.height) / kSquare)});
        }
        starts_.assign(squares + 1, 0);
        for (const ReachEntry& r : reach_)
            for (int32_t y = r.r0; y <= r.r1; ++y)
                for (int32_t x = r.c0; x <= r.c1; ++x)
                    ++starts_[static_cast<size_t>(y * columns_ + x) + 1];
        for (size_t s = 0; s < squares; ++s)
            starts_[s + 1] += starts_[s];
        entries_.resize(static_cast<size_t>(starts_[squares]));
        std::vector<int32_t>& next = fill_;
        next.assign(starts_.begin(), starts_.end() - 1);
        for (const ReachEntry& r : reach_)
            for (int32_t y = r.r0; y <= r.r1; ++y)
                for (int32_t x = r.c0; x <= r.c1; ++x)
                    entries_[static_cast<size_t>(next[static_cast<size_t>(y * columns_ + x)]++)] = r.position;
    }

    Key built_;
    Key seen_;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    std::vector<int32_t> cells_;
    std::vector<int32_t> starts_;
    std::vector<int32_t> entries_;
    std::vector<int32_t> fill_;
    std::vector<int32_t> picked_;
    /** A visible cell's squares: columns c0..c1 and rows r0..r1. */
    struct ReachEntry {
        int32_t position, c0, c1, r0, r1;
    };
    std::vector<ReachEntry> reach_;
};

CellIndex& cellIndex()
{
    static CellIndex index;
    return index;
}

} // namespace

void DrawGrid::DrawRect(const BlitRect& rect)
{
    CellIndex& index = cellIndex();
    const std::vector<int32_t>* positions = index.cellsFor(rect);
    if (positions == nullptr) {
        DrawRectScanningEveryCell(rect);
        return;
    }
    clearForZCut(rect);
    const WorldRect dirty{rect.left + scrollX, rect.top + scrollY, rect.right + scrollX, rect.bottom + scrollY};
    std::vector<const CellEntry*>& touching = g_touching;
    touching.clear();
    for (const int32_t position : *positions)
        touchingEntries(index.cellAt(position), dirty, touching);
    std::vector<Shown>& shown = g_shown;
    shown.clear();
    listShown(touching, dirty, shown);
    for (const Shown& item : shown)
        drawShown(item, dirty);
}

void DrawGrid::DrawRectScanningEveryCell(const BlitRect& rect)
{
    clearForZCut(rect);
    const WorldRect dirty{rect.left + scrollX, rect.top + scrollY, rect.right + scrollX, rect.bottom + scrollY};
    for (int32_t i = 0; i < DrawMapThingie::visibleCount; ++i)
        drawCell(DrawMapThingie::CellOfOffset(DrawMapThingie::visibleOrder[static_cast<size_t>(i)]), dirty);
}

bool DrawGrid::DrawingTranslucent()
{
    return g_translucent;
}

namespace {

/** Land above the cut level is not picked while the z cut is on. */
bool landPickable(const CDrawItem& land)
{
    const ViewCutState& view = Scene().view;
    return !view.zCutMode || land.z <= view.zCutLevel;
}

/** An object the see-through circle fades while the circle is on is not picked. */
bool insideSeeThroughCircle(const CDrawItem& object)
{
    return UseCircleTrans != 0 && SeeThroughCircle::Occludes(object) != 0;
}

/** The map land graphic of a land tile; -1 for any other item. */
int32_t landGraphicOf(const CDrawItem& item)
{
    const auto* land = dynamic_cast<const CLandTile*>(&item);
    return land != nullptr ? land->landGraphic : -1;
}

/** The art id (graphic plus offset) of an object; -1 for any other item. */
int32_t itemArtOf(const CDrawItem& item)
{
    const auto* object = dynamic_cast<const CObj*>(&item);
    return object != nullptr ? object->TileId() : -1;
}

} // namespace

CDrawItem* DrawGrid::PickAt(int32_t x, int32_t y, bool excludeLand)
{
    const int32_t wx = x + scrollX;
    const int32_t wy = y + scrollY;
    const auto holds = [&](const WorldRect& r) { return contains(r, wx, wy); };
    return walkFrontToBack(holds, [&](const CDrawItem& item) {
        if (!contains(item.rect, wx, wy) || neverPicked(item))
            return false;
        if (item.IsLand() != 0) {
            if (excludeLand || !landPickable(item))
                return false;
            const int32_t dx = wx - item.rect.left;
            const int32_t dy = wy - item.rect.top;
            return 20 < dx + dy && dx + dy < 66 && -22 <= dy - dx && dy - dx <= 22;
        }
        if (item.IsObject() != 0 && insideSeeThroughCircle(item))
            return false;
        return WorldDrawing::ObjectHit(item, wx, wy);
    });
}

CDrawItem* DrawGrid::PickNearestLand(int32_t x, int32_t y)
{
    const int32_t wx = x + scrollX;
    const int32_t wy = y + scrollY;
    CDrawItem* nearest = nullptr;
    int32_t best = 9999;
    walkFrontToBack([&](const WorldRect& r) { return contains(r, wx, wy); }, [&](CDrawItem& item) {
        if (item.IsLand() != 0 && contains(item.rect, wx, wy)) {
            int32_t cx = 0;
            int32_t cy = 0;
            item.GetRectCentre(cx, cy);
            const int32_t distance = std::abs(wx - cx) + std::abs(wy - cy);
            if (distance < best) {
                best = distance;
                nearest = &item;
            }
        }
        return false;
    });
    return nearest;
}

void DrawGrid::InvalidateLandGraphic(int32_t landId)
{
    for (const CDrawItem* head : DrawMapThingie::table)
        for (const CDrawItem* item = head; item != nullptr; item = item->nextDraw)
            if (item->IsLand() != 0) {
                const int32_t graphic = landGraphicOf(*item);
                if (graphic >= 0 && (graphic & 0x7FFF) == (landId & 0x7FFF))
                    item->Invalidate();
            }
}

void DrawGrid::ReinsertItemsWithArt(int32_t itemArtId)
{
    // Collected first: re-adding an item may put it into a cell the walk has not reached yet.
    std::vector<CDrawItem*> found;
    for (CDrawItem* head : DrawMapThingie::table)
        for (CDrawItem* item = head; item != nullptr; item = item->nextDraw)
            if (item->IsObject() != 0 && item->IsMobile() == 0 && itemArtOf(*item) == itemArtId)
                found.push_back(item);
    for (CDrawItem* item : found) {
        item->RemoveFromDrawList();
        item->AddToDrawList();
    }
}

void DrawGrid::InvalidateWorldRect(const WorldRect& rect)
{
    const BlitRect r{rect.left - scrollX, rect.top - scrollY, rect.right - scrollX, rect.bottom - scrollY};
    DrawManager::DirtyRect(&r);
}

void RenderWorldServices::CalcScreenRect(CDrawItem& item)
{
    WorldDrawing::CalcScreenRect(item);
}

void RenderWorldServices::DrawClip(CDrawItem& item, const WorldRect& clip)
{
    WorldDrawing::DrawClip(item, clip);
}

void RenderWorldServices::AddOpaqueCover(const CDrawItem& item, const WorldRect& clip, uint64_t* rows)
{
    WorldDrawing::AddOpaqueCover(item, clip, rows);
}

int32_t RenderWorldServices::OrderKey(const CDrawItem& item)
{
    return WorldDrawing::OrderKey(item);
}

int RenderWorldServices::IsHidden(const CDrawItem& item)
{
    return WorldDrawing::IsHidden(item);
}

void RenderWorldServices::AddToDrawList(CDrawItem& item)
{
    WorldDrawing::AddToDrawList(item);
}

void RenderWorldServices::RemoveFromDrawList(CDrawItem& item)
{
    WorldDrawing::RemoveFromDrawList(item);
}

void RenderWorldServices::InvalidateLightArea(const CDrawItem& item)
{
    if (item.IsObject() != 0) Lights::InvalidateLightArea(static_cast<const CObj&>(item));
}

void RenderWorldServices::AddSceneLight(int32_t delta)
{
    Scene().lights.personalLevel += delta;
}

void RenderWorldServices::InvalidateMobileLights(CMobile& mobile)
{
    Lights::InvalidateMobileLights(mobile);
}

void RenderWorldServices::ViewCentred(int32_t x, int32_t y)
{
    const WalkState& walk = Walk::State();
    const CPlayerMobile* p = World().player;
    if (p != nullptr && p->offMap == 0 && walk.count > 0)
        WorldView::FollowCell(p->locX, p->locY, walk.scrollX, walk.scrollY);
    else
        WorldView::FollowCell(x, y, 0, 0);
    WorldView::UpdateRoofCutoff();
}

void RenderWorldServices::CellsRenumbered(int32_t dx, int32_t dy)
{
    // The picture stays: the scroll takes the cells' new world pixels, so that following the
    // step moves what stands in view pixels (flying effects, weather) by the step alone.
    DrawGrid::scrollX += (dx - dy) * 22;
    DrawGrid::scrollY += (dx + dy) * 22;
    RenumberEffectCells(dx, dy);
}

void RenderWorldServices::FollowPlayerStep(int32_t x, int32_t y, int32_t offsetX, int32_t offsetY, bool moved)
{
    WorldView::FollowCell(x, y, offsetX, offsetY);
    if (moved)
        WorldView::UpdateRoofCutoff();
}

void RenderWorldServices::AnimatedListAdd(CMobile& mobile)
{
    AnimatedList::Add(mobile);
}

void RenderWorldServices::AnimatedListRemove(CMobile& mobile)
{
    AnimatedList::Remove(mobile, true);
}

void RenderWorldServices::RedrawAll()
{
    DrawManager::RedrawAll();
}

RenderWorldServices& renderWorldServices()
{
    static RenderWorldServices instance;
    return instance;
}
