/** @file Lights: the light files, the darkness of the time of day, and the monochrome and coloured light passes over a dirty rectangle. */
#include "client/render/lights.h"

#include "client/core/cmmf.h"
#include "client/core/config_store.h"
#include "client/core/file_manager.h"
#include "client/core/kz_report.h"
#include "client/render/draw_grid.h"
#include "client/render/draw_manager.h"
#include "client/render/light_shade.h"
#include "client/render/scene_state.h"
#include "client/render/see_through_circle.h"
#include "client/render/startup_tables.h"
#include "client/render/world_drawing.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "platform/fs/path.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Maps the light index and data files, serves light sprites from them, works out the ambient
// darkness and darkens the back buffer under the lights over a rectangle. DrawLights picks the
// coloured or the monochrome pass. Each pass cuts the rectangle into 64 x 48 tiles, fills a
// darkness plane per tile with the ambient level, subtracts every overlapping light's values and
// then shades the tile's rows through ShadeRowByLevels or ShadeRowByLevel. The lights are gathered
// once a flush into a static cache. startup must map the files before GetLight can return a
// sprite, and shutdown clears the views before it unmaps them. The Invalidate functions mark light
// boxes dirty so that the next flush redraws them.
constexpr int32_t kLightIds = 100;
// The tile size bounds the stack darkness arrays of the passes; forTiles never yields a tile
// larger than this.
constexpr int32_t kTileWidth = 64;
constexpr int32_t kTileHeight = 48;

// Owns the mappings. The byte pointers point into them, or are whatever UseFiles was given, and
// each size is zero while its pointer is null, so GetLight's bounds checks fail.
struct LightFiles {
    std::unique_ptr<CMMF> index;
    std::unique_ptr<CMMF> data;
    const uint8_t* indexBytes = nullptr;
    size_t indexSize = 0;
    const uint8_t* dataBytes = nullptr;
    size_t dataSize = 0;
    std::bitset<kLightIds> damagedLogged; // a light is reported once per set of files
};

// One function-local instance, shared by startup, shutdown, UseFiles and GetLight.
LightFiles& files()
{
    static LightFiles f;
    return f;
}

// Gives null for a missing or non-regular file and also when Open returns null; only the missing
// case is reported here.
std::unique_ptr<CMMF> mapInstalled(const char* name)
{
    const std::string path = std::string(FileManager::getHDPath()) + name;
    // Checked first: a missing light file (or a pipe or folder in its place, which is never
    // opened) leaves the view unlit instead of stopping the start.
    if (!platform::isRegularFile(path)) {
        KZReport::error("thelightthingie::startup: %s is missing; the world is drawn without lights.\n", name);
        return nullptr;
    }
    auto file = std::make_unique<CMMF>(path.c_str());
    if (file->Open() == nullptr) return nullptr;
    return file;
}

// May be null; AmbientLevel checks for that before it asks about a ghost.
const CMobile* player()
{
    return World().player;
}

// Response curves by light value 0..31.
constexpr std::array<uint8_t, 32> kW = {0,  1,  2,  4,  6,  8,  11, 14, 17, 20, 23, 26, 29, 30, 31, 31,
                                        31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
// kW already reaches 31 at value 14, while kX lightens only from value 8, kY from 16 and kZ from
// 24, so the curves differ in how strong a light must be before a channel changes.
constexpr std::array<uint8_t, 32> kX = {0, 0, 0, 0, 0, 0, 0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                        5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr std::array<uint8_t, 32> kY = {0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                        1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
constexpr std::array<uint8_t, 32> kZ = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// An inclusive range of item graphics and the colour code that colorDrop uses for them.
struct ColorRange {
    int32_t first;
    int32_t last;
    int32_t code;
};
// Scanned in order by LightColor; a graphic in none of these ranges gets code 0, which drops like
// white.
constexpr ColorRange kColors[] = {
    {2555, 2580, 30},   {4012, 4012, 30},   {3553, 3562, 31},   {4846, 4941, 31},   {12394, 12955, 31},
    {13371, 13420, 31}, {13639, 13644, 31}, {14732, 14751, 31}, {15911, 15930, 31}, {3629, 3632, 62},
    {3633, 3635, 40},   {6587, 6587, 40},   {7979, 7979, 40},   {3676, 3690, 6},    {14662, 14692, 6},
    {14695, 14714, 6},  {3948, 3948, 2},    {8148, 8148, 2},    {4017, 4017, 60},   {6522, 6569, 60},
    {6571, 6582, 60},   {5703, 5703, 61},   {6217, 6224, 61},   {6227, 6234, 61},   {7885, 7890, 1},
    {14612, 14633, 1},  {15874, 15883, 1},
};

/** How much each channel's darkness drops for light value v in a colour variant. */
void colorDrop(int32_t code, int32_t v, int32_t& r, int32_t& g, int32_t& b)
{
    // Negative values clamp to 0 and drop nothing under any code. For example, code 2 with v = 20
    // gives r = 10, g = 10, b = 20.
    v = std::clamp(v, 0, 31);
    const auto i = static_cast<size_t>(v);
    switch (code) {
    case 1: r = 0, g = kY[i], b = 0; break;
    case 2: r = v >> 1, g = v >> 1, b = v; break;
    case 6: r = kZ[i], g = 0, b = kY[i]; break;
    case 30: r = kW[i], g = kW[i] >> 1, b = 0; break;
    case 31: r = kY[i], g = kY[i] >> 1, b = 0; break;
    case 40: r = v, g = 0, b = 0; break;
    case 60: r = kY[i], g = kY[i], b = 0; break;
    case 61: r = kX[i], g = kX[i], b = 0; break;
    case 62: r = kX[i], g = kX[i], b = kX[i]; break;
    default: r = g = b = v; break;
    }
}

/** The object a light stands at is covered: the cell down-right of it holds something over it. */
bool covered(const CDrawItem& at)
{
    // Only the single cell at (locX + 1, locY + 1) is searched, through its nextDraw chain.
    const auto cell = static_cast<size_t>(DrawMapThingie::CellIndex(at.locX + 1, at.locY + 1));
    for (const CDrawItem* i = DrawMapThingie::table[cell]; i != nullptr; i = i->nextDraw) {
        // Things no higher than z + 4, mobiles, big mobile parts and hidden things never cover.
        if (i->z <= at.z + 4 || i->IsMobile() != 0 || i->IsBigMobComponent() != 0 || i->IsHidden() != 0) continue;
        // Land, or an item without tile flag bit 0x4, covers the light; an item with that bit lets
        // the search go on.
        if (i->IsLand() != 0 || (i->GetTileFlags() & 0x4) == 0) return true;
    }
    return false;
}

/** Runs fn(tile rectangle) over the rectangle cut into tiles of 64 x 48 from its top-left corner. */
template <class Fn>
void forTiles(const BlitRect& rect, Fn fn)
{
    // Tiles start at the rectangle's corner and the last column and row are cut. For example, a
    // width of 150 from 0 gives the tiles 0..64, 64..128 and 128..150.
    for (int32_t top = rect.top; top < rect.bottom; top += kTileHeight)
        for (int32_t left = rect.left; left < rect.right; left += kTileWidth)
            fn(BlitRect{left, top, std::min(left + kTileWidth, rect.right), std::min(top + kTileHeight, rect.bottom)});
}

/** Calls fn(light, placement, sprite) for every source that lights something. */
template <class Fn>
void forLights(bool colored, Fn fn)
{
    // Walks the world's intrusive list of light sources through lightLinks.next.
    for (const CObj* s = World().lights.head; s != nullptr; s = s->lightLinks.next) {
        Lights::Placement p;
        LightSprite sprite;
        // Sources whose id is over 99 or whose sprite is missing or damaged are skipped.
        if (!Lights::PlaceLight(*s, colored, p) || !thelightthingie::GetLight(p.id, sprite)) continue;
        // A light whose object is off the draw list, hidden or covered lights nothing.
        if (p.standsAt->inList == 0 || p.standsAt->IsHidden() != 0 || covered(*p.standsAt)) continue;
        fn(*s, p, sprite);
    }
}

struct Overlap {
    int32_t left, top, right, bottom;
};

// Writes the intersection into o even when it is empty; the result is true only when both of its
// spans are positive.
bool overlap(const BlitRect& tile, const BlitRect& box, Overlap& o)
{
    o = {std::max(tile.left, box.left), std::max(tile.top, box.top), std::min(tile.right, box.right),
         std::min(tile.bottom, box.bottom)};
    return o.left < o.right && o.top < o.bottom;
}

/** What one light takes from each channel's darkness, by its value (the signed byte as an index). */
struct DropTable {
    // Indexed by the sprite byte taken as unsigned. Bytes 128..255 were built from negative signed
    // values, which colorDrop clamps to 0, so they drop nothing.
    std::array<uint8_t, 256> red{};
    std::array<uint8_t, 256> green{};
    std::array<uint8_t, 256> blue{};
    /** The three channels drop alike for every value. */
    bool white = true;
};

// The ten tables are built once, on the first call, and found by a linear search over the codes.
const DropTable& dropTable(int32_t code)
{
    static constexpr int32_t kCodes[] = {0, 1, 2, 6, 30, 31, 40, 60, 61, 62};
    static const std::array<DropTable, std::size(kCodes)> tables = [] {
        std::array<DropTable, std::size(kCodes)> built{};
        for (size_t c = 0; c < built.size(); ++c)
            for (int32_t i = 0; i < 256; ++i) {
                int32_t r = 0, g = 0, b = 0;
                // The int8 cast makes i = 200 into -56, which colorDrop turns into a drop of 0.
                colorDrop(kCodes[c], static_cast<int8_t>(i), r, g, b);
                DropTable& t = built[c];
                t.red[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
                t.green[static_cast<size_t>(i)] = static_cast<uint8_t>(g);
                t.blue[static_cast<size_t>(i)] = static_cast<uint8_t>(b);
                // Code 62 stays white, because kX feeds all three channels; code 2 does not,
                // because blue drops v while red and green drop v >> 1.
                t.white = t.white && r == g && g == b;
            }
        return built;
    }();
    for (size_t c = 0; c < std::size(kCodes); ++c)
        if (kCodes[c] == code) return tables[c];
    return tables[0]; // any other code drops like white
}

// Saturating subtraction: 5 less 9 gives 0, never a wrapped byte.
inline uint8_t subtractTo0(uint8_t value, uint8_t drop)
{
    return static_cast<uint8_t>(value > drop ? value - drop : 0);
}

/** A light that reaches the rectangle being lit, as the passes use it. */
struct PlacedLight {
    // The light's screen box from PlaceLight; values holds width x height signed bytes laid out
    // row by row from its top-left corner.
    BlitRect box;
    // Points into the mapped light.mul through GetLight, so it is valid only while those files
    // stay mapped.
    const int8_t* values = nullptr;
    int32_t width = 0;
    // Null in the monochrome pass; only the coloured gather fills it, and only DrawLightsColored
    // dereferences it.
    const DropTable* drop = nullptr;
};

/**
 * The lights forLights gives, in the same order, less those whose box misses the rectangle
 * (they would light none of its tiles). Within one flush of the dirty rectangles nothing moves,
 * so the lights are placed once a flush (once a call outside one) instead of once a tile.
 */
const std::vector<PlacedLight>& gatherLights(bool colored, const BlitRect& rect)
{
    // Placing lights reads the world list, so the result is cached across the tiles and rectangles
    // of one flush.
    static std::vector<PlacedLight> placed;
    static uint32_t placedInFlush = 0;
    static bool placedColored = false;
    const uint32_t flush = DrawManager::FlushSerial();
    // A serial of 0 means no flush is running, and then the cache is rebuilt on every call; a
    // change of mode rebuilds it too, because the drop tables and forced ids depend on the mode.
    if (flush == 0 || flush != placedInFlush || colored != placedColored) {
        placed.clear();
        forLights(colored, [&](const CObj& source, const Lights::Placement& p, const LightSprite& sprite) {
            placed.push_back({p.box, sprite.values, sprite.width, colored ? &dropTable(Lights::LightColor(source.graphic)) : nullptr});
        });
        placedInFlush = flush;
        placedColored = colored;
    }
    // Static and reused, so the returned reference stays valid only until the next call.
    static std::vector<PlacedLight> lights;
    lights.clear();
    for (const PlacedLight& light : placed) {
        Overlap o{};
        if (overlap(rect, light.box, o)) lights.push_back(light);
    }
    return lights;
}

// Each channel's index is level x 32 + channel. With both in 0..31 the index stays below 1,024,
// and bit 15 of the pixel is dropped.
uint16_t shade3(uint16_t pixel, int32_t dr, int32_t dg, int32_t db)
{
    const auto& shade = GetLightTables().shade;
    return static_cast<uint16_t>(shade[static_cast<size_t>(dr * 32 + ((pixel >> 10) & 31))] << 10 |
                                 shade[static_cast<size_t>(dg * 32 + ((pixel >> 5) & 31))] << 5 |
                                 shade[static_cast<size_t>(db * 32 + (pixel & 31))]);
}

} // namespace

void thelightthingie::startup()
{
    KZReport::message("thelightthingie::startup:\n");
    LightFiles& f = files();
    f.index = mapInstalled("lightidx.mul");
    // light.mul is opened only after the index mapped; with either one missing the pointers are
    // nulled, so every GetLight call fails and the world stays unlit.
    f.data = f.index ? mapInstalled("light.mul") : nullptr;
    if (f.index && f.data) {
        UseFiles(f.index->GetView(), f.index->GetSize(), f.data->GetView(), f.data->GetSize());
    } else {
        UseFiles(nullptr, 0, nullptr, 0);
    }
}

void thelightthingie::shutdown()
{
    KZReport::message("thelightthingie::shutdown:\n");
    LightFiles& f = files();
    // The views are cleared before the mappings are released, so that nothing is left pointing at
    // unmapped memory.
    UseFiles(nullptr, 0, nullptr, 0);
    f.data.reset();
    f.index.reset();
}

void thelightthingie::UseFiles(const uint8_t* index, size_t indexSize, const uint8_t* data, size_t dataSize)
{
    LightFiles& f = files();
    f.indexBytes = index;
    f.indexSize = index != nullptr ? indexSize : 0;
    f.dataBytes = data;
    f.dataSize = data != nullptr ? dataSize : 0;
    // A new set of files reports its damaged lights afresh.
    f.damagedLogged.reset();
}

bool thelightthingie::GetLight(int32_t id, LightSprite& out)
{
    LightFiles& f = files();
    // Each index entry takes 12 bytes. For example, id 5 uses bytes 60..71 and needs indexSize to
    // be at least 72.
    if (id < 0 || id >= kLightIds || static_cast<size_t>(id + 1) * 12 > f.indexSize) return false;
    const uint8_t* e = f.indexBytes + static_cast<size_t>(id) * 12;
    // The entry is little-endian (u32 offset, u32 length, u16 width, u16 height), built byte by
    // byte so that neither alignment nor host byte order matters.
    const uint32_t offset = static_cast<uint32_t>(e[0] | e[1] << 8 | e[2] << 16) | static_cast<uint32_t>(e[3]) << 24;
    const uint32_t length = static_cast<uint32_t>(e[4] | e[5] << 8 | e[6] << 16) | static_cast<uint32_t>(e[7]) << 24;
    const int32_t width = e[8] | e[9] << 8;
    const int32_t height = e[10] | e[11] << 8;
    // An offset of all ones, or a zero length or size, means no light; that case returns false
    // without a report.
    if (offset == 0xFFFFFFFF || length == 0 || width == 0 || height == 0) return false;
    // 64-bit arithmetic, so that width x height and offset + needed cannot wrap.
    const uint64_t needed = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (length < needed || static_cast<uint64_t>(offset) + needed > f.dataSize) {
        // Reported at most once per id until UseFiles runs again.
        if (!f.damagedLogged.test(static_cast<size_t>(id))) {
            f.damagedLogged.set(static_cast<size_t>(id));
            KZReport::error("thelightthingie: light %d reaches past light.mul or is shorter than %d x %d; not drawn.\n", id,
                            width, height);
        }
        return false;
    }
    out = {reinterpret_cast<const int8_t*>(f.dataBytes + offset), width, height};
    return true;
}

namespace Lights {

int32_t AmbientLevel()
{
    // A ghost player sees no darkness at all.
    const CMobile* p = player();
    if (p != nullptr && p->IsGhost() != 0) return 0;
    const LightLevels& levels = Scene().lights;
    const int32_t l = levels.globalLevel;
    const int32_t d = l - levels.personalLevel;
    // With dark nights on and a global level above 12, a large difference jumps straight to 24.
    // For example, global 20 and personal 10 give d = 10 and 10 x 5 = 50 > 16, so the result is 24
    // instead of 10.
    if (DarkNights != 0 && l != 0 && l > 12 && d * (d >> 1) > 16) return 24;
    // Otherwise the darkness is the difference, kept in 0..31; a personal level above the global
    // one gives 0.
    return std::clamp(d, 0, 31);
}

int32_t LightColor(int32_t graphic)
{
    // The first range containing the graphic wins; 4012 gives 30, and 5000 matches none and gives
    // 0.
    for (const ColorRange& c : kColors)
        if (graphic >= c.first && graphic <= c.last) return c.code;
    return 0;
}

bool PlaceLight(const CObj& source, bool colored, Placement& out)
{
    const CDrawItem* at = &source;
    int32_t id = source.direction;
    // A purgeable source with a parent is lit at its parent, with the light id from its tile data
    // instead of its direction.
    if (source.IsPurgeable() != 0 && source.parent != nullptr) {
        at = source.parent;
        id = TileData::Item(source.graphic).lightId;
    }
    // In colour these graphics always use light 2.
    if (colored && ((source.graphic >= 15874 && source.graphic <= 15883) || (source.graphic >= 14612 && source.graphic <= 14633)))
        id = 2;
    // Only ids over 99 are refused here; a negative id reaches GetLight, which refuses it.
    if (id > 99) return false;
    int32_t x = 0;
    int32_t y = 0;
    if (at->IsMobile() != 0) {
        WorldDrawing::GetSpriteAnchor(static_cast<const CMobile&>(*at), x, y);
    } else {
        x = WorldDrawing::ColumnKey(at->locX, at->locY) * 22;
        // Cells step by 22 pixels and each unit of z lifts the point by 4.
        y = WorldDrawing::RowKey(at->locX, at->locY) * 22 - at->z * 4 + 43;
    }
    x -= DrawGrid::scrollX;
    y -= DrawGrid::scrollY;
    LightSprite sprite;
    if (!thelightthingie::GetLight(id, sprite)) return false;
    out.standsAt = at;
    out.id = id;
    out.width = sprite.width;
    out.height = sprite.height;
    // The box is centred on x and sits 22 pixels above y. For example, a 100 x 80 sprite at (300,
    // 200) gives the box 250..350 by 138..218.
    out.box.left = x - sprite.width / 2;
    out.box.top = y - sprite.height / 2 - 22;
    out.box.right = out.box.left + sprite.width;
    out.box.bottom = out.box.top + sprite.height;
    return true;
}

void DrawLightsMono(const BlitRect& rect)
{
    uint16_t* target = GetBlitTarget();
    // Nothing is drawn without a target or for an empty rectangle.
    if (target == nullptr || rect.left >= rect.right || rect.top >= rect.bottom) return;
    const int32_t pitch = GetBlitPitch();
    const int32_t ambient = AmbientLevel();
    const std::vector<PlacedLight>& lights = gatherLights(false, rect);
    // Filled with the ambient level before a light is added to it; never read before.
    std::array<uint8_t, kTileWidth * kTileHeight> dark;
    forTiles(rect, [&](const BlitRect& tile) {
        const int32_t w = tile.right - tile.left;
        const int32_t h = tile.bottom - tile.top;
        // Stays false while no light touches the tile; such a tile is shaded by the ambient level
        // alone and the plane is neither filled nor read.
        bool lit = false;
        for (const PlacedLight& light : lights) {
            Overlap o{};
            if (!overlap(tile, light.box, o)) continue;
            // Filled only at the first overlapping light, and only over w x h.
            if (!lit) std::fill(dark.begin(), dark.begin() + w * h, static_cast<uint8_t>(ambient));
            lit = true;
            for (int32_t y = o.top; y < o.bottom; ++y) {
                // Both pointers are shifted back by their left edges, so that src[x] and d[x]
                // index by screen x.
                const int8_t* src = light.values + (y - light.box.top) * light.width - light.box.left;
                uint8_t* d = dark.data() + (y - tile.top) * w - tile.left;
                // The signed value is subtracted: a positive value lightens, a negative one
                // darkens, and the result stays within 0..31.
                for (int32_t x = o.left; x < o.right; ++x) d[x] = static_cast<uint8_t>(std::clamp(d[x] - src[x], 0, 31));
            }
        }
        for (int32_t y = 0; y < h; ++y) {
            uint16_t* row = target + static_cast<ptrdiff_t>(tile.top + y) * pitch + tile.left;
            if (lit) {
                const uint8_t* d = dark.data() + y * w;
                // A single plane serves all three channels in monochrome.
                ShadeRowByLevels(row, d, d, d, w);
            } else {
                ShadeRowByLevel(row, ambient, w);
            }
        }
    });
}

void DrawLightsColored(const BlitRect& rect)
{
    uint16_t* target = GetBlitTarget();
    if (target == nullptr || rect.left >= rect.right || rect.top >= rect.bottom) return;
    const int32_t pitch = GetBlitPitch();
    const int32_t ambient = AmbientLevel();
    const std::vector<PlacedLight>& lights = gatherLights(true, rect);
    // One plane a channel. While only white lights touch a tile its three planes stay equal, so
    // the red plane stands for all three until a coloured light comes.
    constexpr size_t kPlane = kTileWidth * kTileHeight;
    // Each plane is filled (red with the ambient level, green and blue from red) before it is read.
    std::array<uint8_t, kPlane * 3> dark;
    uint8_t* red = dark.data();
    uint8_t* green = red + kPlane;
    uint8_t* blue = green + kPlane;
    forTiles(rect, [&](const BlitRect& tile) {
        const int32_t w = tile.right - tile.left;
        const int32_t h = tile.bottom - tile.top;
        const auto area = static_cast<size_t>(w * h);
        bool lit = false;
        bool coloured = false;
        for (const PlacedLight& light : lights) {
            Overlap o{};
            if (!overlap(tile, light.box, o)) continue;
            // Only red is filled here; green and blue are filled from it when the tile first needs
            // them.
            if (!lit) std::fill_n(red, area, static_cast<uint8_t>(ambient));
            lit = true;
            const DropTable& drop = *light.drop;
            // At the first non-white light the red plane is copied into green and blue; from then
            // on every light, white ones too, updates all three planes.
            if (!drop.white && !coloured) {
                std::copy_n(red, area, green);
                std::copy_n(red, area, blue);
                coloured = true;
            }
            for (int32_t y = o.top; y < o.bottom; ++y) {
                const int8_t* src = light.values + (y - light.box.top) * light.width - light.box.left;
                const ptrdiff_t row = (y - tile.top) * w - tile.left;
                uint8_t* r = red + row;
                if (!coloured) {
                    // A white table drops red, green and blue alike, so updating red alone keeps
                    // it standing for all three.
                    for (int32_t x = o.left; x < o.right; ++x) r[x] = subtractTo0(r[x], drop.red[static_cast<uint8_t>(src[x])]);
                    continue;
                }
                uint8_t* g = green + row;
                uint8_t* b = blue + row;
                for (int32_t x = o.left; x < o.right; ++x) {
                    const auto v = static_cast<uint8_t>(src[x]);
                    r[x] = subtractTo0(r[x], drop.red[v]);
                    g[x] = subtractTo0(g[x], drop.green[v]);
                    b[x] = subtractTo0(b[x], drop.blue[v]);
                }
            }
        }
        for (int32_t y = 0; y < h; ++y) {
            uint16_t* row = target + static_cast<ptrdiff_t>(tile.top + y) * pitch + tile.left;
            const size_t at = static_cast<size_t>(y * w);
            // Three planes once colour has come, the red plane three times for white lights only,
            // and the flat ambient level for an unlit tile.
            if (coloured)
                ShadeRowByLevels(row, red + at, green + at, blue + at, w);
            else if (lit)
                ShadeRowByLevels(row, red + at, red + at, red + at, w);
            else
                ShadeRowByLevel(row, ambient, w);
        }
    });
}

// Uses no cache: the darkness is filled with the ambient level for every tile, the lights are
// placed again per tile, and each pixel is shaded by direct table look-ups.
void DrawLightsMonoReference(const BlitRect& rect)
{
    uint16_t* target = GetBlitTarget();
    if (target == nullptr) return;
    const int32_t pitch = GetBlitPitch();
    const int32_t ambient = AmbientLevel();
    // An empty rectangle yields no tiles, so no early check is needed here.
    std::array<uint8_t, kTileWidth * kTileHeight> dark{};
    forTiles(rect, [&](const BlitRect& tile) {
        const int32_t w = tile.right - tile.left;
        const int32_t h = tile.bottom - tile.top;
        std::fill(dark.begin(), dark.begin() + w * h, static_cast<uint8_t>(ambient));
        forLights(false, [&](const CObj&, const Placement& p, const LightSprite& sprite) {
            Overlap o{};
            if (!overlap(tile, p.box, o)) return;
            for (int32_t y = o.top; y < o.bottom; ++y) {
                const int8_t* src = sprite.values + (y - p.box.top) * sprite.width - p.box.left;
                uint8_t* d = dark.data() + (y - tile.top) * w - tile.left;
                for (int32_t x = o.left; x < o.right; ++x) d[x] = static_cast<uint8_t>(std::clamp(d[x] - src[x], 0, 31));
            }
        });
        const auto& shade = GetLightTables().shade;
        for (int32_t y = 0; y < h; ++y) {
            uint16_t* row = target + static_cast<ptrdiff_t>(tile.top + y) * pitch + tile.left;
            const uint8_t* d = dark.data() + y * w;
            for (int32_t x = 0; x < w; ++x) {
                const size_t level = static_cast<size_t>(d[x]) * 32;
                const uint16_t p = row[x];
                row[x] = static_cast<uint16_t>(shade[level + ((p >> 10) & 31)] << 10 | shade[level + ((p >> 5) & 31)] << 5 |
                                               shade[level + (p & 31)]);
            }
        }
    });
}

// Keeps the darkness interleaved as red, green and blue per pixel and runs colorDrop for every
// pixel instead of using the drop tables.
void DrawLightsColoredReference(const BlitRect& rect)
{
    uint16_t* target = GetBlitTarget();
    if (target == nullptr) return;
    const int32_t pitch = GetBlitPitch();
    const int32_t ambient = AmbientLevel();
    std::array<uint8_t, kTileWidth * kTileHeight * 3> dark{};
    forTiles(rect, [&](const BlitRect& tile) {
        const int32_t w = tile.right - tile.left;
        const int32_t h = tile.bottom - tile.top;
        std::fill(dark.begin(), dark.begin() + w * h * 3, static_cast<uint8_t>(ambient));
        forLights(true, [&](const CObj& source, const Placement& p, const LightSprite& sprite) {
            Overlap o{};
            if (!overlap(tile, p.box, o)) return;
            // The colour code is looked up per light per tile, because this path keeps no
            // PlacedLight.
            const int32_t code = LightColor(source.graphic);
            for (int32_t y = o.top; y < o.bottom; ++y) {
                const int8_t* src = sprite.values + (y - p.box.top) * sprite.width - p.box.left;
                uint8_t* d = dark.data() + ((y - tile.top) * w - tile.left) * 3;
                for (int32_t x = o.left; x < o.right; ++x) {
                    int32_t r = 0, g = 0, b = 0;
                    colorDrop(code, src[x], r, g, b);
                    uint8_t* px = d + x * 3;
                    px[0] = static_cast<uint8_t>(std::max(px[0] - r, 0));
                    px[1] = static_cast<uint8_t>(std::max(px[1] - g, 0));
                    px[2] = static_cast<uint8_t>(std::max(px[2] - b, 0));
                }
            }
        });
        for (int32_t y = 0; y < h; ++y) {
            uint16_t* row = target + static_cast<ptrdiff_t>(tile.top + y) * pitch + tile.left;
            const uint8_t* d = dark.data() + y * w * 3;
            for (int32_t x = 0; x < w; ++x) row[x] = shade3(row[x], d[3 * x], d[3 * x + 1], d[3 * x + 2]);
        }
    });
}

void DrawLights(const BlitRect& rect)
{
    // With no ambient darkness and no light sources, neither pass could change a pixel.
    if (AmbientLevel() == 0 && World().lights.head == nullptr) return; // nothing would change
    if (ColoredLighting != 0)
        DrawLightsColored(rect);
    else
        DrawLightsMono(rect);
}

void InvalidateLightArea(const CObj& object)
{
    Placement p;
    // The box is placed with the current colour mode, because colour can change the light id and
    // so its size.
    if (!PlaceLight(object, ColoredLighting != 0, p)) return;
    DrawManager::DirtyRect(&p.box);
}

void InvalidateScrolledLights(const CMobile& mobile, int32_t dx, int32_t dy)
{
    // Each of the 26 layers that holds a light-source graphic is checked.
    for (size_t i = 0; i < 26; ++i) {
        const CObj* item = mobile.layers[i];
        Placement p;
        if (item == nullptr || !IsLightSourceGraphic(item->graphic, item->GetTileFlags()) ||
            !PlaceLight(*item, ColoredLighting != 0, p))
            continue;
        // The same box moved by (dx, dy): a box spanning 100..200 with dx = 10 also dirties
        // 110..210.
        const BlitRect carried{p.box.left + dx, p.box.top + dy, p.box.right + dx, p.box.bottom + dy};
        DrawManager::DirtyRect(&p.box);
        DrawManager::DirtyRect(&carried);
    }
}

void InvalidateMobileLights(const CMobile& mobile)
{
    // A mobile off the draw list has no lights on screen to redraw.
    if (mobile.inList == 0) return;
    for (size_t i = 0; i < 26; ++i) {
        const CObj* item = mobile.layers[i];
        if (item != nullptr && IsLightSourceGraphic(item->graphic, item->GetTileFlags())) InvalidateLightArea(*item);
    }
    // What the circle fades depends on where the player stands and how high.
    if (mobile.IsPlayer() != 0 && UseCircleTrans != 0) {
        const BlitRect circle = SeeThroughCircle::Rect();
        DrawManager::DirtyRect(&circle);
    }
}

} // namespace Lights
