/** @file Map blocks, the data side. */
#include "client/data/map_manager.h"

#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/data_settings.h"
#include "client/core/byte_reader.h"
#include "client/data/seasonal_art.h"
#include "client/net/packets_login.h"

#include <nettle/md5.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <unordered_set>
#include <vector>

// The view centre starts at cell 0, 0 and is reset there by startup.
int32_t MapManager::CenterX = 0;
int32_t MapManager::CenterY = 0;
int32_t MapManager::CenterZ = 0;
// -9999 is the empty-window value that ResetBlockWindow writes back, so startup and any map change
// leave the window empty.
int32_t MapManager::WindowCornerX = -9999;
int32_t MapManager::WindowCornerY = -9999;

namespace {

// width and height cover the whole map. The wrapping world is the cells with x below wrapWidth. On
// map 0, columns 5120 to 6143 form the separate region. Map 2 wraps as a whole.
struct Geometry {
    int32_t index, width, height, wrapWidth, wrapHeight;
};
constexpr Geometry kMap0{0, 6144, 4096, 5120, 4096};
constexpr Geometry kMap2{2, 2304, 1600, 2304, 1600};

// The current map's geometry; SetMap and startup replace it, and every coordinate function below
// reads it.
Geometry g_map = kMap0;
// The digest table, kMapDigestBytes long, or null without one: a copy read once at load, so that
// a digest file changed or cut short while the client runs is never read again.
const uint8_t* g_digests = nullptr;
std::vector<uint8_t> g_digestCopy;

void clearDigests()
{
    // The pointer is dropped before the copy is released, and DigestNibble and checkBlock test
    // only the pointer.
    g_digests = nullptr;
    g_digestCopy = {};
}
// EnableBlockCheck sets this flag and only startup clears it. g_compared holds the blocks already
// compared; it is emptied by startup and by each table load.
bool g_checkEnabled = false;
std::unordered_set<int32_t> g_compared;

/** One addition or subtraction of the size; whatever is still outside stays outside. */
int32_t wrapOnce(int32_t v, int32_t size)
{
    // With size 5120: -1 becomes 5119 and 5125 becomes 5. -6000 becomes -880, which stays
    // negative.
    if (v < 0) return v + size;
    if (v >= size) return v - size;
    return v;
}

void checkBlock(int32_t n, const uint8_t* block)
{
    // The insert comes last, so a block read before the check is enabled or before a table is
    // loaded is not recorded and is compared on a later read. A block past the table (expected -1)
    // is never reported.
    if (!g_checkEnabled || g_digests == nullptr || !g_compared.insert(n).second) return;
    const int32_t expected = MapManager::DigestNibble(n);
    if (expected >= 0 && MapBlockDigestNibble(n, block) != expected) SendMapBlockReport(n, block);
}

/**
 * A cell read on its own: a cell west or north of the map's edge is one of the wrapping world's,
 * south of it too (the wrapping world is as high as the map). Cells east of the map stay outside.
 */
MapPoint wrapLoneCell(int32_t x, int32_t y)
{
    // On map 0, (-1, 4096) becomes (5119, 0). (5200, 4096) keeps its y because it lies in the
    // separate region. (6200, y) stays outside the map, so GetLandZ gives 0.
    if (x < 0) x += g_map.wrapWidth;
    if (x >= 0 && x < g_map.wrapWidth) y = wrapOnce(y, g_map.wrapHeight);
    return {x, y};
}

/** Heights of (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1) through landZ; all 0 outside the map. */
template <class LandZ>
void cornerHeights(int32_t x, int32_t y, int8_t out[4], LandZ&& landZ)
{
    // Only the first corner is tested against the map. From x 5119 the east corners wrap to x 0.
    // From x 6143 they are x 6144, which landZ answers with 0.
    if (!MapManager::InMap(x, y)) {
        std::fill(out, out + 4, 0);
        return;
    }
    const auto at = [&](int32_t dx, int32_t dy) {
        const MapPoint c = MapManager::NeighbourCell(x, x + dx, y + dy);
        return landZ(c.x, c.y);
    };
    out[0] = at(0, 0);
    out[1] = at(1, 0);
    out[2] = at(1, 1);
    out[3] = at(0, 1);
}

/** The land tile of cell (x, y) of its block (null: none) through the seasonal substitution. */
uint16_t cellTile(const uint8_t* block, int32_t x, int32_t y)
{
    if (block == nullptr) return RemapSeasonalLand(0);
    // A block: a 4-byte header, then 64 cells of {u16 tile, s8 z}.
    ByteReader cells(block, 4 + 64 * 3);
    // For cell (13, 10), x & 7 is 5 and y & 7 is 2, so this is cell 21, whose record starts at
    // byte 4 + 63 = 67.
    return RemapSeasonalLand(cells.u16leAt(4 + static_cast<size_t>((y & 7) * 8 + (x & 7)) * 3));
}

} // namespace

StaticsRecord DecodeStaticsRecord(const uint8_t* p)
{
    ByteReader record(p, 7);
    const uint16_t graphic = record.u16le();
    const uint8_t x = record.u8();
    const uint8_t y = record.u8();
    const int8_t z = record.s8();
    // The hue is read last; a braced initializer evaluates its items left to right, so all five
    // fields are taken in file order.
    return StaticsRecord{graphic, x, y, z, record.u16le()};
}

uint8_t MapBlockDigestNibble(int32_t n, const uint8_t* data196)
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, kMapBlockSize, data196);
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    // The table keeps two blocks in a byte, so for block 6 the low nibble of MD5 byte 2 is
    // compared with the high nibble of table byte 3.
    return static_cast<uint8_t>(digest[(n & 1) == 0 ? 2 : 4] & 0x0F);
}

void MapManager::startup()
{
    KZReport::message("MapManager::startup: begin.\n");
    // The digest table itself is kept. Only the check switch and the memory of compared blocks are
    // reset.
    g_map = kMap0;
    CenterX = CenterY = CenterZ = 0;
    g_checkEnabled = false;
    g_compared.clear();
    ResetBlockWindow();
}

void MapManager::SetMap(int32_t index)
{
    const Geometry& wanted = index == 2 ? kMap2 : kMap0;
    // Asking for the map already in use leaves the statics window as it is.
    if (wanted.index == g_map.index) return;
    g_map = wanted;
    ResetBlockWindow();
}

void MapManager::ResetBlockWindow()
{
    WindowCornerX = WindowCornerY = -9999;
}

int32_t MapManager::GetDistance(MapPoint a, MapPoint b)
{
    // A negative x counts as the wrapping world. Worked on map 0: x 5118 and x 2 give dx 5116,
    // then min(5116, 4) = 4. The result is the larger axis distance.
    const bool aWraps = a.x < g_map.wrapWidth;
    const bool bWraps = b.x < g_map.wrapWidth;
    if (aWraps != bWraps) return 9999;
    int32_t dx = std::abs(a.x - b.x);
    int32_t dy = std::abs(a.y - b.y);
    if (aWraps) {
        dx = std::min(dx, g_map.wrapWidth - dx);
        dy = std::min(dy, g_map.wrapHeight - dy);
    }
    return std::max(dx, dy);
}

int32_t MapManager::GetDistanceXY(MapPoint a, int32_t x, int32_t y)
{
    return GetDistance(a, MapPoint{x, y});
}

int32_t MapManager::BlockNumber(int32_t x, int32_t y)
{
    // Blocks are numbered down each column. On map 0 a column holds 512 blocks, so cell (13, 10)
    // is in block 1 * 512 + 1 = 513.
    return (x >> 3) * (g_map.height >> 3) + (y >> 3);
}

bool MapManager::InMap(int32_t x, int32_t y)
{
    // One unsigned comparison an axis: a negative coordinate turns into a huge one.
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(g_map.width) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(g_map.height);
}

const uint8_t* MapManager::GetMapBlock(int32_t n)
{
    return CDHDCache::GetRecord(FILE_MAP0, n);
}

MapPoint MapManager::NeighbourCell(int32_t fromX, int32_t x, int32_t y)
{
    // The wrapping world's cells have its cells all round; the separate region ends at its edges.
    if (fromX < 0 || fromX >= g_map.wrapWidth) return {x, y};
    return {wrapOnce(x, g_map.wrapWidth), wrapOnce(y, g_map.wrapHeight)};
}

MapPoint MapManager::HeldCell(int32_t centreX, int32_t centreY, int32_t x, int32_t y)
{
    // Only cells within 18 of the seam are renumbered. The region test looks at centreX alone, and
    // the same rule is applied to y with the wrap height.
    if (centreX >= g_map.wrapWidth) return {x, y};
    const auto held = [](int32_t v, int32_t centre, int32_t wrap) {
        if (centre < 18 && v > wrap - 18) return v - wrap;
        if (centre >= wrap - 18 && v <= 18) return v + wrap;
        return v;
    };
    return {held(x, centreX, g_map.wrapWidth), held(y, centreY, g_map.wrapHeight)};
}

MapPoint MapManager::NearerCell(MapPoint from, int32_t x, int32_t y)
{
    // A shift happens only past half the size. From y 10, y 4090 is 4080 away, more than 2048, so
    // it becomes -6.
    if (from.x >= g_map.wrapWidth || x >= g_map.wrapWidth) return {x, y};
    const auto nearer = [](int32_t v, int32_t at, int32_t size) {
        if (v - at > size / 2) return v - size;
        if (at - v > size / 2) return v + size;
        return v;
    };
    return {nearer(x, from.x, g_map.wrapWidth), nearer(y, from.y, g_map.wrapHeight)};
}

int8_t MapManager::GetLandZ(int32_t x, int32_t y)
{
    const MapPoint c = wrapLoneCell(x, y);
    x = c.x;
    y = c.y;
    // The wrap comes first, so a cell just west of or just north of the map reads the height of
    // the cell across the seam.
    if (!InMap(x, y)) return 0;
    const int32_t n = BlockNumber(x, y);
    const uint8_t* block = GetMapBlock(n);
    if (block == nullptr) return 0;
    checkBlock(n, block);
    // The height is the third byte of the cell's 3-byte record, and it is read as signed.
    return static_cast<int8_t>(block[4 + ((y & 7) * 8 + (x & 7)) * 3 + 2]);
}

void MapManager::GetCornerHeights(int32_t x, int32_t y, int8_t out[4])
{
    cornerHeights(x, y, out, GetLandZ);
}

uint16_t MapManager::GetLandTileId(int32_t x, int32_t y)
{
    // Unlike GetLandZ there is no wrap, so a negative x gives 0x8001.
    if (!InMap(x, y)) return 0x8001;
    return cellTile(GetMapBlock(BlockNumber(x, y)), x, y);
}

const uint8_t* MapManager::GetStaticsBlock(int32_t n, int32_t* size, int32_t* extra)
{
    int32_t length = 0;
    const uint8_t* data = CDHDCache::GetListedItem(FILE_STAIDX0, FILE_STATICS0, n, &length, extra);
    // A missing item counts as empty. A trailing partial record is warned about once per block and
    // then dropped: 23 bytes give 21 bytes, that is 3 records. Fewer than 7 bytes give null.
    if (data == nullptr) length = 0;
    if (length % kStaticsRecordSize != 0 && CDHDCache::FirstReportOf(FILE_STATICS0, n))
        KZReport::warning("MapManager::GetStaticsBlock: block %d has %d bytes of statics; reading whole records only.\n",
                          n, length);
    length -= length % kStaticsRecordSize;
    if (size != nullptr) *size = length;
    return length > 0 ? data : nullptr;
}

std::vector<StaticsRecord> MapManager::ReadStatics(int32_t n)
{
    int32_t size = 0;
    const uint8_t* data = GetStaticsBlock(n, &size, nullptr);
    std::vector<StaticsRecord> out;
    for (int32_t at = 0; data != nullptr && at + kStaticsRecordSize <= size; at += kStaticsRecordSize)
        out.push_back(DecodeStaticsRecord(data + at));
    return out;
}

bool MapManager::LoadDigestTable()
{
    const std::optional<std::vector<uint8_t>> bytes = kzdata::ReadDataFileHead(kMapDigestFile, kMapDigestBytes);
    // A missing file and a short one both reach LoadDigestTableFrom, which keeps no table for
    // either.
    LoadDigestTableFrom(bytes ? bytes->data() : nullptr, bytes ? bytes->size() : 0);
    if (g_digests == nullptr) {
        KZReport::warning("MapManager::LoadDigestTable: '%s' is missing or short; map blocks are not checked.\n",
                          kMapDigestFile);
        return false;
    }
    return true;
}

void MapManager::LoadDigestTableFrom(const uint8_t* data, size_t size)
{
    // A new table forgets the blocks already compared, so each block is compared again against it.
    // Short or null data leaves checks off without a report.
    g_compared.clear();
    clearDigests();
    if (data == nullptr || size < kMapDigestBytes) return;
    g_digestCopy.assign(data, data + kMapDigestBytes);
    g_digests = g_digestCopy.data();
}

int32_t MapManager::DigestNibble(int32_t n)
{
    // The table holds 196608 bytes, two nibbles each, which is 393216 blocks: map 0's 768 x 512.
    if (g_digests == nullptr || n < 0 || static_cast<size_t>(n) / 2 >= kMapDigestBytes) return -1;
    const uint8_t byte = g_digests[static_cast<size_t>(n) / 2];
    return (n & 1) == 0 ? byte >> 4 : byte & 0x0F;
}

void MapManager::EnableBlockCheck()
{
    g_checkEnabled = true;
}

LandCellReader::Block& LandCellReader::blockAt(int32_t x, int32_t y)
{
    // Blocks 8 apart on either axis share a slot and push each other out. Cell (13, 10) is block
    // column 1, row 1, which is slot 9. A new block clears checked, so it gets its one check.
    Block& b = blocks_[((x >> 3) & 7) * 8 + ((y >> 3) & 7)];
    const int32_t n = (x >> 3) * (g_map.height >> 3) + (y >> 3);
    if (b.n != n) {
        b.n = n;
        b.checked = false;
        const uint8_t* block = MapManager::GetMapBlock(n);
        b.present = block != nullptr;
        if (b.present) std::copy(block, block + kMapBlockSize, b.bytes);
    }
    return b;
}

int8_t LandCellReader::LandZ(int32_t x, int32_t y)
{
    // Most reads lie in the map, where the wrap leaves them as they are.
    if (!MapManager::InMap(x, y)) {
        const MapPoint c = wrapLoneCell(x, y);
        x = c.x;
        y = c.y;
        if (!MapManager::InMap(x, y)) return 0;
    }
    Block& b = blockAt(x, y);
    if (!b.present) return 0;
    if (!b.checked) {
        b.checked = true;
        checkBlock(b.n, b.bytes);
    }
    return static_cast<int8_t>(b.bytes[4 + ((y & 7) * 8 + (x & 7)) * 3 + 2]);
}

void LandCellReader::CornerHeights(int32_t x, int32_t y, int8_t out[4])
{
    cornerHeights(x, y, out, [this](int32_t cx, int32_t cy) { return LandZ(cx, cy); });
}

uint16_t LandCellReader::LandTileId(int32_t x, int32_t y)
{
    // There is no wrap here, matching GetLandTileId.
    if (!MapManager::InMap(x, y)) return 0x8001;
    const Block& b = blockAt(x, y);
    return cellTile(b.present ? b.bytes : nullptr, x, y);
}

int32_t MapManager::MapIndex()
{
    return g_map.index;
}
int32_t MapManager::MapWidth()
{
    return g_map.width;
}
int32_t MapManager::MapHeight()
{
    return g_map.height;
}
int32_t MapManager::WrapWidth()
{
    return g_map.wrapWidth;
}
int32_t MapManager::WrapHeight()
{
    return g_map.wrapHeight;
}
int32_t MapManager::BlocksWide()
{
    // These give 768 x 512 blocks on map 0 and 288 x 200 on map 2.
    return g_map.width >> 3;
}
int32_t MapManager::BlocksHigh()
{
    return g_map.height >> 3;
}
