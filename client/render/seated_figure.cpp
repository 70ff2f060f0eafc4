/** @file Seated figures: a human on a seat is composed into one 64 x 128 buffer and copied to the screen through a seated pose's remap table. */
#include "client/render/seated_figure.h"

#include "client/render/effects.h"
#include "client/render/sprite_blits.h"
#include "client/render/world_drawing.h"

#include "client/core/byte_reader.h"
#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/def_tables.h"
#include "client/data/span_routines.h"
#include "client/world/draw_item.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The seats, looked up by tile graphic with a linear search in FindSeatRow; the first row with a
// graphic wins. A row's facingMask gives bits 0x1, 0x2, 0x4 and 0x8 for facings 0, 2, 4 and 6, and
// 0x10 makes SeatOf accept the seat only for an idle mobile. SeatOffset reads offset06 for facings
// 0 and 6 and offset24 for the others.
constexpr std::array<SeatRow, SkipDrawHandler::kSeatRows> kSeats = {{
    {2862, 4, 6, 6, 0},     {2863, 2, 6, 6, 0},
    {2894, 2, 0, 0, 0},     {2895, 4, 0, 0, 0},     {2898, 2, 0, 0, 0},     {2899, 4, 0, 0, 0},
    {2902, 2, 4, 4, 0},     {2903, 4, 4, 4, 0},     {2906, 2, 8, 8, 0},     {2907, 4, 8, 8, 0},
    {4632, 4, 4, 4, 0},     {4633, 2, 4, 4, 0},
    {2896, 1, 0, 0, 1},     {2897, 8, 0, 0, 1},     {2900, 1, 0, 0, 1},     {2901, 8, 0, 0, 1},
    {2904, 8, 0, 8, 1},     {2905, 1, 0, 8, 1},     {2908, 1, 0, 8, 1},     {2909, 8, 0, 8, 1},
    {4634, 1, 0, 8, 3},     {4635, 8, 0, 8, 3},
    {2866, 4, 0, 0, 0},     {2867, 2, 0, 0, 0},     {5415, 2, 0, 0, 0},
    {1113, 5, 2, 2, 0},     {1114, 10, 2, 2, 0},    {1115, 5, 2, 2, 0},     {1116, 10, 2, 2, 0},
    {2860, 10, 2, 2, 0},    {2861, 5, 2, 2, 0},     {15871, 5, 2, 2, 0},    {15872, 10, 2, 2, 0},
    {2911, 10, 3, 14, 0},   {2912, 10, 3, 14, 0},   {2913, 10, 3, 14, 0},
    {2914, 10, 3, 10, 0},   {2915, 10, 3, 10, 0},   {2916, 10, 3, 10, 0},
    {2917, 5, 3, 10, 0},    {2918, 5, 3, 10, 0},    {2919, 5, 3, 10, 0},
    {2920, 5, 3, 10, 0},    {2921, 5, 3, 10, 0},    {2922, 5, 3, 10, 0},
    {2961, 4, 6, 6, 0},     {2962, 4, 6, 6, 0},     {2963, 2, 6, 6, 0},     {2964, 2, 6, 6, 0},
    {7623, 10, 3, 10, 0},   {7624, 10, 3, 10, 0},   {7625, 10, 3, 10, 0},   {7626, 5, 3, 10, 0},
    {7627, 5, 3, 10, 0},    {7628, 5, 3, 10, 0},    {7629, 10, 3, 10, 0},   {7630, 10, 3, 10, 0},
    {7631, 10, 3, 10, 0},   {7632, 5, 3, 10, 0},    {7633, 5, 3, 10, 0},    {7634, 10, 3, 10, 0},
    {4604, 15, 2, 7, 0},
    {2602, 15, -4, -4, 0},  {2603, 15, -8, -8, 0},
    {3315, 26, 2, 8, 0},    {3316, 26, 2, 8, 0},    {3318, 21, 2, 8, 0},    {3319, 21, 2, 8, 0},
    {6001, 31, 0, 0, 0},    {6006, 31, 0, 0, 0},    {6009, 31, 0, 0, 0},
}};

using Order = std::array<uint8_t, 24>;
// Layer numbers in the order they are composed. ComposeFrame overwrites the buffer, so a later
// layer paints over an earlier one. Facing 3 starts with layer 20. The alternative orders move
// layer 19 from before layers 13, 8, 9, 14 and 15 to after them.
constexpr Order kNormal0 = {5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 2, 21, 20, 6};
constexpr Order kNormal12 = {5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 21, 20, 2, 6};
constexpr Order kNormal3 = {20, 5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21};
constexpr Order kNormal45 = {5, 4, 3, 24, 19, 13, 8, 9, 14, 15, 7, 23, 17, 22, 12, 10, 11, 16, 18, 1, 21, 20, 6, 2};
constexpr Order kAlt0 = {5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20};
constexpr Order kAlt1245 = {5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2};
constexpr Order kAlt3 = {20, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21};

// 64 x 128 = 8,192 cells: the composition buffer and each remap table hold one entry per cell.
constexpr int32_t kCells = SkipDrawHandler::kWidth * SkipDrawHandler::kHeight;

// The state shared by every seated figure. SeatOf remembers the seat row. ClearBuffer and
// ComposeFrame fill the buffer. BlitComposite records the box and facing that GetCompositePixel
// reads back, so a hit-test must follow the BlitComposite of the same composition.
struct Handler {
    // -1 until SeatOf finds a seat. With no valid row, SeatOffset gives 0 and SnapSeatDirection
    // has an empty mask.
    int32_t row = -1;
    std::array<uint16_t, kCells> buffer{};
    // One table per facing pair (table facing / 2). Each output cell holds the buffer index it
    // shows.
    std::array<std::array<uint16_t, kCells>, 4> tables{};
    bool built = false;
    bool mirrored = false;
    int32_t boxX = 0;
    int32_t boxY = 0;
    int32_t facing = 0;
};

Handler& handler()
{
    static Handler h;
    return h;
}

// The buffer index of a source cell, with the column clamped to 0..63, so a shift past a side edge
// repeats the edge pixel. For example, cell(10, -5) gives 640. A negative row always maps to index
// 0.
uint16_t cell(int32_t row, int32_t column)
{
    if (row < 0) return 0; // pixel (0, 0): empty unless a frame reaches that corner
    return static_cast<uint16_t>(row * SkipDrawHandler::kWidth + std::clamp(column, 0, SkipDrawHandler::kWidth - 1));
}

/** The colour a palette entry is written in under the hue word. */
uint16_t huedColour(uint16_t hueWord, uint16_t colour)
{
    // The low 14 bits pick the hue; 0 leaves the palette colour as it is.
    const int32_t index = hueWord & 0x3FFF;
    if (index == 0) return colour;
    const int32_t red = (colour >> 10) & 31;
    // With bit 0x8000 set, only grey colours (red, green and blue equal) are hued, each by its red
    // level. For example, 0x4210 (all three 16) under 0x8005 becomes ramp 4's entry 16.
    if ((hueWord & 0x8000) != 0) {
        const bool grey = red == ((colour >> 5) & 31) && red == (colour & 31);
        if (!grey) return colour;
        const uint16_t* ramp = spanHueRamp(index - 1);
        return ramp != nullptr ? ramp[red] : colour;
    }
    // An index above 3000 falls back to ramp 0. A missing ramp leaves the colour unchanged.
    const uint16_t* ramp = spanHueRamp(index > 3000 ? 0 : index - 1);
    return ramp != nullptr ? ramp[red] : colour;
}

} // namespace

void SkipDrawHandler::startup()
{
    // The seat tables are built at the first seated figure drawn: a client that never sits anyone
    // never backs their pages.
    KZReport::message("SkipDrawHandler::startup: begin.\n");
}

// Builds the four remap tables once; BlitComposite and GetCompositePixel call it before each use,
// so the tables cost nothing until a figure is seated.
void SkipDrawHandler::BuildSeatTables()
{
    Handler& h = handler();
    if (h.built) return;
    for (int32_t row = 0; row < kHeight; ++row) {
        for (int32_t column = 0; column < kWidth; ++column) {
            const int32_t at = row * kWidth + column;
            // Tables 0 and 3 lower the figure 26 rows and shift it 3 columns right or left. Their
            // top 26 output rows read negative source rows, so they show buffer cell 0.
            h.tables[0][static_cast<size_t>(at)] = cell(row - 26, column - 3);
            h.tables[3][static_cast<size_t>(at)] = cell(row - 26, column + 3);
            // Tables 1 and 2 lower the upper body 12 rows. From row 56 the shift tilts: at row 64,
            // k is 8, so the cell reads source row 54 and moves 4 columns sideways.
            if (row < 56) {
                h.tables[1][static_cast<size_t>(at)] = cell(row - 12, column);
                h.tables[2][static_cast<size_t>(at)] = cell(row - 12, column);
            } else if (row < 72) {
                // The thighs bend forward: each row a little further to the side.
                const int32_t k = row - 56;
                const int32_t source = row - 12 + k / 4;
                h.tables[1][static_cast<size_t>(at)] = cell(source, column - (8 * k) / 16);
                h.tables[2][static_cast<size_t>(at)] = cell(source, column + (8 * k) / 16);
            } else {
                // Below row 72 the legs move 8 rows down and 8 columns to the side.
                h.tables[1][static_cast<size_t>(at)] = cell(row - 8, column - 8);
                h.tables[2][static_cast<size_t>(at)] = cell(row - 8, column + 8);
            }
        }
    }
    h.built = true;
}

const std::array<SeatRow, SkipDrawHandler::kSeatRows>& SkipDrawHandler::SeatTable() { return kSeats; }

int32_t SkipDrawHandler::FindSeatRow(int32_t graphic)
{
    for (int32_t i = 0; i < kSeatRows; ++i)
        if (kSeats[static_cast<size_t>(i)].graphic == graphic) return i;
    return -1;
}

// The row is whichever seat SeatOf found last, so SeatOf must run for a mobile before its figure
// is snapped, drawn or measured.
int32_t SkipDrawHandler::RememberedRow() { return handler().row; }
void SkipDrawHandler::RememberRow(int32_t row) { handler().row = row; }

// Turns a facing to the nearest even facing the seat allows, trying 0, +1, -1, +2, -2, +3, -3
// steps.
void SkipDrawHandler::SnapSeatDirection(int32_t& facing)
{
    const int32_t row = handler().row;
    const int32_t mask = row >= 0 && row < kSeatRows ? kSeats[static_cast<size_t>(row)].facingMask : 0;
    const int32_t d = facing & 7;
    // Example: mask 10 allows facings 2 and 6. Facing 3 tries 3 (odd), then 4 (no bit), then 2,
    // which is taken.
    for (const int32_t delta : {0, 1, -1, 2, -2, 3, -3}) {
        const int32_t f = (d + delta + 8) & 7;
        // Only the even facings have a bit: 0 -> 0x1, 2 -> 0x2, 4 -> 0x4, 6 -> 0x8.
        if ((f & 1) == 0 && (mask & (1 << (f / 2))) != 0) {
            facing = f;
            return;
        }
    }
    // Reached only when no allowed facing is within three steps (only the opposite one, or an
    // empty mask). Facing 0 with mask 4 turns to 4. With an empty mask an odd facing stays odd,
    // for example 1 becomes 5.
    facing = (d + 4) & 7;
}

void SkipDrawHandler::ClearBuffer(bool mirrored)
{
    // Zero bytes are zero pixels: one memset rather than a loop over the 8,192 cells.
    std::memset(handler().buffer.data(), 0, sizeof(handler().buffer));
    handler().mirrored = mirrored;
}

// Without a frame header, every run pixel that lands inside the buffer is written.
void SkipDrawHandler::ComposeFrame(uint16_t hueWord, const std::array<uint16_t, 256>& palette,
                                   std::span<const uint8_t> runs)
{
    composeRuns(hueWord, palette, runs, nullptr);
}

void SkipDrawHandler::ComposeFrame(uint16_t hueWord, const SeatedFrame& frame)
{
    composeRuns(hueWord, frame.palette, frame.runs, &frame);
}

// Decodes pixel runs into the buffer. Each run has a 32-bit header: signed x in the top 10 bits,
// signed y in the next 10 bits, and the pixel count in the low 12 bits, followed by that many
// palette indices. 0x7FFF7FFF or a short read ends the frame.
void SkipDrawHandler::composeRuns(uint16_t hueWord, const std::array<uint16_t, 256>& palette,
                                  std::span<const uint8_t> runs, const SeatedFrame* frame)
{
    // With a header, only the pixels of its box are taken: a damaged frame whose runs reach past
    // it draws no pixel outside the rectangle the figure is given (CalcSeatedRect reads headers).
    int32_t boxLeft = -0x10000, boxRight = 0x10000, boxTop = -0x10000, boxBottom = 0x10000;
    // The header box in run coordinates: x from -centreX for width columns, y from -centreY -
    // height up to -centreY.
    if (frame != nullptr) {
        boxLeft = -frame->centreX;
        boxRight = boxLeft + frame->width;
        boxBottom = -frame->centreY;
        boxTop = boxBottom - frame->height;
    }
    Handler& h = handler();
    ByteReader reader(runs.data(), runs.size());
    for (;;) {
        const uint32_t header = reader.u32le();
        if (!reader.ok() || header == 0x7FFF7FFF) return;
        const int32_t x = static_cast<int32_t>(header) >> 22;
        const auto y = static_cast<int32_t>(static_cast<int32_t>(header << 10) >> 22);
        const auto count = static_cast<int32_t>(header & 0xFFF);
        const uint8_t* pixels = reader.bytes(static_cast<size_t>(count));
        if (pixels == nullptr) return;
        // Row 80 of the buffer is the foot line. A run at or below row 128 ends the frame and its
        // later runs are not read. Runs above row 0 are skipped.
        const int32_t row = y + 80;
        if (row >= kHeight) return;
        if (row < 0 || y < boxTop || y >= boxBottom) continue;
        for (int32_t i = 0; i < count; ++i) {
            if (x + i < boxLeft || x + i >= boxRight) continue;
            // Mirrored columns reduce to 31 - x - i. For a run at x -5, pixel 0 lands in column 27
            // normally and in column 36 mirrored.
            const int32_t column = h.mirrored ? 32 - x - count + (count - 1 - i) : x + 32 + i;
            if (column < 0 || column >= kWidth) continue;
            h.buffer[static_cast<size_t>(row * kWidth + column)] = huedColour(hueWord, palette[pixels[i]]);
        }
    }
}

// Places the 64 x 128 box so buffer column 32 is at anchorX and row 80 at footY plus the seat
// offset, then copies it through the table for facing / 2.
void SkipDrawHandler::BlitComposite(int32_t facing, int32_t anchorX, int32_t footY, int32_t offset, const BlitRect& clip)
{
    BuildSeatTables();
    Handler& h = handler();
    h.facing = facing & 7;
    h.boxX = anchorX - 32;
    h.boxY = footY - 80 + offset;
    BlitRemapped(h.buffer.data(), h.tables[static_cast<size_t>(h.facing / 2)].data(), kWidth, kHeight, h.boxX, h.boxY,
                 clip);
}

// The colour the last blit put at screen point (x, y), read through the same table; 0 outside the
// box.
uint16_t SkipDrawHandler::GetCompositePixel(int32_t x, int32_t y)
{
    BuildSeatTables();
    const Handler& h = handler();
    const int32_t column = x - h.boxX;
    const int32_t row = y - h.boxY;
    if (column < 0 || column >= kWidth || row < 0 || row >= kHeight) return 0;
    return h.buffer[h.tables[static_cast<size_t>(h.facing / 2)][static_cast<size_t>(row * kWidth + column)]];
}

const std::array<uint16_t, SkipDrawHandler::kWidth * SkipDrawHandler::kHeight>& SkipDrawHandler::Buffer()
{
    return handler().buffer;
}

// Only the table number is masked; row and column are not checked.
uint16_t SkipDrawHandler::RemapEntry(int32_t table, int32_t row, int32_t column)
{
    return handler().tables[static_cast<size_t>(table & 3)][static_cast<size_t>(row * kWidth + column)];
}

// An invalid row gives 0.
int32_t SkipDrawHandler::SeatOffset(int32_t row, int32_t facing)
{
    if (row < 0 || row >= kSeatRows) return 0;
    const SeatRow& seat = kSeats[static_cast<size_t>(row)];
    return (facing == 0 || facing == 6) ? seat.offset06 : seat.offset24;
}

// A record holds a 256-entry palette (512 bytes), a frame count, and the first frame's offset
// measured from the end of the palette. At that offset come centreX and centreY (signed), then
// width and height, then the runs. A zero count or offset, or a short record, gives false.
bool ReadSeatedFrame(std::span<const uint8_t> record, SeatedFrame& frame)
{
    ByteReader reader(record.data(), record.size());
    for (uint16_t& colour : frame.palette) colour = reader.u16le();
    const uint32_t frames = reader.u32le();
    const uint32_t offset = reader.u32le();
    if (!reader.ok() || frames == 0 || offset == 0) return false;
    constexpr size_t kPaletteBytes = 512;
    if (!reader.seek(kPaletteBytes + offset)) return false;
    frame.centreX = reader.s16le();
    frame.centreY = reader.s16le();
    frame.width = reader.u16le();
    frame.height = reader.u16le();
    if (!reader.ok()) return false;
    // The runs run to the end of the record; composeRuns stops at the terminator or the first
    // short read.
    frame.runs = record.subspan(reader.position());
    return true;
}

// The seat under a mobile that can sit, or null. The mobile needs a body 400..999, must not be a
// ghost, animating, about to walk or mounted, and must have layer 25 empty.
CObj* SeatOf(const CMobile& mobile, bool walkPending)
{
    const int32_t body = mobile.graphic;
    if (mobile.inList == 0 || body < 400 || body > 999 || mobile.IsGhost() != 0) return nullptr;
    if (mobile.framesLeft != 0 || walkPending || mobile.layers[25] != nullptr || mobile.IsMounted()) return nullptr;
    for (CDrawItem* item = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(mobile.locX, mobile.locY))];
         item != nullptr; item = item->nextDraw) {
        if (item->IsObject() == 0 || item->IsMobile() != 0) continue;
        // A seat counts only on the same cell and within 1 of the mobile's z: a seat at z 5 holds
        // a mobile at z 4, 5 or 6.
        if (item->locX != mobile.locX || item->locY != mobile.locY || std::abs(item->z - mobile.z) > 1) continue;
        const int32_t row = SkipDrawHandler::FindSeatRow(static_cast<const CObj*>(item)->TileId());
        if (row < 0) continue;
        SkipDrawHandler::RememberRow(row);
        const int32_t mask = SkipDrawHandler::SeatTable()[static_cast<size_t>(row)].facingMask;
        // Seats flagged 0x10 seat only an idle mobile; the search then goes on along the cell's
        // chain.
        if ((mask & 0x10) != 0 && mobile.idle == 0) continue;
        return static_cast<CObj*>(item);
    }
    return nullptr;
}

int IsSeated(const CMobile& mobile, bool walkPending)
{
    return SeatOf(mobile, walkPending) != nullptr ? 1 : 0;
}

// Facings 0, 6 and 7 take the default orders. The alternative set is used when the hood or cloak
// needs layer 19 drawn later.
const std::array<uint8_t, 24>& SeatedLayerOrder(int32_t facing, bool alternative)
{
    switch (facing & 7) {
    case 1:
    case 2: return alternative ? kAlt1245 : kNormal12;
    case 3: return alternative ? kAlt3 : kNormal3;
    case 4:
    case 5: return alternative ? kAlt1245 : kNormal45;
    default: return alternative ? kAlt0 : kNormal0;
    }
}

// ---- The whole figure ----

namespace {

// Facings 0, 1 and 2 reuse the stored directions of 6, 5 and 4, drawn mirrored.
constexpr std::array<int32_t, 8> kStoredDirection = {3, 2, 1, 0, 1, 2, 3, 4};
constexpr std::array<bool, 8> kMirrored = {true, true, true, false, false, false, false, false};
constexpr uint16_t kGhostHue = 995;

/** The body substitution: the replacement body and its hue (0 when none). */
int32_t substituteBody(int32_t body, uint16_t* hue)
{
    if (hue != nullptr) *hue = 0;
    const DefTable* table = DefTables::Get(DEF_BODY);
    const DefEntry* entry = table != nullptr ? table->Find(static_cast<uint16_t>(body)) : nullptr;
    if (entry == nullptr || entry->alternates.empty()) return body;
    if (hue != nullptr) *hue = static_cast<uint16_t>(entry->number);
    return entry->alternates.front();
}

// An empty span when the record is missing or empty; ReadSeatedFrame then fails on it.
std::span<const uint8_t> animationRecord(int32_t record)
{
    int32_t size = 0;
    int32_t extra = 0;
    const uint8_t* data = CDHDCache::GetListedItem(FILE_ANIMIDX, FILE_ANIM, record, &size, &extra);
    if (data == nullptr || size <= 0) return {};
    return {data, static_cast<size_t>(size)};
}

bool layerHidden(const CMobile& mobile, int32_t layer)
{
    return WorldDrawing::IsLayerHidden(layer, mobile.layers.data()) != 0;
}

/** The animation id a worn item is drawn with on the body, or -1 when it has none in 400-999. */
int32_t wornAnimation(const CObj& item, int32_t body)
{
    int32_t id = TileData::Item(item.TileId()).animationId;
    if (id == 538 && body == 401) id = 986;
    return id >= 400 && id <= 999 ? id : -1;
}

bool frameOf(int32_t animation, int32_t facing, SeatedFrame& frame)
{
    return ReadSeatedFrame(animationRecord(SeatedRecordIndex(substituteBody(animation, nullptr), facing)), frame);
}

/** A worn layer the seated figure shows: present, not 21, not hidden, not under a robe's hood. */
const CObj* shownLayer(const CMobile& mobile, int32_t layer)
{
    if (layer == 21 || layer < 1 || layer >= kMobileLayers) return nullptr;
    const CObj* item = mobile.layers[static_cast<size_t>(layer)];
    if (item == nullptr || layerHidden(mobile, layer)) return nullptr;
    const CObj* over = mobile.layers[22];
    if (over != nullptr && over->graphic == 8270) {
        const int32_t slot = TileData::Item(item->TileId()).quality;
        if (slot == 11 || slot == 16) return nullptr;
    }
    return item;
}

} // namespace

// Each body has 175 records, 35 actions of 5 directions. Facings 0 and 6 use action 25, the others
// action 4. For example, body 400 facing 2 gives 35000 + 20 + 1 = 35021, and facing 6 gives 35000
// + 125 + 3 = 35128.
int32_t SeatedRecordIndex(int32_t body, int32_t seatedFacing)
{
    const int32_t facing = seatedFacing & 7;
    const int32_t action = facing == 0 || facing == 6 ? 25 : 4;
    return 35000 + (body - 400) * 175 + action * 5 + kStoredDirection[static_cast<size_t>(facing)];
}

// Marking forces hue 8. A page target then forces 368 if marked and 53 otherwise, replacing any
// forced hue.
uint16_t SeatedMarkHue(uint16_t forcedHue, bool marked, bool pageTarget)
{
    constexpr uint16_t kMarked = 8, kPageTargetMarked = 368, kPageTarget = 53;
    if (marked)
        forcedHue = kMarked;
    if (pageTarget)
        forcedHue = forcedHue == kMarked ? kPageTargetMarked : kPageTarget;
    return forcedHue;
}

// Snaps the facing to the remembered seat, clears the buffer with that facing's mirror flag, then
// composes the body and each shown layer in the seated order. Returns the snapped facing, which
// the blit and the offset must use.
int32_t ComposeSeatedFigure(const CMobile& mobile, uint16_t forcedHue, bool ghostDiffers)
{
    int32_t facing = mobile.direction & 7;
    SkipDrawHandler::SnapSeatDirection(facing);
    SkipDrawHandler::ClearBuffer(kMirrored[static_cast<size_t>(facing)]);

    uint16_t substitutedHue = 0;
    const int32_t body = substituteBody(mobile.graphic, &substitutedHue);
    // Body hue precedence: forced hue, then the mobile's own hue, then the substitution's hue. A
    // differing ghost overrides all of them, items included.
    uint16_t hue = forcedHue != 0 ? forcedHue : (mobile.hue != 0 ? mobile.hue : substitutedHue);
    if (ghostDiffers) hue = kGhostHue;
    SeatedFrame frame;
    if (ReadSeatedFrame(animationRecord(SeatedRecordIndex(body, facing)), frame))
        SkipDrawHandler::ComposeFrame(hue, frame);

    const CObj* hood = mobile.layers[13];
    const CObj* cloak = mobile.layers[19];
    // Worn animations are looked up by the unsubstituted body; the body frame uses the substitute.
    const bool alternative = (hood != nullptr && TileData::Item(hood->TileId()).animationId == 538) ||
                             (cloak != nullptr && TileData::Item(cloak->TileId()).animationId == 528);
    for (const uint8_t layer : SeatedLayerOrder(facing, alternative)) {
        const CObj* item = shownLayer(mobile, layer);
        if (item == nullptr) continue;
        const int32_t animation = wornAnimation(*item, mobile.graphic);
        if (animation < 0 || !frameOf(animation, facing, frame)) continue;
        uint16_t itemHue = forcedHue;
        if (itemHue == 0) {
            itemHue = item->hue;
            // Tile flag 0x40000 sets 0x8000, so huedColour tints only the grey pixels of that
            // item.
            if ((TileData::ItemFlags(item->TileId()) & 0x40000) != 0) itemHue = static_cast<uint16_t>(itemHue | 0x8000);
        }
        if (ghostDiffers) itemHue = kGhostHue;
        SkipDrawHandler::ComposeFrame(itemHue, frame);
    }
    return facing;
}

int32_t DrawSeatedFigure(const CMobile& mobile, int32_t anchorX, int32_t footY, const BlitRect& clip, uint16_t forcedHue,
                         bool ghostDiffers)
{
    const int32_t facing = ComposeSeatedFigure(mobile, forcedHue, ghostDiffers);
    const int32_t offset = SkipDrawHandler::SeatOffset(SkipDrawHandler::RememberedRow(), facing);
    SkipDrawHandler::BlitComposite(facing, anchorX, footY, offset, clip);
    return facing;
}

// Composes unhued, places the box without drawing, and returns the colour at (x, y); 0 outside the
// box.
uint16_t HitTestSeatedFigure(const CMobile& mobile, int32_t anchorX, int32_t footY, int32_t x, int32_t y)
{
    const int32_t facing = ComposeSeatedFigure(mobile, 0, false);
    const int32_t offset = SkipDrawHandler::SeatOffset(SkipDrawHandler::RememberedRow(), facing);
    // An empty clip places the figure without drawing it.
    SkipDrawHandler::BlitComposite(facing, anchorX, footY, offset, BlitRect{0, 0, 0, 0});
    return SkipDrawHandler::GetCompositePixel(x, y);
}

// The screen box a seated figure can touch. It is the union of the body's and the worn layers'
// frame boxes, widened by margins, by the remap table's shift and seat offset, by the repeated
// corner rows, and by attached effects.
BlitRect CalcSeatedRect(const CMobile& mobile, int32_t anchorX, int32_t footY)
{
    int32_t facing = mobile.direction & 7;
    SkipDrawHandler::SnapSeatDirection(facing);
    const bool mirrored = kMirrored[static_cast<size_t>(facing)];
    bool any = false;
    BlitRect r{anchorX, footY, anchorX, footY};
    auto add = [&](const SeatedFrame& f) {
        // Mirrored frames are flipped about the anchor, so their left edge is width - centreX to
        // the left of it.
        const int32_t left = mirrored ? anchorX - (f.width - f.centreX) : anchorX - f.centreX;
        const int32_t bottom = footY - f.centreY;
        const BlitRect piece{left, bottom - f.height, left + f.width, bottom};
        r = any ? BlitRect{std::min(r.left, piece.left), std::min(r.top, piece.top), std::max(r.right, piece.right),
                           std::max(r.bottom, piece.bottom)}
                : piece;
        any = true;
    };
    SeatedFrame frame;
    if (frameOf(mobile.graphic, facing, frame)) add(frame);
    for (int32_t layer = 1; layer <= 25; ++layer) {
        if (layer == 21) continue;
        const CObj* item = mobile.layers[static_cast<size_t>(layer)];
        // Hidden layers are left out only for the player; any other mobile's hidden layers still
        // widen the box.
        if (item == nullptr || (mobile.IsPlayer() != 0 && layerHidden(mobile, layer))) continue;
        const int32_t animation = wornAnimation(*item, mobile.graphic);
        if (animation >= 0 && frameOf(animation, facing, frame)) add(frame);
    }
    if (!any) return r;
    const BlitRect frames = r;
    // For frames {100, 50, 140, 120} the margins give {84, 34, 156, 152}. Facing 0 with offset 8
    // moves pixels down to 120 + 26 + 8 = 154, past that bottom, so the reach below adds it.
    r.left -= 16;
    r.right += 16;
    r.top -= 16;
    r.bottom += 32;
    // The seat's offset and the remap table move the figure further than the margins when they
    // lower it most: the rectangle takes in where they put the frames' pixels.
    struct Reach {
        int32_t rowMin, rowMax, columnMin, columnMax, cornerRows;
    };
    // Per table: the rows the figure moves down (least, most), the columns it moves (least, most),
    // and how many top rows repeat buffer cell 0.
    static constexpr Reach kReach[4] = {{26, 26, 0, 3, 26}, {8, 12, 0, 8, 12}, {8, 12, -8, 0, 12}, {26, 26, -3, 0, 26}};
    const Reach& reach = kReach[static_cast<size_t>(facing / 2)];
    const int32_t offset = SkipDrawHandler::SeatOffset(SkipDrawHandler::RememberedRow(), facing);
    const auto take = [&r](const BlitRect& piece) {
        r = BlitRect{std::min(r.left, piece.left), std::min(r.top, piece.top), std::max(r.right, piece.right),
                     std::max(r.bottom, piece.bottom)};
    };
    take({frames.left + reach.columnMin, frames.top + reach.rowMin + offset, frames.right + reach.columnMax,
          frames.bottom + reach.rowMax + offset});
    // The rows above the first the table reads repeat the composition's top-left pixel across the box.
    const int32_t boxX = anchorX - SkipDrawHandler::kWidth / 2;
    const int32_t boxY = footY - 80 + offset;
    // Only when the frames cover buffer cell 0, at (anchorX - 32, footY - 80), is that pixel
    // non-empty and repeated across the top rows.
    if (frames.left <= boxX && frames.right > boxX && frames.top <= footY - 80 && frames.bottom > footY - 80)
        take({boxX, boxY, boxX + SkipDrawHandler::kWidth, boxY + reach.cornerRows});
    // Attached effects of the mobile can reach past the figure, so the box takes them in last.
    WidenForAttachedEffects(mobile.GetSerial(), r.left, r.top, r.right, r.bottom);
    return r;
}
