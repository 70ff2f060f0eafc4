/** @file The world side of the map blocks. */
#include "client/world/map_view.h"

#include "client/core/effect_services.h"
#include "client/data/map_manager.h"
#include "client/world/draw_item.h"
#include "client/world/map_cell_source.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/walk.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <vector>

namespace {

std::array<int32_t, 36> g_loaded = [] {
    std::array<int32_t, 36> a{};
    a.fill(-1);
    return a;
}();
bool g_underLand = false;
int32_t g_cutHeight = 0;

constexpr int32_t kWindowBlocks = 6;
constexpr int32_t kViewRadius = 18;
int32_t g_landRadius = kViewRadius;
constexpr uint16_t kOutsideLand = 580;

bool inWindow(int32_t blockX, int32_t blockY, int32_t cornerX, int32_t cornerY)
{
    return blockX >= cornerX && blockX < cornerX + kWindowBlocks && blockY >= cornerY &&
           blockY < cornerY + kWindowBlocks;
}

int32_t wrapOnce(int32_t v, int32_t size)
{
    if (v < 0) return v + size;
    if (v >= size) return v - size;
    return v;
}

/**
 * The window holds blocks as the view places them: with the centre in the wrapping world the
 * blocks past its edges are the wrapped blocks, placed beyond the edge as the land is. A slot's
 * key tells the placed block (offset so that blocks west or north of the edge count too).
 */
constexpr int32_t kKeyMargin = 16;
int32_t blockKey(int32_t blockX, int32_t blockY)
{
    return (blockX + kKeyMargin) * (MapManager::BlocksHigh() + 2 * kKeyMargin) + blockY + kKeyMargin;
}
int32_t keyBlockX(int32_t key)
{
    return key / (MapManager::BlocksHigh() + 2 * kKeyMargin) - kKeyMargin;
}
int32_t keyBlockY(int32_t key)
{
    return key % (MapManager::BlocksHigh() + 2 * kKeyMargin) - kKeyMargin;
}

/** The map block shown at window block (blockX, blockY); false when none is. */
bool shownBlock(int32_t blockX, int32_t blockY, int32_t& mapBlockX, int32_t& mapBlockY)
{
    mapBlockX = blockX;
    mapBlockY = blockY;
    if (MapManager::CenterX >= 0 && MapManager::CenterX < MapManager::WrapWidth()) {
        mapBlockX = wrapOnce(blockX, MapManager::WrapWidth() >> 3);
        mapBlockY = wrapOnce(blockY, MapManager::WrapHeight() >> 3);
    }
    return mapBlockX >= 0 && mapBlockY >= 0 && mapBlockX < MapManager::BlocksWide() &&
           mapBlockY < MapManager::BlocksHigh();
}

void loadBlock(int32_t blockX, int32_t blockY, int32_t mapBlockX, int32_t mapBlockY)
{
    const int32_t n = mapBlockX * MapManager::BlocksHigh() + mapBlockY;
    for (const StaticsRecord& r : MapManager::ReadStatics(n)) {
        const uint16_t graphic = r.graphic < 0x4000 ? r.graphic : 1;
        CObj* obj = NewStaticObj(graphic);
        if (obj == nullptr) continue;
        const ItemTileEntry& tile = TileData::Item(graphic);
        if ((tile.flags & TILE_LIGHT_SOURCE) != 0) obj->direction = tile.quality;
        obj->hue = r.hue;
        obj->PlaceAt(blockX * 8 + r.x, blockY * 8 + r.y, r.z);
    }
    const auto free = std::find(g_loaded.begin(), g_loaded.end(), -1);
    if (free != g_loaded.end()) *free = blockKey(blockX, blockY);
}

bool hasLandAt(int32_t x, int32_t y)
{
    for (CDrawItem* item = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(x, y))];
         item != nullptr; item = item->nextDraw)
        if (item->IsLand() && item->locX == x && item->locY == y) return true;
    return false;
}

/** The land item of a cell; the tile id comes from the wrapped cell, the item stands at (x, y). */
void createLand(LandCellReader& cells, int32_t x, int32_t y, bool wrapped)
{
    int32_t cx = x, cy = y;
    uint16_t id = 0;
    if (wrapped) {
        cx = wrapOnce(x, MapManager::WrapWidth());
        cy = wrapOnce(y, MapManager::WrapHeight());
        id = cells.LandTileId(cx, cy);
    } else if (x < MapManager::WrapWidth() || x >= MapManager::MapWidth() || y < 0 || y >= MapManager::WrapHeight()) {
        id = kOutsideLand;
    } else {
        id = cells.LandTileId(cx, cy);
    }
    const LandShape shape = GetLandShape(cells, cx, cy, id, TileData::Land(id & 0x3FFF).textureId != 0);
    CLandTile* land = nullptr;
    if (shape.sloped) {
        CSlopedLandTile* sloped = NewSlopedLandTile(shape.id, x, y, shape.corners);
        land = sloped;
    } else {
        land = NewLandTile(shape.id, x, y, shape.z);
    }
    if (land != nullptr) land->AddToDrawList();
}

/** Releases the statics the window placed for which leave(static) holds. */
template <typename Leave>
void releaseStatics(Leave leave)
{
    WorldState& w = World();
    for (CObj* obj = w.world.head; obj != nullptr;) {
        CObj* next = obj->worldLinks.next;
        // Statics only: an object of the server's keeps its place in the object lists also when
        // the server gave it serial 0 (as a login may give the player), and is never released here.
        if (obj->GetSerial() == 0 && dynamic_cast<const CDynamicObj*>(obj) == nullptr && !obj->IsMultiComponent() &&
            leave(*obj)) {
            obj->RemoveFromWorld();
            obj->Release();
        }
        obj = next;
    }
}

/**
 * The server's objects placed in the world that no draw list holds (foliage a winter leaves out)
 * go as the purge of the draw grid lets the listed ones go: the player and the party's mobiles stay.
 * Looked up again by serial before each release, since a release may free others with it.
 */
void releaseUnlisted()
{
    std::vector<uint32_t> serials;
    for (CObj* o = World().world.head; o != nullptr; o = o->worldLinks.next) {
        if (o->inList != 0 || o->IsPurgeable() == 0 || o->IsPlayer() != 0 || o->IsMultiComponent()) continue;
        if (o->IsMobile() != 0 && o->IsPartyMember() != 0) continue;
        if (const auto* d = dynamic_cast<const CDynamicObj*>(o)) serials.push_back(d->serial);
    }
    for (uint32_t serial : serials) {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        if (o != nullptr && o->offMap == 0 && o->inList == 0) CObjectManager::DeleteObject(serial);
    }
}

/**
 * What the view holds at a place besides the listed items moves with them across the seam: the
 * statics window (its corner and its blocks), the steps a mobile has still to take (else the
 * range check sees it a world's width away), the placed objects out of every draw list, and the
 * pieces of a multi the range check took off the map (else they never come back where the house
 * stands now).
 */
void shiftHeldPlaces(int32_t shiftX, int32_t shiftY)
{
    const int32_t blocksX = shiftX / 8, blocksY = shiftY / 8;
    if (MapManager::WindowCornerX != -9999) {
        MapManager::WindowCornerX += blocksX;
        MapManager::WindowCornerY += blocksY;
    }
    for (int32_t& key : g_loaded)
        if (key >= 0) key = blockKey(keyBlockX(key) + blocksX, keyBlockY(key) + blocksY);
    for (CMobile* m = World().mobiles.head; m != nullptr; m = m->mobileLinks.next) {
        if (m->offMap != 0) continue;
        if (m->inList == 0) {
            m->locX = static_cast<int16_t>(m->locX + shiftX);
            m->locY = static_cast<int16_t>(m->locY + shiftY);
        }
        for (int32_t i = 0; i < m->queueCount; ++i) {
            MoveStep& step = m->moveQueue[static_cast<size_t>(i)];
            step.x = static_cast<int16_t>(step.x + shiftX);
            step.y = static_cast<int16_t>(step.y + shiftY);
        }
        m->prevX += shiftX;
        m->prevY += shiftY;
    }
    // Every other object placed in the world that no draw list holds (foliage a winter leaves
    // out, an object the lists were emptied of) moves as the listed ones did.
    for (CObj* o = World().world.head; o != nullptr; o = o->worldLinks.next) {
        if (o->inList != 0 || o->IsMobile() != 0 || o->IsMultiComponent()) continue;
        o->locX = static_cast<int16_t>(o->locX + shiftX);
        o->locY = static_cast<int16_t>(o->locY + shiftY);
    }
    for (CObj* piece = World().multiComponents.head; piece != nullptr; piece = piece->multiCompLinks.next) {
        if (piece->inList != 0) continue; // moved with the listed items
        piece->locX = static_cast<int16_t>(piece->locX + shiftX);
        piece->locY = static_cast<int16_t>(piece->locY + shiftY);
    }
}

/**
 * The view's cells renumbered by (shiftX, shiftY) with the centre across the seam: every listed
 * item moves and goes back into its (new) cell list, and what the view holds besides them with it.
 * A body's bands are not collected while the body is listed: taking the body off frees them, and
 * putting it back makes them anew at its new place.
 */
void shiftView(int32_t shiftX, int32_t shiftY)
{
    worldDraw().RedrawAll();
    std::vector<CDrawItem*> items;
    for (CDrawItem* head : DrawMapThingie::table)
        for (CDrawItem* item = head; item != nullptr; item = item->nextDraw) {
            if (item->IsBigMobComponent() != 0) {
                const CContainerObj* owner = static_cast<const CBigMobComponent*>(item)->owner;
                if (owner != nullptr && owner->inList != 0) continue;
            }
            items.push_back(item);
        }
    for (CDrawItem* item : items) {
        item->RemoveFromDrawList();
        item->locX = static_cast<int16_t>(item->locX + shiftX);
        item->locY = static_cast<int16_t>(item->locY + shiftY);
        item->AddToDrawList();
    }
    shiftHeldPlaces(shiftX, shiftY);
    worldDraw().CellsRenumbered(shiftX, shiftY);
}

} // namespace

namespace MapView {

std::array<int32_t, 36>& LoadedBlocks()
{
    return g_loaded;
}

bool UnderLand()
{
    return g_underLand;
}

int32_t CutHeight()
{
    return g_cutHeight;
}

void LoadStaticsWindow()
{
    const int32_t cornerX = (MapManager::CenterX - kViewRadius) >> 3;
    const int32_t cornerY = (MapManager::CenterY - kViewRadius) >> 3;
    if (cornerX == MapManager::WindowCornerX && cornerY == MapManager::WindowCornerY) return;

    releaseStatics([&](const CObj& obj) { return !inWindow(obj.locX >> 3, obj.locY >> 3, cornerX, cornerY); });
    for (int32_t& key : g_loaded)
        if (key >= 0 && !inWindow(keyBlockX(key), keyBlockY(key), cornerX, cornerY)) key = -1;
    for (int32_t by = cornerY; by < cornerY + kWindowBlocks; ++by) {
        for (int32_t bx = cornerX; bx < cornerX + kWindowBlocks; ++bx) {
            int32_t mapX = 0, mapY = 0;
            if (!shownBlock(bx, by, mapX, mapY)) continue;
            if (std::find(g_loaded.begin(), g_loaded.end(), blockKey(bx, by)) != g_loaded.end()) continue;
            loadBlock(bx, by, mapX, mapY);
        }
    }
    MapManager::WindowCornerX = cornerX;
    MapManager::WindowCornerY = cornerY;
}

void Refresh()
{
    DrawMapThingie::Recenter();
    LoadStaticsWindow();
    const bool wrapped = MapManager::CenterX < MapManager::WrapWidth();
    LandCellReader cells;
    const int32_t r = g_landRadius;
    for (int32_t y = MapManager::CenterY - r; y <= MapManager::CenterY + r; ++y)
        for (int32_t x = MapManager::CenterX - r; x <= MapManager::CenterX + r; ++x)
            if (!hasLandAt(x, y)) createLand(cells, x, y, wrapped);

    int32_t c = 0;
    for (CDrawItem* item = DrawMapThingie::table[static_cast<size_t>(
             DrawMapThingie::CellIndex(MapManager::CenterX, MapManager::CenterY))];
         item != nullptr; item = item->nextDraw)
        if (item->IsLand() && item->locX == MapManager::CenterX && item->locY == MapManager::CenterY) c = item->z;
    const int32_t t = MapManager::CenterZ + 16;
    if (t < c) {
        if (!g_underLand || g_cutHeight != t) {
            g_underLand = true;
            g_cutHeight = t;
            worldDraw().RedrawAll();
        }
    } else if (g_underLand) {
        g_underLand = false;
        worldDraw().RedrawAll();
    }
}

void StepView(int32_t dx, int32_t dy, int32_t z)
{
    if (MapManager::CenterX < MapManager::WrapWidth()) {
        int32_t x = MapManager::CenterX + dx, y = MapManager::CenterY + dy;
        int32_t shiftX = 0, shiftY = 0;
        if (x >= MapManager::WrapWidth()) shiftX = -MapManager::WrapWidth();
        if (x < 0) shiftX = MapManager::WrapWidth();
        if (y >= MapManager::WrapHeight()) shiftY = -MapManager::WrapHeight();
        if (y < 0) shiftY = MapManager::WrapHeight();
        MapManager::CenterX = x + shiftX;
        MapManager::CenterY = y + shiftY;
        if (shiftX != 0 || shiftY != 0) shiftView(shiftX, shiftY);
    } else {
        MapManager::CenterX += dx;
        MapManager::CenterY += dy;
    }
    MapManager::CenterZ = z;
    const CPlayerMobile* player = World().player;
    if (player == nullptr || player->offMap == 0) Refresh();
    worldDraw().ViewCentred(MapManager::CenterX, MapManager::CenterY);
}

void SetCenter(int32_t x, int32_t y, int32_t z)
{
    worldDraw().RedrawAll();
    if (x != -1) {
        // A centre put the nearer way across the seam holds every placed object again from its
        // side, as a step across it does.
        const MapPoint seen = MapManager::NearerCell({MapManager::CenterX, MapManager::CenterY}, x, y);
        MapManager::CenterX = x;
        MapManager::CenterY = y;
        MapManager::CenterZ = z;
        if (seen.x != x || seen.y != y) shiftView(x - seen.x, y - seen.y);
    }
    const CPlayerMobile* player = World().player;
    if (x != -1 && (player == nullptr || player->offMap == 0)) Refresh();
    if (x != -1) worldDraw().ViewCentred(MapManager::CenterX, MapManager::CenterY);
}

void ResetBlockWindow()
{
    // The next window loads every block again: the statics of this one go first.
    releaseStatics([](const CObj&) { return true; });
    MapManager::ResetBlockWindow();
    g_loaded.fill(-1);
    DrawMapThingie::PurgeAll();
    releaseUnlisted();
}

bool SetMap(int32_t index)
{
    const int32_t before = MapManager::MapIndex();
    MapManager::SetMap(index);
    if (MapManager::MapIndex() == before) return false;
    ResetBlockWindow();
    ResetWalkState();
    // The effects under way stand on the old map's cells: none of them goes on over the new one.
    effectServices().DestroyMissileGumps();
    return true;
}

void ResetSession()
{
    MapManager::SetMap(0);
    ResetBlockWindow();
    MapManager::CenterX = MapManager::CenterY = MapManager::CenterZ = 0;
    g_underLand = false;
    g_cutHeight = 0;
    // The grid's window is placed anew, with a purge of every cell, by the next centring.
    DrawMapThingie::cornerX = DrawMapThingie::cornerY = -128;
    DrawMapThingie::wrappedCornerX = DrawMapThingie::wrappedCornerY = 0;
}

bool IsFresh()
{
    const auto empty = [](int32_t id) { return id == -1; };
    const auto unlisted = [](const CDrawItem* head) { return head == nullptr; };
    return MapManager::MapIndex() == 0 && MapManager::CenterX == 0 && MapManager::CenterY == 0 &&
           MapManager::CenterZ == 0 && MapManager::WindowCornerX == -9999 && MapManager::WindowCornerY == -9999 &&
           std::all_of(g_loaded.begin(), g_loaded.end(), empty) && !g_underLand && g_cutHeight == 0 &&
           DrawMapThingie::cornerX == -128 && DrawMapThingie::cornerY == -128 &&
           DrawMapThingie::wrappedCornerX == 0 && DrawMapThingie::wrappedCornerY == 0 &&
           std::all_of(DrawMapThingie::table.begin(), DrawMapThingie::table.end(), unlisted);
}

int32_t LandRadius()
{
    return g_landRadius;
}

void SetLandRadius(int32_t cells)
{
    g_landRadius = std::clamp(cells, 0, kViewRadius);
}

} // namespace MapView
