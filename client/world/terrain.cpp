/** @file Heights a mobile can stand on. */
#include "client/world/terrain.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

// When true, the gatherer drops every mobile whatever the movement class, so no mobile ever blocks
// a step.
bool Terrain::WalkThroughMobiles = false;

namespace {

// While null, GatherSurfaces returns 0 for every cell; the gatherer reads it only from inside a
// VisitCell call made on it, so it is set there.
CellSource* g_source = nullptr;

/** Land tiles that are holes in the world: nothing stands on them. */
bool isVoidLand(uint16_t id)
{
    return id == 2 || (id >= 430 && id <= 437) || id == 475;
}

bool ghostPassesGraphic(uint16_t g)
{
    return g == 1682 || g == 1781 || g == 1782 || g == 2118 || g == 2163;
}

// Land by class: free gives stand and bridge with no blocking bit; a sea mount gets all three bits
// (7) on wet land and the blocking bit alone on dry; other classes get the blocking bit alone on
// impassable land and all three bits otherwise.
uint16_t landKind(const CellThing& t, int32_t cls)
{
    if (cls == kMoveFree) return kSurfaceStand | kSurfaceBridge;
    if (cls == kMoveSea) return (t.flags & kTileWet) != 0 ? 7 : kSurfaceBlocks;
    return (t.flags & kTileImpassable) != 0 ? kSurfaceBlocks : 7;
}

/** Kind of an item; 0 gives no entry. Sea mounts skip dry items (-1). */
int32_t itemKind(const CellThing& t, int32_t cls)
{
    // For other classes an impassable item only blocks, a passable surface blocks and can be stood
    // on, a passable bridge without the surface flag gives the bridge bit alone, and a passable
    // item with neither flag gives 0, which the caller drops.
    if (cls == kMoveFree) return kSurfaceStand | kSurfaceBridge;
    if (cls == kMoveSea) return (t.flags & kTileWet) != 0 ? (kSurfaceStand | kSurfaceBridge) : -1;
    int32_t kind = 0;
    if ((t.flags & (kTileImpassable | kTileSurface)) != 0) kind |= kSurfaceBlocks;
    if ((t.flags & kTileImpassable) == 0) {
        if ((t.flags & kTileSurface) != 0) kind |= kSurfaceStand;
        if ((t.flags & kTileBridge) != 0) kind |= kSurfaceBridge;
    }
    // A ghost passes a server item that is movable or flagged ghost-passable, a static only when
    // flagged, and the listed graphics always; only the blocking bit is removed, so a surface can
    // still be stood on.
    if (cls == kMoveGhost) {
        const bool passes = t.serverObject ? (t.movable || (t.flags & kTileGhostPassable) != 0)
                                           : (t.flags & kTileGhostPassable) != 0;
        if (ghostPassesGraphic(t.graphic) || passes) kind &= ~kSurfaceBlocks;
    }
    // These server-item graphics lose the blocking bit for every class that reaches here.
    if (t.serverObject && ((t.graphic >= 14662 && t.graphic <= 14692) || t.graphic == 130)) kind &= ~kSurfaceBlocks;
    return kind;
}

// Turns the things of one cell into surface entries written one after another into out_, stopping
// the cell walk once kMaxSurfaces entries are held.
class Gatherer final : public CellVisitor {
public:
    Gatherer(SurfaceEntry* out, int32_t cls) : out_(out), cls_(cls) {}
    bool Visit(const CellThing& t) override
    {
        if (count_ >= kMaxSurfaces) return false;
        SurfaceEntry e;
        e.object = t.object;
        switch (t.kind) {
        case CellThing::Kind::Land:
            if (isVoidLand(t.graphic)) return true;
            e.kind = landKind(t, cls_);
            e.land = true;
            std::copy(t.zAt, t.zAt + 8, e.zAt);
            e.bottom = static_cast<int16_t>(t.bottom);
            e.top = static_cast<int16_t>(t.top);
            e.height = static_cast<int16_t>(t.top - t.bottom);
            break;
        case CellThing::Kind::Item: {
            if (t.effect) return true;
            const int32_t kind = itemKind(t, cls_);
            // Covers both the sea mount's -1 for dry items and a kind of 0.
            if (kind <= 0) return true;
            e.kind = static_cast<uint16_t>(kind);
            e.bottom = static_cast<int16_t>(t.bottom);
            e.top = static_cast<int16_t>(t.top);
            e.height = static_cast<int16_t>(t.height);
            break;
        }
        case CellThing::Kind::Mobile:
            if (Terrain::WalkThroughMobiles || cls_ == kMoveGhost || cls_ == kMoveFree) return true;
            // A walker is not blocked by ghosts, nor by any mobile while the source's
            // ThirdPairEqual holds.
            if (cls_ == kMoveWalk && (t.ghost || g_source->ThirdPairEqual())) return true;
            // On a sea mount a mobile still takes an entry, but with no kind bits neither
            // GetStepHeights nor ChooseWalkZ uses it; its height is a fixed 16.
            e.kind = cls_ == kMoveWalk ? kSurfaceBlocks : 0;
            e.bottom = static_cast<int16_t>(t.bottom);
            e.top = static_cast<int16_t>(t.bottom + 16);
            e.height = 16;
            break;
        }
        out_[count_++] = e;
        return count_ < kMaxSurfaces;
    }
    int32_t count() const { return count_; }

private:
    SurfaceEntry* out_;
    int32_t cls_;
    int32_t count_ = 0;
};

/**
 * Room for the entries of one cell, left unset: the gatherer writes every entry it counts, and
 * only those are read. (An array of entries would clear all of them on every step tried.)
 */
struct SurfaceScratch {
    // The empty constructor leaves the union member unconstructed, so no entry is zeroed.
    SurfaceScratch() {}
    union {
        // One slot beyond what the gatherer fills, for the sentinel ChooseWalkZ appends after a
        // full cell.
        SurfaceEntry entries[kMaxSurfaces + 1];
    };
};

/** The entries of the cells gathered while a Terrain::GatherMemo is held. */
struct Memo {
    struct Key {
        int32_t x, y, cls;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return HashCell(k.x, k.y, k.cls); }
    };
    bool active = false;
    // A cell with no entries is kept too, with count 0, so it is not visited again.
    std::unordered_map<Key, std::pair<uint32_t, uint32_t>, KeyHash> cells; // first entry in pool, count
    std::vector<SurfaceEntry> pool;
};

Memo& memo()
{
    static Memo m;
    return m;
}

} // namespace

Terrain::GatherMemo::GatherMemo()
{
    memo().active = true;
}

// Ending the memo drops every kept cell, so the next search reads the world afresh.
Terrain::GatherMemo::~GatherMemo()
{
    Memo& m = memo();
    m.active = false;
    m.cells.clear();
    m.pool.clear();
}

void Terrain::SetCellSource(CellSource* source)
{
    g_source = source;
}

CellSource* Terrain::Source()
{
    return g_source;
}

int32_t GatherSurfaces(SurfaceEntry* out, int32_t x, int32_t y, int32_t movementClass)
{
    if (g_source == nullptr) return 0;
    Memo& m = memo();
    if (m.active) {
        const auto found = m.cells.find(Memo::Key{x, y, movementClass});
        if (found != m.cells.end()) {
            // The out buffer must hold the kept count, which is at most kMaxSurfaces.
            std::copy_n(m.pool.begin() + found->second.first, found->second.second, out);
            return static_cast<int32_t>(found->second.second);
        }
    }
    Gatherer gatherer(out, movementClass);
    g_source->VisitCell(x, y, gatherer);
    const int32_t count = gatherer.count();
    // The offset stored is the pool size before the append, where the cell's run begins.
    if (m.active) {
        m.cells.emplace(Memo::Key{x, y, movementClass},
                        std::make_pair(static_cast<uint32_t>(m.pool.size()), static_cast<uint32_t>(count)));
        m.pool.insert(m.pool.end(), out, out + count);
    }
    return count;
}

void GetStepHeights(int32_t* low, int32_t* high, int32_t x, int32_t y, int32_t z, int32_t direction,
                    int32_t movementClass)
{
    // Keeps the index into kDirDx, kDirDy and zAt in 0..7; a direction of 9 acts as 1.
    direction &= 7;
    // lo is the floor being left and hi the reach; since hi starts at z, high is never below z +
    // 2.
    int32_t lo = -128, hi = z;
    SurfaceScratch scratch;
    const SurfaceEntry* entries = scratch.entries;
    // The cell behind the step: for direction 2, dx 1 and dy 0, that is (x - 1, y).
    const int32_t n = GatherSurfaces(scratch.entries, x - kDirDx[direction], y - kDirDy[direction], movementClass);
    for (int32_t i = 0; i < n; ++i) {
        const SurfaceEntry& e = entries[i];
        // Land at or below z lifts both bounds to its corner height for the direction; z 10, top
        // 5, corner 6 gives lo 6, hi 10, high 12.
        if (e.land) {
            if (z >= e.top) {
                lo = std::max(lo, static_cast<int32_t>(e.zAt[direction]));
                hi = std::max(hi, static_cast<int32_t>(e.zAt[direction]));
            }
        } else if ((e.kind & kSurfaceBlocks) != 0 && z >= e.top) {
            lo = std::max(lo, static_cast<int32_t>(e.top));
        }
        // Standing exactly on a bridge top widens both bounds to the entry's extent: hi up to
        // bottom + height, lo down to bottom.
        if ((e.kind & kSurfaceBridge) != 0 && e.top == z) {
            hi = std::max(hi, e.bottom + e.height);
            lo = std::min(lo, static_cast<int32_t>(e.bottom));
        }
    }
    *low = lo;
    *high = hi + 2;
}

bool ChooseWalkZ(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t* outZ)
{
    // With no source the player counts as walking.
    const int32_t cls = g_source != nullptr ? g_source->PlayerMovementClass() : kMoveWalk;
    int32_t low = 0, high = 0;
    GetStepHeights(&low, &high, x, y, z, direction, cls);

    SurfaceScratch scratch;
    SurfaceEntry* entries = scratch.entries;
    int32_t n = GatherSurfaces(entries, x, y, cls);
    // By bottom, then by height; equal entries keep their draw order.
    // A cell holds a handful of entries: an insertion sort, stable and without allocation.
    for (int32_t i = 1; i < n; ++i) {
        const SurfaceEntry e = entries[i];
        int32_t j = i;
        for (; j > 0 && (entries[j - 1].bottom > e.bottom ||
                         (entries[j - 1].bottom == e.bottom && entries[j - 1].height > e.height));
             --j)
            entries[j] = entries[j - 1];
        entries[j] = e;
    }
    // A blocker at 128 above everything gathered, so the gap above the highest real entry is also
    // tested; it fits because scratch has one slot beyond kMaxSurfaces.
    SurfaceEntry& sentinel = entries[n++];
    sentinel = SurfaceEntry{};
    sentinel.kind = kSurfaceBlocks;
    sentinel.bottom = sentinel.top = sentinel.height = 128;

    // Candidates are ranked by distance from the higher of z and the floor behind.
    const int32_t start = std::max(z, low);
    int32_t floor = low;
    int32_t highest = -128;
    bool found = false;
    int32_t best = 0;
    int32_t bestDistance = 1000000;
    for (int32_t i = 0; i < n; ++i) {
        const SurfaceEntry& b = entries[i];
        if ((b.kind & kSurfaceBlocks) == 0) continue;
        // A gap of more than 15 between the floor so far and the next blocker's bottom is room to
        // stand; the surfaces before that blocker are tried as its floor.
        if (b.bottom - floor > 15 && i != 0) {
            for (int32_t j = i - 1; j >= 0; --j) {
                const SurfaceEntry& s = entries[j];
                if ((s.kind & (kSurfaceStand | kSurfaceBridge)) == 0) continue;
                // A surface below the top of an earlier blocker is buried, and one within 15 of
                // the blocker above has no headroom.
                if (s.top < highest || b.bottom - s.top <= 15) continue;
                // A standing surface needs its top within reach (at most high); for a bridge its
                // bottom within reach is enough.
                const bool reachable = ((s.kind & kSurfaceStand) != 0 && s.top <= high) ||
                                       ((s.kind & kSurfaceBridge) != 0 && s.bottom <= high);
                if (!reachable) continue;
                // Only a strictly nearer candidate replaces the best, so on a tie the first one
                // found stays.
                const int32_t distance = std::abs(start - s.top);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = s.top;
                    found = true;
                }
            }
        }
        // Traced: low 0, high 12, z 0, one land entry at 0: the land raises floor and highest to
        // 0, then the sentinel leaves a gap of 128, the land is reachable at distance 0, and outZ
        // becomes 0.
        floor = std::max(floor, static_cast<int32_t>(b.top));
        highest = std::max(highest, static_cast<int32_t>(b.top));
    }
    if (found) *outZ = best;
    return found;
}
