/** @file Fuzz target: a map file and its block digest table as the fuzzer shapes them, read block by block and cell by cell, directly and through a land-cell reader, with the block check on. */
#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/map_manager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

/** The reader must answer exactly as the map manager does: anything else is a failure. */
void check(bool same, const char* what, int32_t x, int32_t y)
{
    if (same)
        return;
    std::fprintf(stderr, "fuzz: the land-cell reader's %s of (%d, %d) differs from the map's\n", what, x, y);
    std::abort();
}

void readCell(LandCellReader& reader, int32_t x, int32_t y)
{
    check(reader.LandZ(x, y) == MapManager::GetLandZ(x, y), "height", x, y);
    check(reader.LandTileId(x, y) == MapManager::GetLandTileId(x, y), "tile", x, y);
    int8_t direct[4], read[4];
    MapManager::GetCornerHeights(x, y, direct);
    reader.CornerHeights(x, y, read);
    check(std::equal(direct, direct + 4, read), "corners", x, y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reports are made but not written; the block check stays on (a server turns it on for the run).
    static const bool once = (KZReport::setStateForTests(true, false), MapManager::EnableBlockCheck(), true);
    (void)once;
    if (size < 2)
        return 0;
    // Bytes 0-1: the length of the digest part (cut to what is left), repeated to the table's whole
    // size (none: no table); the rest is the map file.
    const size_t digestLength = std::min<size_t>(static_cast<size_t>(data[0] | data[1] << 8), size - 2);
    const uint8_t* map = data + 2 + digestLength;
    const size_t mapSize = size - 2 - digestLength;
    static std::vector<uint8_t> table(kMapDigestBytes);
    if (digestLength > 0) {
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = data[2 + i % digestLength];
        MapManager::LoadDigestTableFrom(table.data(), table.size());
    } else {
        MapManager::LoadDigestTableFrom(nullptr, 0);
    }
    CDHDCache::startup();
    CDHDCache::AttachMemoryFile(FILE_MAP0, map, static_cast<uint32_t>(mapSize), true);
    MapManager::SetMap(0);

    // Every block the file holds and the one past it, their cells both ways; then the map's edges
    // and the cells just outside them.
    LandCellReader reader;
    const int32_t blocks = static_cast<int32_t>(std::min<size_t>(mapSize / kMapBlockSize + 1, 24));
    for (int32_t n = 0; n < blocks; ++n) {
        MapManager::GetMapBlock(n);
        const int32_t bx = n / MapManager::BlocksHigh() * 8, by = n % MapManager::BlocksHigh() * 8;
        for (int32_t y = by; y < by + 8; ++y)
            for (int32_t x = bx; x < bx + 8; ++x)
                readCell(reader, x, y);
    }
    const int32_t w = MapManager::MapWidth(), h = MapManager::MapHeight();
    for (const auto& [x, y] : {std::pair{-1, -1}, std::pair{0, h - 1}, std::pair{w - 1, 0}, std::pair{w - 1, h - 1},
                               std::pair{w, h}, std::pair{7, 8}})
        readCell(reader, x, y);
    MapManager::GetMapBlock(-1);
    MapManager::GetMapBlock(MapManager::BlocksWide() * MapManager::BlocksHigh());
    return 0;
}
