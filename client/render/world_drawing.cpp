/** @file Per-class drawing of the world: placement, listing, cut-away rules, painting and pointer hits of land, items, corpses and mobiles. */
#include "client/render/world_drawing.h"

#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/data/art_image.h"
#include "client/data/def_tables.h"
#include "client/data/map_manager.h"
#include "client/data/seasonal_art.h"
#include "client/data/span_routines.h"
#include "client/render/anim_frames.h"
#include "client/render/draw_grid.h"
#include "client/render/draw_manager.h"
#include "client/render/effects.h"
#include "client/render/lights.h"
#include "client/render/scene_state.h"
#include "client/render/seated_figure.h"
#include "client/render/see_through_circle.h"
#include "client/render/sprite_blits.h"
#include "client/render/startup_tables.h"
#include "client/render/textured_triangles.h"
#include "client/world/game_state.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/walk.h"
#include "client/world/weather_manager.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// GetTileFlags and TileData::ItemFlags results are tested against these bits: the background bit
// lowers an item's order key, the no-draw and foliage bits hide items, the roof, surface and wall
// bits choose the roof cut-off and the cover over mobiles, and the translucent bit is forced on
// for translucent drawing.
constexpr uint32_t kFlagBackground = 0x1;
constexpr uint32_t kFlagTranslucent = 0x8;
constexpr uint32_t kFlagSurface = 0x200;
constexpr uint32_t kFlagNoDraw = 0x10000;
constexpr uint32_t kFlagFoliage = 0x20000;
constexpr uint32_t kFlagRoof = 0x10000000;
constexpr uint32_t kFlagWall = 0x4;
// itemHue and mobileHue return this hue for an object whose status byte has its top bit set and
// for everything while the player is a ghost; planItem then drops the tile-flag span bits, so such
// an item always goes through the hue-by-red span.
constexpr uint16_t kGreyHue = 995;
/** Rows below the foot line that a frame's runs can reach (their row offsets are signed 10-bit). */
constexpr int32_t kRunRowsBelowFoot = 512;

// Null before a player exists: every caller in this file checks it before reading a field.
const CMobile* player()
{
    return World().player;
}

// A ghost player sees land, items and bodies grey: land through the grey blits, items and bodies
// through kGreyHue.
bool playerIsGhost()
{
    const CMobile* p = player();
    return p != nullptr && p->IsGhost() != 0;
}

/** Play-area pixels of a world rectangle (the blit target addresses play-area pixels). */
BlitRect toTarget(const WorldRect& r)
{
    return {r.left - DrawGrid::scrollX, r.top - DrawGrid::scrollY, r.right - DrawGrid::scrollX, r.bottom - DrawGrid::scrollY};
}

// Half-open on both axes, matching the rectangles the blits and clips use: a point on the right or
// bottom edge is outside.
bool holdsPoint(const WorldRect& r, int32_t x, int32_t y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// The static_cast is sound only because IsObject is checked first; null for land, bands and other
// non-objects.
const CObj* asObject(const CDrawItem& item)
{
    return item.IsObject() != 0 ? static_cast<const CObj*>(&item) : nullptr;
}

bool isCorpse(const CDrawItem& item)
{
    const CObj* o = asObject(item);
    return o != nullptr && o->IsCorpse() != 0;
}

/** Corpses, mobiles and the player: listed by their own rule, drawn from animation frames. */
bool isBody(const CDrawItem& item)
{
    return item.IsMobile() != 0 || isCorpse(item);
}

// A pile graphic draws one of three art ids by amount (see ItemArtId) and is never drawn doubled.
bool isCoin(int32_t graphic)
{
    return IsPileGraphicId(graphic);
}

// ---------------------------------------------------------------- frame pixels

uint16_t shadePixel(uint16_t pixel, int32_t level)
{
    // Indexes the light tables' shade rows with no clamp: the caller must keep level in 0..31;
    // DrawFrame passes only 0..23.
    const auto& shade = GetLightTables().shade;
    const auto row = static_cast<size_t>(level * 32);
    return static_cast<uint16_t>(shade[row + ((pixel >> 10) & 31)] << 10 | shade[row + ((pixel >> 5) & 31)] << 5 |
                                 shade[row + (pixel & 31)]);
}

// True when the three 5-bit channels are equal, as in 0x4210 where each is 16; the top bit is
// ignored.
bool isGreyColor(uint16_t c)
{
    const int32_t r = (c >> 10) & 31;
    return r == ((c >> 5) & 31) && r == (c & 31);
}

/** Calls put(targetX, index in run) for each pixel of a run inside [left, right). */
template <class Put>
void forRunPixels(const AnimRun& run, int32_t x, bool mirrored, int32_t left, int32_t right, Put put)
{
    // The clipped span is counted in pixelwrites before any pixel is written; an empty
    // intersection adds 0.
    if (!mirrored) {
        const int32_t start = x + run.x;
        const int32_t from = std::max(start, left);
        const int32_t to = std::min(start + run.length, right);
        pixelwrites::add(std::max(to - from, 0));
        for (int32_t px = from; px < to; ++px) put(px, px - start);
    } else {
        // Written right to left: pixel i lands at x - x offset - 1 - i.
        const int32_t end = x - run.x; // exclusive
        const int32_t from = std::max(end - run.length, left);
        const int32_t to = std::min(end, right);
        pixelwrites::add(std::max(to - from, 0));
        for (int32_t px = from; px < to; ++px) put(px, end - 1 - px);
    }
}

// ---------------------------------------------------------------- tables

constexpr int32_t kLayerOrders[8][25] = {
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20},
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2},
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2},
    {25, 20, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21},
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2},
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2},
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20},
    {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20},
};

// Inclusive graphic ranges, one per tree; TreeRange returns the row index, and foliageHiddenNow
// treats two foliage items with the same index as parts of one tree.
constexpr int32_t kTreeRanges[9][2] = {{3397, 3404}, {3405, 3411}, {3420, 3426}, {3427, 3433}, {3443, 3449},
                                       {3450, 3455}, {3463, 3467}, {3468, 3472}, {4798, 4807}};

// Pairs of mount item graphic and the animation body drawn for it; MountAnimation searches them in
// order and falls back to 200.
constexpr int32_t kMounts[][2] = {{16032, 226}, {16033, 228}, {16034, 204}, {16035, 210}, {16036, 218},
                                  {16037, 219}, {16038, 220}, {16039, 116}, {16040, 117}, {16041, 114},
                                  {16042, 115}, {16043, 170}, {16044, 171}, {16045, 132}, {16047, 120},
                                  {16048, 121}, {16049, 119}, {16050, 118}, {16051, 144}, {16052, 122}};

// ---------------------------------------------------------------- sprites

/** A frame of (body, action, frame, direction); frame indices past the record's end give none. */
SpritePiece pieceOf(int32_t body, int32_t action, int32_t frame, int32_t direction)
{
    // The returned piece has a null frame when the record is missing, has no frames or the chosen
    // frame is not present; SpriteOf keeps only pieces with a frame.
    SpritePiece piece;
    // Actions past 34 always show their first frame.
    if (action > 34) frame = 0;
    const int32_t record = AnimRecordOf(body, action, direction);
    piece.record = GetAnimRecord(record);
    if (piece.record == nullptr || piece.record->frames.empty()) return piece;
    const auto count = static_cast<int32_t>(piece.record->frames.size());
    // A frame past the end wraps: with 5 frames, frame 7 picks frame 2; a negative frame picks
    // frame 0.
    if (frame < 0 || frame >= count) frame = frame < 0 ? 0 : frame % count;
    const AnimFrame& f = piece.record->frames[static_cast<size_t>(frame)];
    if (f.present) piece.frame = &f;
    piece.mirrored = AnimMirrored(direction);
    return piece;
}

/** The status byte of an object with a serial (its top bit draws it grey); 0 for statics. */
uint8_t statusOf(const CObj& item)
{
    // Only objects with a nonzero serial are cast to CDynamicObj to read the status byte.
    return item.GetSerial() != 0 ? static_cast<const CDynamicObj&>(item).statusFlags : 0;
}

uint16_t itemHue(const CObj& item)
{
    // Grey takes precedence over the object's own hue; otherwise the display hue goes through
    // NormalizeHue.
    if ((statusOf(item) & 0x80) != 0 || playerIsGhost()) return kGreyHue;
    return NormalizeHue(item.displayHue);
}

/** The mobile's status bar lies under the pointer. */
bool statusHighlighted(const CMobile& mobile)
{
    // Compares the highlighted status serial with the mobile's; a highlighted serial of 0 never
    // matches.
    const CPlayerMobile* p = World().player;
    return p != nullptr && p->highlightedStatus != 0 && p->highlightedStatus == mobile.serial;
}

uint16_t mobileHue(const CMobile& mobile)
{
    // The order decides the hue: grey first, then the notoriety hue for a non-player mobile
    // hovered while the player is in war mode or whose status bar is highlighted, then the
    // mobile's own hue, and last the hue SubstituteBody gives for its graphic (0 unless it writes
    // one).
    if ((mobile.statusFlags & 0x80) != 0 || playerIsGhost()) return kGreyHue;
    const bool highlighted = mobile.IsPlayer() == 0 && player() != nullptr && player()->warMode != 0 &&
                             Scene().view.hoveredObject == &mobile;
    if (highlighted || statusHighlighted(mobile)) return WorldDrawing::GetNotorietyHue(&mobile);
    if (mobile.hue != 0) return mobile.hue;
    uint16_t tableHue = 0;
    SubstituteBody(mobile.graphic, &tableHue);
    return tableHue;
}

bool castsShadow(int32_t body)
{
    // The listed bodies draw without a shadow; DrawFrame shows a shadow only when the hue is also
    // darkened.
    return body != 21 && body != 52 && body != 95 && body != 150 && body != 151 && body != 221;
}

/** The mount's own action for the rider's: walking, running, standing. */
int32_t mountAction(int32_t riderAction)
{
    // Rider action 23 maps to mount action 0, 24 to 1, and every other action to 2.
    if (riderAction == 23) return 0;
    if (riderAction == 24) return 1;
    return 2;
}

} // namespace

namespace WorldDrawing {

int32_t ColumnKey(int32_t x, int32_t y)
{
    // Together with RowKey this is the diamond projection: screen x is ColumnKey * 22 and screen y
    // is RowKey * 22 - z * 4, so a step of one in x moves 22 pixels right and 22 down, and one in
    // y moves 22 left and 22 down. Adding the map width keeps keys for in-map cells from going far
    // negative.
    return x - y + MapManager::MapWidth();
}

int32_t RowKey(int32_t x, int32_t y)
{
    return x + y;
}

uint16_t GetNotorietyHue(const CMobile* mobile)
{
    // Highlight classes 0..6 index the table; any other class, and a null mobile, give hue 0.
    static constexpr uint16_t kHues[7] = {0, 89, 63, 946, 946, 144, 34};
    if (mobile == nullptr) return 0;
    const int32_t c = mobile->GetHighlightClass();
    return c >= 0 && c <= 6 ? kHues[c] : 0;
}

// slots is indexed by layer number and must hold at least 25 entries: layers 3 and 4 hide behind
// anything in slot 24, layer 11 behind graphic 8270 in slot 22, and layers 13 and 19 behind
// anything in slot 22.
int IsLayerHidden(int32_t layer, const CObj* const* slots)
{
    if ((layer == 3 || layer == 4) && slots[24] != nullptr) return 1;
    if (layer == 11 && slots[22] != nullptr && slots[22]->graphic == 8270) return 1;
    if ((layer == 13 || layer == 19) && slots[22] != nullptr) return 1;
    return 0;
}

int IsHairItem(const CObj* item)
{
    if (item == nullptr) return 0;
    // The item's tile-data quality byte is read as its layer number here.
    const uint8_t layer = TileData::Item(item->TileId()).quality;
    return layer == 11 || layer == 16 ? 1 : 0;
}

int32_t MountAnimation(int32_t graphic)
{
    for (const auto& m : kMounts)
        if (m[0] == graphic) return m[1];
    return 200;
}

// The ranges do not overlap, so at most one row matches; -1 marks a graphic outside every tree.
int32_t TreeRange(int32_t graphic)
{
    for (int32_t i = 0; i < 9; ++i)
        if (graphic >= kTreeRanges[i][0] && graphic <= kTreeRanges[i][1]) return i;
    return -1;
}

const int32_t* LayerOrder(int32_t direction)
{
    // The mask keeps any direction, including one with running or other high bits set, inside the
    // 8 rows.
    return kLayerOrders[direction & 7];
}

void GetSpriteAnchor(const CMobile& mobile, int32_t& x, int32_t& foot)
{
    // Example of the foot line: RowKey 14 and z 5 give 14 * 22 - 20 + 20 = 308 before any step or
    // scroll offset.
    const int32_t k = ColumnKey(mobile.locX, mobile.locY);
    const int32_t r = RowKey(mobile.locX, mobile.locY);
    // The draw height differs from z only while a step is shown; it is kept up to date only then.
    if (mobile.IsPlayer() != 0) {
        const WalkState& walk = Walk::State();
        const int32_t z = walk.count > 0 ? mobile.drawZ : mobile.z;
        x = k * 22 + 1 + walk.scrollX;
        foot = r * 22 - z * 4 + 20 + walk.scrollY;
        return;
    }
    const int32_t z = mobile.framesLeft > 0 ? mobile.drawZ : mobile.z;
    x = k * 22 - mobile.stepOffsetX + 1;
    foot = r * 22 - z * 4 - mobile.stepOffsetY + 20;
}

Sprite SpriteOf(const CContainerObj& owner)
{
    // Pieces are pushed in paint order: mount, body, then equipment by the direction's layer
    // order.
    Sprite sprite;
    if (owner.IsMobile() != 0) {
        const auto& mobile = static_cast<const CMobile&>(owner);
        GetSpriteAnchor(mobile, sprite.x, sprite.foot);
        const int32_t body = mobile.graphic;
        // Bodies of 1000 and above get an anchor but no pieces, so their rectangle is a point.
        if (body >= 1000) return sprite;
        int32_t action = 0;
        int32_t frame = 0;
        mobile.StateAction(action, frame);
        const int32_t direction = mobile.direction & 7;
        const CObj* mount = mobile.layers[25];
        // Only bodies of 400 and above carry a mount or equipment pieces; a body below 400 returns
        // after its own piece.
        if (mount != nullptr && body >= 400) {
            SpritePiece piece = pieceOf(MountAnimation(mount->graphic), mountAction(action), frame, direction);
            piece.hue = itemHue(*mount);
            piece.shadow = true;
            piece.mount = true;
            if (piece.frame != nullptr) sprite.pieces.push_back(piece);
        }
        SpritePiece bodyPiece = pieceOf(body, action, frame, direction);
        bodyPiece.hue = mobileHue(mobile);
        bodyPiece.shadow = castsShadow(body);
        if (bodyPiece.frame != nullptr) sprite.pieces.push_back(bodyPiece);
        if (body < 400) return sprite;
        for (int32_t i = 0; i < 25; ++i) {
            const int32_t layer = LayerOrder(direction)[i];
            // Layer 25 is the mount, already drawn first; layer 21 is never drawn.
            if (layer == 21 || layer == 25) continue;
            const CObj* item = mobile.layers[static_cast<size_t>(layer)];
            if (item == nullptr || IsLayerHidden(layer, mobile.layers.data()) != 0) continue;
            const int32_t anim = TileData::Item(item->graphic).animationId;
            // Equipment without an animation id in tile data draws nothing.
            if (anim == 0) continue;
            SpritePiece piece = pieceOf(anim, action, frame, direction);
            piece.hue = itemHue(*item);
            piece.shadow = true;
            if (piece.frame != nullptr) sprite.pieces.push_back(piece);
        }
        return sprite;
    }
    // A corpse: the body is its amount; the last frame of the death action.
    const auto& corpse = static_cast<const CCorpse&>(owner);
    const int32_t k = ColumnKey(corpse.locX, corpse.locY);
    const int32_t r = RowKey(corpse.locX, corpse.locY);
    sprite.x = k * 22 + 1;
    sprite.foot = r * 22 - corpse.z * 4 + 20;
    // The corpse's amount field holds its body number, and CorpseAction chooses the action and
    // frame shown.
    const int32_t body = corpse.amount;
    if (body >= 1000) return sprite;
    int32_t action = 0;
    int32_t frame = 0;
    CorpseAction(body, corpse.direction, action, frame);
    SpritePiece bodyPiece = pieceOf(body, action, frame, corpse.direction & 7);
    bodyPiece.hue = itemHue(corpse);
    if (bodyPiece.frame != nullptr) sprite.pieces.push_back(bodyPiece);
    // Equipment is drawn only when the substituted body is 400 or above, and only items whose
    // animation id lies in 400..999.
    if (SubstituteBody(body) < 400) return sprite;
    for (int32_t i = 0; i < 25; ++i) {
        const int32_t layer = LayerOrder(corpse.direction)[i];
        if (layer == 21) continue;
        const CObj* item = corpse.LayerItem(layer);
        if (item == nullptr) continue;
        const int32_t anim = TileData::Item(item->graphic).animationId;
        if (anim < 400 || anim > 999) continue;
        SpritePiece piece = pieceOf(anim, action, frame, corpse.direction & 7);
        piece.hue = itemHue(*item);
        if (piece.frame != nullptr) sprite.pieces.push_back(piece);
    }
    return sprite;
}

WorldRect SpriteRect(const Sprite& sprite)
{
    // With no pieces the rectangle is empty at the anchor; otherwise it is the union of every
    // piece's box.
    WorldRect r{sprite.x, sprite.foot, sprite.x, sprite.foot};
    bool first = true;
    for (const SpritePiece& p : sprite.pieces) {
        const AnimFrame& f = *p.frame;
        WorldRect box;
        // Mirroring flips the centre: width 40 and centreX 15 give left x - 15 unmirrored but x -
        // 25 mirrored, the right edge then at x + 15.
        box.left = sprite.x - (p.mirrored ? f.width - f.centreX : f.centreX);
        box.right = box.left + f.width;
        box.top = sprite.foot - f.centreY - f.height;
        // The box always reaches the foot line, even when the frame's centre lies above it.
        box.bottom = std::max(sprite.foot, sprite.foot - f.centreY);
        if (p.mount) {
            // A mount's box is widened by a quarter of its width on each side: a 40-pixel frame
            // gains 10 to the left and 10 to the right.
            box.left -= f.width / 4;
            box.right += f.width / 4;
        }
        if (first) {
            r = box;
            first = false;
        } else {
            r = {std::min(r.left, box.left), std::min(r.top, box.top), std::max(r.right, box.right),
                 std::max(r.bottom, box.bottom)};
        }
    }
    return r;
}

int32_t ItemArtId(const CObj& item)
{
    // With flesh censored, every flesh item shows one fixed art id whatever its graphic.
    if (CensorFlesh != 0 && item.IsFleshItem()) return 0x6127;
    const int32_t graphic = item.displayGraphic;
    // Coins pick art by amount: 0 or 1 adds 0, 2..5 adds 1, 6 and more add 2, so an amount of 3
    // draws graphic + 0x4001.
    if (isCoin(item.graphic)) return graphic + 0x4000 + (item.amount < 2 ? 0 : item.amount <= 5 ? 1 : 2);
    const int32_t id = graphic + item.graphicOffset;
    // Ids outside 0..0x3FFF after the offset return -1, which every caller treats as missing art.
    if (id < 0 || id >= 0x4000) return -1;
    return id + 0x4000;
}

bool IsDrawnDoubled(const CObj& item)
{
    // Such an item is drawn twice, the second copy 5 pixels right and down; CalcScreenRect,
    // drawItem and ObjectHit all add the same 5.
    return (item.GetTileFlags() & TILE_STACKABLE) != 0 && !isCoin(item.graphic) && item.amount > 1;
}

bool FrameHit(const AnimFrame& frame, int32_t x, int32_t foot, bool mirrored, int32_t px, int32_t py)
{
    // The early break treats the runs as ordered by row: once a run lies below py no later run is
    // tested.
    for (const AnimRun& run : frame.runs) {
        const int32_t row = foot + run.row;
        if (row > py) break;
        if (row != py) continue;
        if (!mirrored) {
            if (x + run.x <= px && px < x + run.x + run.length) return true;
        } else if (x - run.x - run.length <= px && px < x - run.x) {
            return true;
        }
    }
    return false;
}

void DrawFrame(const AnimRecord& record, const AnimFrame& frame, int32_t x, int32_t foot, bool mirrored, uint16_t hue,
               bool shadow, const BlitRect& clipIn)
{
    uint16_t* target = GetBlitTarget();
    if (target == nullptr) return;
    const BlitRect surface = GetBlitTargetRect();
    const BlitRect clip{std::max(clipIn.left, surface.left), std::max(clipIn.top, surface.top),
                        std::min(clipIn.right, surface.right), std::min(clipIn.bottom, surface.bottom)};
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    const int32_t pitch = GetBlitPitch();
    // The hue packs a 1-based ramp index in its low 14 bits (0 meaning none), a darkening bit and
    // a grey-only bit; spanHueRamp takes the 0-based index.
    const int32_t index = hue & 0x3FFF;
    const bool darkBit = (hue & 0x4000) != 0;
    const bool greyBit = (hue & 0x8000) != 0;
    const uint16_t* ramp = index != 0 ? spanHueRamp(index - 1) : nullptr;
    const uint16_t* colors = record.colors.data();
    // What each pixel gets is decided once for the frame. Only the darkened hue reads what lies
    // under the frame; every other kind writes each pixel of the run from the frame alone, over
    // the shadow, which is then not written at all.
    const bool darkened = index != 0 && darkBit;
    // A hue whose ramp cannot be found is drawn as a plain copy rather than through a missing
    // ramp.
    const bool copied = index == 0 || (!darkBit && ramp == nullptr);
    const bool shadowShows = shadow && darkened;
    const AnimRun* begin = frame.runs.data();
    const AnimRun* end = begin + frame.runs.size();
    if (frame.rowsRising) {
        // The runs of the rows above the clip are passed over at once, and the walk stops below it.
        const auto before = [](const AnimRun& run, int32_t row) { return run.row < row; };
        // Only frames whose runs rise row by row can be cut with binary searches: with foot 300
        // and clip top 0, runs with rows below -300 are skipped.
        begin = std::lower_bound(begin, end, clip.top - foot, before);
        end = std::lower_bound(begin, end, clip.bottom - foot, before);
    }
    for (const AnimRun* at = begin; at != end; ++at) {
        const AnimRun& run = *at;
        const int32_t y = foot + run.row;
        // Still needed for frames whose runs are not ordered, which walk every run.
        if (y < clip.top || y >= clip.bottom) continue;
        uint16_t* row = target + static_cast<ptrdiff_t>(y) * pitch;
        const uint16_t* src = colors + run.pixel;
        if (shadowShows)
            forRunPixels(run, x, mirrored, clip.left, clip.right,
                         [&](int32_t px, int32_t) { row[px] = static_cast<uint16_t>((row[px] >> 1) & 0x3DEF); });
        // An unmirrored copy is a contiguous block, copied in one call from the matching source
        // offset.
        if (copied && !mirrored) {
            const int32_t start = x + run.x;
            const int32_t from = std::max(start, clip.left);
            const int32_t to = std::min(start + run.length, clip.right);
            if (from >= to) continue;
            pixelwrites::add(to - from);
            CopyPixelsInline(row + from, src + (from - start), to - from);
        } else if (copied) {
            forRunPixels(run, x, mirrored, clip.left, clip.right, [&](int32_t px, int32_t i) { row[px] = src[i]; });
        } else if (darkened) {
            forRunPixels(run, x, mirrored, clip.left, clip.right, [&](int32_t px, int32_t i) {
                const uint16_t c = src[i];
                const int32_t red = (c >> 10) & 31;
                // The pixel underneath is darkened by the source's red channel: red 10 gives level
                // 13, and red 24 or more gives level 0; with the grey-only bit, coloured source
                // pixels are copied as they are.
                row[px] = greyBit && !isGreyColor(c) ? c : shadePixel(row[px], red >= 24 ? 0 : 23 - red);
            });
        } else if (greyBit) {
            forRunPixels(run, x, mirrored, clip.left, clip.right, [&](int32_t px, int32_t i) {
                const uint16_t c = src[i];
                // Grey-only: grey source pixels take the ramp entry of their red channel, coloured
                // ones stay unchanged.
                row[px] = isGreyColor(c) ? ramp[(c >> 10) & 31] : c;
            });
        } else {
            // A full hue replaces every pixel by the ramp entry picked by its red channel.
            forRunPixels(run, x, mirrored, clip.left, clip.right,
                         [&](int32_t px, int32_t i) { row[px] = ramp[(src[i] >> 10) & 31]; });
        }
    }
}

void SlopedCornerLights(int32_t x, int32_t y, uint8_t out[4])
{
    // Normals of the 3 x 3 cells around (x, y), each from its own corner heights (4 pixels a step).
    double nx[3][3];
    double ny[3][3];
    double nz[3][3];
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) {
            int8_t h[4] = {};
            // The view holds the cells past the world's seam beyond its edge: read the wrapped cell.
            const MapPoint cell = MapManager::NeighbourCell(MapManager::CenterX, x + i - 1, y + j - 1);
            MapManager::GetCornerHeights(cell.x, cell.y, h);
            // Corners top (x, y), right (x + 1, y), bottom (x + 1, y + 1), left (x, y + 1).
            const double dzdx = ((h[1] - h[0]) + (h[2] - h[3])) * 2.0;
            const double dzdy = ((h[3] - h[0]) + (h[2] - h[1])) * 2.0;
            nx[j][i] = -dzdx;
            ny[j][i] = -dzdy;
            // The fixed z part sets how strongly slopes tilt the normal against flat ground.
            nz[j][i] = 31.0;
        }
    // The cells meeting at each corner: top, right, bottom, left.
    static constexpr int32_t kCells[4][4][2] = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                                                {{1, 0}, {2, 0}, {1, 1}, {2, 1}},
                                                {{1, 1}, {2, 1}, {1, 2}, {2, 2}},
                                                {{0, 1}, {1, 1}, {0, 2}, {1, 2}}};
    for (int32_t c = 0; c < 4; ++c) {
        double sx = 0, sy = 0, sz = 0;
        for (const auto& cell : kCells[c]) {
            sx += nx[cell[1]][cell[0]];
            sy += ny[cell[1]][cell[0]];
            sz += nz[cell[1]][cell[0]];
        }
        // The normal of a corner is the sum of its four cells' normals, scaled to length 256; a
        // flat corner sums to (0, 0, 124) and becomes (0, 0, 256).
        const double length = std::sqrt(sx * sx + sy * sy + sz * sz);
        const auto vx = static_cast<int32_t>(sx * 256.0 / length);
        const auto vy = static_cast<int32_t>(sy * 256.0 / length);
        const auto vz = static_cast<int32_t>(sz * 256.0 / length);
        // The light is a fixed weighted sum of the normal, clamped to 0..15: the flat corner gives
        // 256 * 23 / 1000 = 5, and slopes facing positive x grow brighter while those facing
        // positive y grow darker.
        const int32_t light = (vx * 100 - vy * 30 + vz * 23) / 1000;
        out[c] = static_cast<uint8_t>(std::clamp(light, 0, 15));
    }
}

} // namespace WorldDrawing

// ---------------------------------------------------------------- per class

namespace {

/** The top corner's screen y of each corner of a sloped cell: top, right, bottom, left. */
void slopedCornerYs(const CSlopedLandTile& land, int32_t out[4])
{
    // Corner y is the row line minus 4 per height step plus the corner's drop: row key 14 with all
    // heights 0 gives 308, 330, 352 and 330.
    static constexpr int32_t kDrop[4] = {0, 22, 44, 22};
    const int32_t r = WorldDrawing::RowKey(land.locX, land.locY);
    for (size_t i = 0; i < 4; ++i) out[i] = r * 22 - land.corners[i] * 4 + kDrop[i];
}

/** The corner triples of the two triangles of a sloped cell, split along its diagonal. */
void slopedTriangles(const CSlopedLandTile& land, int32_t (&tri)[2][3])
{
    const auto& c = land.corners;
    // The split diagonal decides the triangles: IsSteeperDiagonal picks top-to-bottom (corners 0
    // and 2 shared), otherwise right-to-left (corners 1 and 3 shared).
    if (IsSteeperDiagonal(c[0], c[1], c[2], c[3]) != 0) {
        tri[0][0] = 0, tri[0][1] = 1, tri[0][2] = 2;
        tri[1][0] = 0, tri[1][1] = 2, tri[1][2] = 3;
    } else {
        tri[0][0] = 0, tri[0][1] = 1, tri[0][2] = 3;
        tri[1][0] = 1, tri[1][1] = 2, tri[1][2] = 3;
    }
}

int32_t triangleTop(const CSlopedLandTile& land, const int32_t (&t)[3])
{
    // The highest corner height of the triangle, used to cut it away under the z cut.
    return std::max({land.corners[static_cast<size_t>(t[0])], land.corners[static_cast<size_t>(t[1])],
                     land.corners[static_cast<size_t>(t[2])]});
}

int isHiddenLand(const CLandTile& land)
{
    // Land out of the draw list is always hidden; otherwise only the z cut hides it.
    if (land.inList == 0) return 1;
    const ViewCutState& view = Scene().view;
    if (!view.zCutMode) return 0;
    if (land.IsSlopedLand() == 0) return view.zCutLevel < land.z ? 1 : 0;
    const auto& sloped = static_cast<const CSlopedLandTile&>(land);
    int32_t tri[2][3];
    slopedTriangles(sloped, tri);
    // A sloped cell is hidden only when both triangles rise above the cut level; drawLand skips
    // each triangle that does.
    return view.zCutLevel < triangleTop(sloped, tri[0]) && view.zCutLevel < triangleTop(sloped, tri[1]) ? 1 : 0;
}

/** A land item before the item in its cell list that lies at or above (or, strictly, above) the cut level. */
bool landBeforeAtCut(const CDrawItem& item, bool strictlyAbove)
{
    // Walks backwards through the cell's draw chain, so only land listed before this item in the
    // same cell counts.
    const int32_t level = Scene().view.zCutLevel;
    for (const CDrawItem* p = item.prevDraw; p != nullptr; p = p->prevDraw)
        if (p->IsLand() != 0 && (strictlyAbove ? p->z > level : p->z >= level)) return true;
    return false;
}

bool foliageHiddenNow(const CObj& object)
{
    const CMobile* p = player();
    if (p == nullptr) return false;
    const int32_t playerRow = p->locX + p->locY;
    const int32_t range = WorldDrawing::TreeRange(object.graphic);
    // Foliage outside every tree range hides when its rectangle overlaps the player's and the
    // player stands in an earlier row.
    if (range < 0) return RectsOverlap(object.rect, p->rect) != 0 && playerRow < object.locX + object.locY;
    const int32_t row = object.locX + object.locY;
    for (const CObj* f = World().foliage.head; f != nullptr; f = f->foliageLinks.next) {
        if (f->inList == 0 || WorldDrawing::TreeRange(f->graphic) != range) continue;
        if (RectsOverlap(f->rect, p->rect) == 0 || f->locX + f->locY != row || playerRow >= row) continue;
        // Parts of one tree are spaced as far apart in the map as their graphics differ: a part of
        // graphic 3398 two cells from one of 3400 hides this one when that part covers the player.
        if (MapManager::GetDistance({f->locX, f->locY}, {object.locX, object.locY}) == std::abs(f->graphic - object.graphic))
            return true;
    }
    return false;
}

int isHiddenItem(const CObj& item)
{
    if (item.inList == 0 || player() == nullptr) return 1;
    const uint32_t flags = item.GetTileFlags();
    const ViewCutState& view = Scene().view;
    // Under the z cut, an item at or above the level, or one listed after land at or above it, is
    // hidden.
    if (view.zCutMode && (landBeforeAtCut(item, false) || item.z >= view.zCutLevel)) return 1;
    // Roof items vanish whenever any roof cut-off is set (127 means none), and every item at or
    // above the cut-off vanishes too.
    if ((flags & kFlagRoof) != 0 && view.roofCutoff != 127) return 1;
    if (item.z >= view.roofCutoff) return 1;
    if ((flags & kFlagNoDraw) != 0) return 1;
    if ((flags & kFlagFoliage) == 0) return 0;
    // While UpdateRoofCutoff recomputes foliage the test runs now; at other times the flag it
    // stored is read.
    if (view.recomputingFoliage) return foliageHiddenNow(item) ? 1 : 0;
    return item.foliageHidden;
}

/** An item of the cell that covers a mobile standing at z. */
bool cellHasCover(int32_t x, int32_t y, int32_t z)
{
    for (const CDrawItem* i = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(x, y))]; i != nullptr;
         i = i->nextDraw) {
        // Only items at least 20 above the mobile's z count, and mobiles, land and bands never do.
        if (i->IsMobile() != 0 || i->IsLand() != 0 || i->IsBigMobComponent() != 0 || i->z < z + 20) continue;
        if ((i->GetTileFlags() & (kFlagRoof | kFlagSurface)) == 0 || i->IsHidden() != 0) continue;
        return true;
    }
    return false;
}

int isHiddenMobile(const CMobile& mobile)
{
    const ViewCutState& view = Scene().view;
    if (mobile.inList == 0 || mobile.z >= view.roofCutoff) return 1;
    if (view.zCutMode && landBeforeAtCut(mobile, true)) return 1;
    const int32_t x = mobile.locX;
    const int32_t y = mobile.locY;
    const int32_t z = mobile.z;
    // A mobile is hidden only when its cell and the four cells toward the viewer all have cover
    // above it.
    return cellHasCover(x, y, z) && cellHasCover(x + 1, y + 1, z) && cellHasCover(x + 1, y, z) &&
                   cellHasCover(x, y + 1, z) && cellHasCover(x + 2, y + 2, z)
               ? 1
               : 0;
}

void drawLand(CLandTile& land, const WorldRect& clip)
{
    const uint16_t graphic = RemapSeasonalLand(land.landGraphic);
    // Land graphic 2 (after the seasonal remap, ignoring the top bits) is never drawn.
    if ((graphic & 0x3FFF) == 2) return;
    const BlitRect c = toTarget(clip);
    const bool grey = playerIsGhost();
    if (land.IsSlopedLand() == 0) {
        // A flat cell is blitted at the top-left of the rectangle CalcScreenRect gave it.
        const int32_t x = land.rect.left - DrawGrid::scrollX;
        const int32_t y = land.rect.top - DrawGrid::scrollY;
        if (grey)
            BlitLandTileGrey(graphic & 0x3FFF, x, y, c);
        else
            BlitLandTile(graphic & 0x3FFF, x, y, c);
        return;
    }
    const auto& sloped = static_cast<const CSlopedLandTile&>(land);
    int32_t sizeFlag = 0;
    // A missing or unusable texture leaves the sloped cell undrawn.
    const uint16_t* texture = GetLandTexture(TileData::Land(graphic).textureId, sizeFlag);
    if (texture == nullptr) return;
    int32_t ys[4];
    slopedCornerYs(sloped, ys);
    const int32_t k = WorldDrawing::ColumnKey(land.locX, land.locY) * 22 - DrawGrid::scrollX;
    // The diamond is centred on the column line: top and bottom corners at k, right at k + 22,
    // left at k - 22.
    const int32_t xs[4] = {k, k + 22, k, k - 22};
    // A flat cell's diamond row holds the pixels whose lower edge lies inside the diamond, while a
    // triangle's row holds those whose upper edge lies inside it: drawn a row higher, the triangles
    // cover the pixels a flat cell with the same corners would, and meet the flat cells beside
    // them without a gap (or an overlap).
    TexVertex v[4];
    for (size_t i = 0; i < 4; ++i)
        v[i] = {xs[i], ys[i] - DrawGrid::scrollY - 1, static_cast<uint8_t>(i + 1), sloped.cornerLights[i]};
    int32_t tri[2][3];
    slopedTriangles(sloped, tri);
    const ViewCutState& view = Scene().view;
    for (const auto& t : tri) {
        if (view.zCutMode && view.zCutLevel < triangleTop(sloped, t)) continue;
        const auto a = static_cast<size_t>(t[0]);
        const auto b = static_cast<size_t>(t[1]);
        const auto d = static_cast<size_t>(t[2]);
        if (grey)
            DrawTexturedTriangleGrey(texture, sizeFlag, v[a], v[b], v[d], c);
        else
            DrawTexturedTriangle(texture, sizeFlag, v[a], v[b], v[d], c);
    }
}

SpanRoutine itemSpan(uint32_t m)
{
    // The mode is the tile-flag bits 0x8, 0x20000 and 0x40000 plus 2 when a hue applies: a tile
    // with only bit 0x8 and a hue gives 10, the hued three-quarter span; any mode not listed
    // copies.
    switch (m) {
    case 2:
    case 0x20002: return hueSpanByRed;
    case 8:
    case 0x40008: return threeQuarterSourceSpan;
    case 10: return hueThreeQuarterSpan;
    case 0x20008:
    case 0x60008: return threeQuarterDestinationSpan;
    case 0x40002:
    case 0x60002: return partialHueSpan;
    case 0x4000A: return partialHueThreeQuarterSpan;
    default: return CopySpan;
    }
}

/** How drawItem paints an object into a clip: worked out before any pixel is written. */
struct ItemPlan {
    /** Nothing is drawn. */
    bool none = true;
    /** Null: the art is missing and land tile 0 stands in for it. */
    const ArtImage* image = nullptr;
    BlitRect clip;
    int32_t x = 0;
    int32_t y = 0;
    SpanRoutine span = nullptr;
    /** The hue the span reads (setSpanHue), or -1 when it reads none. */
    int32_t spanHue = -1;
    bool doubled = false;
    /** Faded by the see-through circle. */
    bool circle = false;
};

ItemPlan planItem(const CObj& item, const WorldRect& clip, bool translucent)
{
    ItemPlan plan;
    // Graphic 1 and graphics 8600..8610 are never drawn, and the plan stays none.
    if (item.graphic == 1 || (item.graphic >= 8600 && item.graphic <= 8610)) return plan;
    uint32_t flags = TileData::ItemFlags(item.displayGraphic + item.graphicOffset);
    // The flags are those of the displayed graphic with its offset, not of the item's base
    // graphic.
    if ((flags & kFlagNoDraw) != 0 || item.displayHue > 60000) return plan;
    if (translucent) flags |= kFlagTranslucent;
    plan.none = false;
    const uint16_t hue = itemHue(item);
    plan.clip = toTarget(clip);
    plan.x = item.rect.left - DrawGrid::scrollX;
    plan.y = item.rect.top - DrawGrid::scrollY;
    const int32_t artId = WorldDrawing::ItemArtId(item);
    plan.image = artId >= 0 ? GetArtImage(artId) : nullptr;
    // A missing image still draws: the plan is not none, and drawItem blits land tile 0 at the
    // item's place.
    if (plan.image == nullptr) return plan;
    // A grey item ignores the tile's span bits, so only the hue bit is added below.
    uint32_t m = hue == kGreyHue ? 0 : flags & 0x60008;
    const bool hovered = Scene().view.hoveredObject == &item;
    const int32_t index = hue & 0x3FFF;
    if (index != 0 || hovered) {
        m += 2;
        // The span's hue is 0-based: hue index 0x25 gives 0x24; a hovered item always uses 53,
        // even without a hue of its own.
        plan.spanHue = hovered ? 53 : index - 1;
    }
    plan.span = itemSpan(m);
    // Unhued blood items take the censoring span when blood is censored.
    if (CensorBlood != 0 && item.IsBloodItem() && index == 0) plan.span = censoredBloodSpan;
    plan.doubled = WorldDrawing::IsDrawnDoubled(item);
    // The see-through circle is not applied to items drawn with the three-quarter destination
    // span.
    plan.circle = UseCircleTrans != 0 && plan.span != threeQuarterDestinationSpan && SeeThroughCircle::Occludes(item) != 0;
    return plan;
}

void drawItem(CObj& item, const WorldRect& clip)
{
    // Drawing and AddOpaqueCover plan from the same function, so the cover counted matches what is
    // painted, except for the translucent flag cover never sets.
    const ItemPlan plan = planItem(item, clip, DrawGrid::DrawingTranslucent());
    if (plan.none) return;
    const BlitRect& c = plan.clip;
    const int32_t x = plan.x;
    const int32_t y = plan.y;
    const ArtImage* image = plan.image;
    if (image == nullptr) {
        if (playerIsGhost())
            BlitLandTileGrey(0, x, y, c);
        else
            BlitLandTile(0, x, y, c);
        return;
    }
    if (plan.spanHue >= 0) setSpanHue(plan.spanHue);
    const SpanRoutine span = plan.span;
    const bool doubled = plan.doubled;
    if (plan.circle) {
        // Scenery between the viewer and the player fades inside the circle around the player.
        SeeThroughCircle::BlitArt(span, image, c, x, y);
        // The second copy of a doubled item also fades through the circle.
        if (doubled) SeeThroughCircle::BlitArt(span, image, c, x + 5, y + 5);
        return;
    }
    // The unclipped blit is used only when the whole image lies inside the clip; a doubled item
    // always goes through the clipped blit since its second copy reaches 5 pixels further.
    const bool fits = c.left <= x && c.top <= y && x + image->width <= c.right && y + image->height <= c.bottom;
    if (fits && !doubled)
        BlitArt(span, image, x, y);
    else
        BlitArtClipped(span, image, c, x, y);
    if (doubled) BlitArtClipped(span, image, c, x + 5, y + 5);
}

/** The spans that write every pixel of a piece from the source alone. */
bool writesEveryPixel(SpanRoutine span)
{
    // AddOpaqueCover counts only items drawn by these spans, as each replaces every pixel it draws
    // with no reading of what lies under it.
    return span == CopySpan || span == hueSpanByRed || span == partialHueSpan || span == censoredBloodSpan;
}

/**
 * Draws the sprite of a body within the rows [top, bottom) of world pixels, then the effects
 * on a mobile, centred on its rectangle.
 */
void drawSprite(const CContainerObj& owner, const Sprite& sprite, const WorldRect& clip, int32_t top, int32_t bottom)
{
    // Inside the body's rectangle only: the runs of a damaged frame may reach past what its header
    // says, and pixels drawn outside the rectangle would stay on screen after the body goes.
    const WorldRect rows{std::max(clip.left, owner.rect.left), std::max(clip.top, top),
                         std::min(clip.right, owner.rect.right), std::min(clip.bottom, bottom)};
    // An empty intersection of clip, band rows and the body's rectangle draws nothing, effects
    // included.
    if (rows.top >= rows.bottom || rows.left >= rows.right) return;
    const BlitRect c = toTarget(rows);
    const int32_t x = sprite.x - DrawGrid::scrollX;
    const int32_t foot = sprite.foot - DrawGrid::scrollY;
    for (const SpritePiece& p : sprite.pieces)
        WorldDrawing::DrawFrame(*p.record, *p.frame, x, foot, p.mirrored, p.hue, p.shadow, c);
    if (owner.IsMobile() == 0) return;
    // Corpses draw no attached effects; a mobile's effects are cut to the same rows and columns as
    // its frames.
    for (const MissileEffect* effect : AttachedEffects(owner.GetSerial())) effect->Draw(owner.rect, rows);
}

/** The player's walk keeps it off a seat while requests are pending. */
bool walkPending(const CMobile& mobile)
{
    // Only the player can have a pending walk; other mobiles always test their seat.
    return mobile.IsPlayer() != 0 && Walk::State().count > 0;
}

/** The seat a mobile sits on, or null (a corpse, or a mobile that does not sit). */
CObj* seatOf(const CContainerObj& owner)
{
    if (owner.IsMobile() == 0) return nullptr;
    const auto& mobile = static_cast<const CMobile&>(owner);
    // The pending flag is passed to SeatOf, which decides on it.
    return SeatOf(mobile, walkPending(mobile));
}

/**
 * A seated mobile: the composed figure, then the seat's back painted again over the part of the
 * figure behind it, then the mobile's effects.
 */
void drawSeated(CMobile& mobile, CObj& seat, const WorldRect& clip)
{
    uint16_t forcedHue = 0;
    if ((mobile.statusFlags & 0x80) != 0) {
        // Hidden: shown only to a player of body 987.
        if (player() == nullptr || player()->graphic != 987) return;
        forcedHue = kGreyHue;
    } else if (Scene().view.hoveredObject == &mobile || statusHighlighted(mobile)) {
        forcedHue = WorldDrawing::GetNotorietyHue(&mobile);
    }
    // SeatedMarkHue gets the hue chosen so far, whether the mobile is marked, and whether it is
    // the page target.
    forcedHue = SeatedMarkHue(forcedHue, MarkedMobileList::Find(&mobile),
                              Game().pageTarget != kNoPageTarget && mobile.serial == Game().pageTarget);
    const bool ghostDiffers = playerIsGhost() != (mobile.IsGhost() != 0);
    int32_t x = 0;
    int32_t foot = 0;
    WorldDrawing::GetSpriteAnchor(mobile, x, foot);
    const int32_t facing = DrawSeatedFigure(mobile, x - DrawGrid::scrollX, foot - DrawGrid::scrollY, toTarget(clip),
                                            forcedHue, ghostDiffers);
    const int32_t row = SkipDrawHandler::RememberedRow();
    // A remembered row below 0 means no seat-table row and so no back overlay.
    const int32_t overlay = row >= 0 ? SkipDrawHandler::SeatTable()[static_cast<size_t>(row)].backOverlay : 0;
    // Only facings 0 and 6 repaint the seat's back: facing 6 keeps what lies right of the seat's
    // middle minus the overlay, facing 0 what lies left of the middle plus it; seat columns
    // 100..144 with overlay 10 and facing 6 give a left edge of 112.
    if (overlay != 0 && (facing == 0 || facing == 6)) {
        WorldRect back = clip;
        const int32_t middle = seat.rect.left + (seat.rect.right - seat.rect.left) / 2;
        if (facing == 6)
            back.left = std::max(back.left, middle - overlay);
        else
            back.right = std::min(back.right, middle + overlay);
        if (back.left < back.right) WorldDrawing::DrawClip(seat, back);
    }
    // The effects are cut to the figure's rectangle, as a standing figure's are: what lies
    // outside it is drawn by no one when the figure goes.
    const WorldRect inside{std::max(clip.left, mobile.rect.left), std::max(clip.top, mobile.rect.top),
                           std::min(clip.right, mobile.rect.right), std::min(clip.bottom, mobile.rect.bottom)};
    for (const MissileEffect* effect : AttachedEffects(mobile.GetSerial())) effect->Draw(mobile.rect, inside);
}

void drawBody(CContainerObj& owner, const WorldRect& clip)
{
    // Mobiles of graphic 1000 and above draw nothing, seated or not; corpses are not stopped here.
    if (owner.IsMobile() != 0 && owner.graphic >= 1000) return;
    if (CObj* seat = seatOf(owner)) {
        drawSeated(static_cast<CMobile&>(owner), *seat, clip);
        return;
    }
    const Sprite sprite = WorldDrawing::SpriteOf(owner);
    // Below the foot line the bands draw, each in its own cell's turn.
    const int32_t bottom = owner.bigMobComponents != nullptr ? sprite.foot : owner.rect.bottom;
    drawSprite(owner, sprite, clip, owner.rect.top, bottom);
}

void drawBand(CBigMobComponent& band, const WorldRect& clip)
{
    if (band.owner == nullptr) return;
    // Each band rebuilds the sprite, so it draws the owner's current frame in its own rows.
    drawSprite(*band.owner, WorldDrawing::SpriteOf(*band.owner), clip, band.bandTop, band.bandBottom);
}

void releaseBands(CContainerObj& owner)
{
    // Release unlinks the band; when it has not moved the owner's head past it, the head is
    // advanced here, so the loop always ends with no bands.
    while (owner.bigMobComponents != nullptr) {
        CBigMobComponent* band = owner.bigMobComponents;
        band->Release(); // unlinks itself from the grid and the chain
        if (owner.bigMobComponents == band) owner.bigMobComponents = band->next;
    }
}

void addBody(CContainerObj& owner)
{
    // Relisting starts from scratch: the old links and bands go first.
    if (owner.inList != 0) WorldDrawing::RemoveFromDrawList(owner);
    // Matches OrderKey's z + 1 for bodies.
    owner.orderKey = owner.z + 1;
    owner.rowKey = WorldDrawing::RowKey(owner.locX, owner.locY);
    owner.columnKey = WorldDrawing::ColumnKey(owner.locX, owner.locY);
    int32_t x = owner.locX;
    int32_t y = owner.locY;
    const int32_t d = owner.direction & 7;
    if (owner.IsPlayer() != 0) {
        // While the player walks it is listed one cell along its direction: directions 1..3 add
        // one to x and 3..5 add one to y, so direction 3 moves it diagonally.
        if (Walk::State().count > 0) {
            if (d == 1 || d == 2 || d == 3) ++x;
            if (d == 3 || d == 4 || d == 5) ++y;
        }
    } else if (owner.IsMobile() != 0 && static_cast<const CMobile&>(owner).framesLeft > 0) {
        // A mobile part way through a step is listed by the opposite rule: directions 5..7 add one
        // to x and 7, 0 and 1 add one to y.
        if (d == 5 || d == 6 || d == 7) ++x;
        if (d == 0 || d == 1 || d == 7) ++y;
    }
    // The rectangle must be computed first, as it sets cellShift, which moves the listing cell
    // along the column before linking.
    WorldDrawing::CalcScreenRect(owner);
    x += owner.cellShift;
    y -= owner.cellShift;
    owner.LinkIntoCell(x, y);
    // Bands are made for corpses and for mobiles below graphic 400; mobiles of 400 and above draw
    // entirely in their own cell.
    const bool bands = owner.IsMobile() == 0 || owner.graphic < 400;
    if (!bands) return;
    int32_t foot = 0;
    if (owner.IsMobile() != 0) {
        int32_t sx = 0;
        WorldDrawing::GetSpriteAnchor(static_cast<const CMobile&>(owner), sx, foot);
    } else {
        foot = WorldDrawing::RowKey(owner.locX, owner.locY) * 22 - owner.z * 4 + 20;
    }
    // A run's row offset is a signed 10-bit value, so no pixel lies 512 or more rows below the
    // foot line whatever a frame's header says: the bands stop there, at most 12 of them, and
    // never wrap round the grid's 64 cells into the owner's own cell.
    const int32_t bottom = std::min(owner.rect.bottom, foot + kRunRowsBelowFoot);
    int32_t g = 1;
    // Each band covers 44 rows in the cell g steps down the diagonal: foot 300 and bottom 420 give
    // rows 300..344 at +1, 344..388 at +2 and 388..420 at +3.
    for (int32_t t = foot; t < bottom; t += 44, ++g) {
        auto* band = new CBigMobComponent(x + g, y + g, t, std::min(bottom, t + 44), &owner);
        band->LinkIntoDrawList();
    }
}

} // namespace

namespace WorldDrawing {

int32_t OrderKey(const CDrawItem& item)
{
    // Land sorts one below its height (a sloped cell by its top z), bodies one above theirs, so on
    // equal z land draws first and bodies last.
    if (item.IsLand() != 0) return item.IsSlopedLand() != 0 ? item.GetTopZ() - 1 : item.z - 1;
    if (isBody(item)) return item.z + 1;
    const CObj* object = asObject(item);
    if (object == nullptr) return item.z;
    int32_t key = item.z;
    // A background item sorts one lower and an item with height one higher; both together leave z
    // unchanged.
    if ((object->GetTileFlags() & kFlagBackground) != 0) --key;
    if (TileData::Item(object->TileId()).height > 0) ++key;
    return key;
}

void CalcScreenRect(CDrawItem& item)
{
    const int32_t k = ColumnKey(item.locX, item.locY);
    const int32_t r = RowKey(item.locX, item.locY);
    if (item.IsLand() != 0) {
        const int32_t left = k * 22 - 22;
        if (item.IsSlopedLand() == 0) {
            // A flat cell is a 44 by 44 square whose top edge is the row line raised 4 pixels per
            // z step.
            item.rect = {left, r * 22 - item.z * 4, left + 44, r * 22 - item.z * 4 + 44};
            return;
        }
        auto& sloped = static_cast<CSlopedLandTile&>(item);
        int32_t ys[4];
        slopedCornerYs(sloped, ys);
        item.rect = {left, std::min({ys[0], ys[1], ys[2], ys[3]}), left + 44, std::max({ys[0], ys[1], ys[2], ys[3]})};
        // The corner lights are refreshed whenever the rectangle is, so drawLand reads lights that
        // match the current heights.
        SlopedCornerLights(item.locX, item.locY, sloped.cornerLights.data());
        return;
    }
    if (isBody(item)) {
        auto& owner = static_cast<CContainerObj&>(item);
        const Sprite sprite = SpriteOf(owner);
        const CObj* seat = seatOf(owner);
        // The seat's tile id, or -1, is recorded so RelistReseatedMobiles can tell when the seat
        // changes.
        if (owner.IsMobile() != 0) static_cast<CMobile&>(owner).listedSeat = seat != nullptr ? seat->TileId() : -1;
        if (seat != nullptr) {
            // The cell it is listed in stays the one its standing frame gave (the seat's).
            const BlitRect seated = CalcSeatedRect(static_cast<const CMobile&>(owner), sprite.x, sprite.foot);
            item.rect = {seated.left, seated.top, seated.right, seated.bottom};
            return;
        }
        item.rect = SpriteRect(sprite);
        const int32_t reach = item.rect.right + 22 - sprite.x;
        // Counts how many whole 44-pixel cells the sprite's right side reaches past the column: a
        // right edge 70 past the anchor gives reach 92 and a shift of 2.
        item.cellShift = reach > 44 ? reach / 44 : 0;
        if (owner.IsMobile() != 0)
            WidenForAttachedEffects(owner.GetSerial(), item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
        return;
    }
    const CObj* object = asObject(item);
    if (object == nullptr) {
        // A non-object draw item gets a 44 by 44 square centred on its column.
        item.rect = {k * 22 - 22, r * 22 - item.z * 4, k * 22 + 22, r * 22 - item.z * 4 + 44};
        return;
    }
    const int32_t artId = ItemArtId(*object);
    const ArtImage* image = artId >= 0 ? GetArtImage(artId) : nullptr;
    if (image == nullptr) {
        item.rect = {k * 22, r * 22 - item.z * 4, k * 22 + 44, r * 22 - item.z * 4 + 44};
        return;
    }
    const bool doubled = IsDrawnDoubled(*object);
    item.rect.bottom = r * 22 - item.z * 4 + 43;
    // Art hangs from the cell's bottom line and is centred on the column: width 44, height 60,
    // column key 100, row key 50 and z 0 give columns 2178..2222 and rows 1083..1143.
    item.rect.top = item.rect.bottom - image->height - (doubled ? 5 : 0);
    const int32_t width = image->width + (doubled ? 5 : 0);
    item.rect.left = k * 22 - width / 2;
    item.rect.right = item.rect.left + width;
}

void RelistReseatedMobiles()
{
    for (CMobile* m = World().mobiles.head; m != nullptr; m = m->mobileLinks.next) {
        if (m->inList == 0) continue;
        const CObj* seat = seatOf(*m);
        // Only mobiles whose seat tile changed are relisted, which recomputes their rectangle,
        // cell and bands.
        if ((seat != nullptr ? seat->TileId() : -1) == m->listedSeat) continue;
        m->RemoveFromDrawList();
        m->AddToDrawList();
    }
}

int IsHidden(const CDrawItem& item)
{
    if (item.IsLand() != 0) return isHiddenLand(static_cast<const CLandTile&>(item));
    // The player is never cut away by z, roof or cover; only being unlisted hides it.
    if (item.IsPlayer() != 0) return item.inList == 0 ? 1 : 0;
    if (item.IsMobile() != 0) return isHiddenMobile(static_cast<const CMobile&>(item));
    if (const CObj* object = asObject(item)) return isHiddenItem(*object);
    return item.inList == 0 ? 1 : 0;
}

void DrawClip(CDrawItem& item, const WorldRect& clip)
{
    // The order of the tests matters: bands first, then land, then bodies before the general
    // object case, since a corpse is also an object.
    if (item.IsBigMobComponent() != 0) {
        drawBand(static_cast<CBigMobComponent&>(item), clip);
    } else if (item.IsLand() != 0) {
        drawLand(static_cast<CLandTile&>(item), clip);
    } else if (isBody(item)) {
        drawBody(static_cast<CContainerObj&>(item), clip);
    } else if (item.IsObject() != 0) {
        drawItem(static_cast<CObj&>(item), clip);
    }
}

void AddOpaqueCover(const CDrawItem& item, const WorldRect& clip, uint64_t* rows)
{
    // Only plain items can add cover; bodies and bands never do.
    if (item.IsObject() == 0 || item.IsBigMobComponent() != 0 || isBody(item)) return;
    const ItemPlan plan = planItem(static_cast<const CObj&>(item), clip, false);
    // Missing art, doubled items, faded items and spans that read what lies underneath add no
    // cover.
    if (plan.none || plan.image == nullptr || plan.doubled || plan.circle || !writesEveryPixel(plan.span)) return;
    AddArtCover(plan.image, plan.clip, plan.x, plan.y, rows);
}

void AddToDrawList(CDrawItem& item)
{
    if (isBody(item)) {
        addBody(static_cast<CContainerObj&>(item));
        return;
    }
    item.LinkIntoDrawList();
}

void RemoveFromDrawList(CDrawItem& item)
{
    if (isBody(item)) {
        // A mobile out of the list returns before its bands are released; a corpse always releases
        // them.
        if (item.IsMobile() != 0 && item.inList == 0) return;
        releaseBands(static_cast<CContainerObj&>(item));
    }
    if (item.inList != 0) item.UnlinkFromDrawList();
}

bool ObjectHit(const CDrawItem& item, int32_t worldX, int32_t worldY)
{
    // Picking walks every listed item, not only the world's classes: others pass without a pixel test.
    if (dynamic_cast<const CObj*>(&item) == nullptr) return true;
    if (isBody(item)) {
        const auto& owner = static_cast<const CContainerObj&>(item);
        const Sprite sprite = SpriteOf(owner);
        // A seated mobile is tested against its seated figure, not its standing frames.
        if (seatOf(owner) != nullptr)
            return HitTestSeatedFigure(static_cast<const CMobile&>(owner), sprite.x, sprite.foot, worldX, worldY) != 0;
        for (const SpritePiece& p : sprite.pieces)
            if (FrameHit(*p.frame, sprite.x, sprite.foot, p.mirrored, worldX, worldY)) return true;
        return false;
    }
    const CObj* object = asObject(item);
    if (object == nullptr) return true;
    const int32_t artId = ItemArtId(*object);
    const ArtImage* image = artId >= 0 ? GetArtImage(artId) : nullptr;
    if (image == nullptr) return holdsPoint(item.rect, worldX, worldY);
    const int32_t dx = worldX - item.rect.left;
    const int32_t dy = worldY - item.rect.top;
    // The art is tested at the point relative to the rectangle's top-left; a doubled item also at
    // its second copy, 5 pixels right and down.
    if (GetArtPixel(image, dx, dy) != 0) return true;
    return IsDrawnDoubled(*object) && GetArtPixel(image, dx - 5, dy - 5) != 0;
}

} // namespace WorldDrawing

// ---------------------------------------------------------------- the view's cut-away state

void WorldView::Reset()
{
    // Every cut-away field returns to its default, z cut and roof cut-off included.
    Scene().view = ViewCutState{};
}

void WorldView::startup()
{
    Scene().view.zCutMode = false;
}

void WorldView::SetZCut(bool on, int32_t level)
{
    ViewCutState& view = Scene().view;
    // Nothing is redrawn when the state does not change; while the cut is off, a new level alone
    // is ignored.
    if (view.zCutMode == on && (!on || view.zCutLevel == level)) return;
    view.zCutMode = on;
    view.zCutLevel = level;
    DrawManager::RedrawAll();
}

void WorldView::FollowCell(int32_t x, int32_t y, int32_t offsetX, int32_t offsetY)
{
    const BlitRect area = DrawManager::PlayArea();
    // Puts the cell's pixel position, plus the offset, at the middle of the play area: with area
    // right 640 the scroll is the column pixel plus offset minus 320.
    const int32_t sx = WorldDrawing::ColumnKey(x, y) * 22 + offsetX - area.right / 2;
    const int32_t sy = WorldDrawing::RowKey(x, y) * 22 + offsetY - area.bottom / 2;
    const int32_t dx = sx - DrawGrid::scrollX;
    const int32_t dy = sy - DrawGrid::scrollY;
    if (dx == 0 && dy == 0) return;
    DrawGrid::scrollX = sx;
    DrawGrid::scrollY = sy;
    // What stands in view coordinates moves with the picture: flying effects and falling weather.
    ShiftMissileGumps(-dx, -dy);
    WeatherManager::Shift(-dx, -dy);
    // A scroll of a full width or height leaves nothing to reuse, so everything is redrawn;
    // shorter scrolls move the pixels already drawn.
    if (std::abs(dx) >= area.right || std::abs(dy) >= area.bottom) {
        DrawManager::RedrawAll();
    } else {
        DrawManager::ScrollView(-dx, -dy);
        // The circle stays where the player is drawn while the picture moves under it: the faded
        // hole the scroll carried away is drawn again, and the scenery now under the circle.
        if (UseCircleTrans != 0) {
            const BlitRect circle = SeeThroughCircle::Rect();
            const BlitRect carried{circle.left - dx, circle.top - dy, circle.right - dx, circle.bottom - dy};
            DrawManager::DirtyRect(&circle);
            DrawManager::DirtyRect(&carried);
        }
        // So do the lights the player holds and wears.
        if (const CMobile* p = player(); p != nullptr && p->offMap == 0) Lights::InvalidateScrolledLights(*p, -dx, -dy);
    }
}

namespace {

/** The roof flood: lowers z through the connected roof cells within 6 of each other. */
int32_t roofFlood(int32_t x, int32_t y, int32_t z, int32_t depth)
{
    const auto cell = static_cast<size_t>(DrawMapThingie::CellIndex(x, y));
    // Visited cells return z unchanged, so each cell is flooded once per UpdateRoofCutoff pass;
    // depth is capped at the grid's cell count.
    if (DrawMapThingie::visited[cell] != 0 || depth > DrawMapThingie::kCells) return z;
    DrawMapThingie::visited[cell] = 1;
    for (const CDrawItem* i = DrawMapThingie::table[cell]; i != nullptr; i = i->nextDraw) {
        if (i->IsObject() == 0 || i->IsMobile() != 0) continue;
        // Only the first roof item within 6 of z in each cell continues the flood.
        if ((i->GetTileFlags() & kFlagRoof) == 0 || std::abs(i->z - z) > 6) continue;
        int32_t low = std::min<int32_t>(z, i->z);
        const int32_t from = low;
        low = std::min(low, roofFlood(x - 1, y, from, depth + 1));
        low = std::min(low, roofFlood(x + 1, y, from, depth + 1));
        low = std::min(low, roofFlood(x, y - 1, from, depth + 1));
        low = std::min(low, roofFlood(x, y + 1, from, depth + 1));
        // Returns the lowest roof height reachable: z 40 with a roof at 36 here and one at 32 next
        // door ends at 32, since 32 lies within 6 of 36.
        return low;
    }
    return z;
}

} // namespace

void WorldView::UpdateRoofCutoff()
{
    const CMobile* p = player();
    if (p == nullptr) return;
    const int32_t px = p->locX;
    const int32_t py = p->locY;
    const int32_t pz = p->z;
    // 127 means no cut-off; isHiddenItem hides roof items only when the cut-off differs from it.
    int32_t cut = 127;
    for (const CDrawItem* i = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(px, py))];
         i != nullptr; i = i->nextDraw) {
        // Only items more than 14 above the player and below the current cut are considered, so
        // the lowest one wins.
        if (i->IsLand() != 0 || i->IsMobile() != 0 || i->z <= pz + 14 || i->z >= cut) continue;
        const uint32_t flags = i->GetTileFlags();
        // In the player's own cell any item but foliage and walls lowers the cut, unless it is a
        // roof without the surface bit.
        if ((flags & (kFlagFoliage | kFlagWall)) == 0 && ((flags & kFlagRoof) == 0 || (flags & kFlagSurface) != 0))
            cut = i->z;
    }
    for (const CDrawItem* i = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(px + 1, py + 1))];
         i != nullptr; i = i->nextDraw) {
        if (i->IsLand() != 0 || i->IsMobile() != 0 || i->z <= pz + 14 || i->z >= cut) continue;
        const uint32_t flags = i->GetTileFlags();
        // In the cell one step down the diagonal, a roof without the surface or wall bit lowers
        // the cut and floods out through the connected roof.
        if ((flags & kFlagRoof) != 0 && (flags & (kFlagSurface | kFlagWall)) == 0) {
            cut = i->z;
            // The visited marks are cleared before each flood, so every flood walks the whole roof
            // again.
            DrawMapThingie::visited.fill(0);
            cut = roofFlood(px + 1, py + 1, cut, 0);
        }
    }
    // The cut before the floor below is kept so a change in it alone still triggers a redraw.
    const int32_t raw = cut;
    ViewCutState& view = Scene().view;
    if (view.foliageUpdate) {
        // While this flag is set, isHiddenItem runs the foliage test itself instead of reading the
        // stored flag.
        view.recomputingFoliage = true;
        for (CObj* f = World().foliage.head; f != nullptr; f = f->foliageLinks.next) {
            if (f->inList == 0) continue;
            const uint8_t now = foliageHiddenNow(*f) ? 1 : 0;
            // Only foliage whose hidden state changed is invalidated.
            if (now != f->foliageHidden) {
                f->foliageHidden = now;
                f->Invalidate();
            }
        }
        view.recomputingFoliage = false;
        view.foliageUpdate = false;
    }
    // The cut never falls below 16 above the player: with the player at z 0 and no roof found, it
    // stays 127.
    cut = std::max(cut, pz + 16);
    if (cut != view.roofCutoff || raw != view.rawRoof) {
        view.roofCutoff = cut;
        view.rawRoof = raw;
        DrawManager::RedrawAll();
    }
}
