/** @file Fuzz target: the walk rules over map and statics files as the fuzzer shapes them: each cell's things as the map cell source gives them, land shapes both ways, surfaces, step heights and the walk's chosen height. */
#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/map_manager.h"
#include "client/world/map_cell_source.h"
#include "client/world/terrain.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

/** Tile data made from the input's head: flags, textures and heights by id, so each kind of surface turns up. */
class InputTiles final : public TileDataView {
public:
    void take(const uint8_t* data, size_t size)
    {
        data_ = data;
        size_ = size;
    }
    uint32_t LandFlags(uint16_t id) const override { return flags(id) & 0x000000C3u; }
    uint16_t LandTexture(uint16_t id) const override { return byte(id + 1) & 1; }
    uint32_t ItemFlags(uint16_t id) const override { return flags(id + 7); }
    int32_t ItemHeight(uint16_t id) const override { return byte(id + 3) % 24; }

private:
    uint8_t byte(size_t i) const { return size_ == 0 ? 0 : data_[i % size_]; }
    uint32_t flags(size_t i) const
    {
        // Impassable, surface, bridge, wet, foliage, roof and the rest of the low bits.
        const uint32_t b = byte(i);
        return (b & 0x0F) | (b & 0x30) << 5 | (b & 0xC0) << 22;
    }
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

class Collect final : public CellVisitor {
public:
    bool Visit(const CellThing& thing) override
    {
        ++count;
        return count < 64 || thing.kind != CellThing::Kind::Item;
    }
    int count = 0;
};

void sameShape(const LandShape& a, const LandShape& b, int32_t x, int32_t y)
{
    if (a.id == b.id && a.sloped == b.sloped && a.z == b.z && std::equal(a.corners, a.corners + 4, b.corners))
        return;
    std::fprintf(stderr, "fuzz: the land shape of (%d, %d) differs through the land-cell reader\n", x, y);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (KZReport::setStateForTests(true, false), true);
    (void)quiet;
    if (size < 4)
        return 0;
    // Byte 0: the movement class and whether other mobiles block; then the statics index, the
    // statics and the map in thirds of the rest. The whole rest also gives the tile data.
    static InputTiles tiles;
    tiles.take(data + 1, size - 1);
    const size_t third = (size - 1) / 3;
    CDHDCache::startup();
    CDHDCache::AttachMemoryFile(FILE_STAIDX0, data + 1, static_cast<uint32_t>(third), true);
    CDHDCache::AttachMemoryFile(FILE_STATICS0, data + 1 + third, static_cast<uint32_t>(third), true);
    CDHDCache::AttachMemoryFile(FILE_MAP0, data + 1 + 2 * third, static_cast<uint32_t>(size - 1 - 2 * third), true);
    MapManager::SetMap(0);

    MapCellSource cells(tiles);
    cells.SetMovementClass(data[0] % 3);
    cells.SetThirdPairEqual((data[0] & 4) != 0);
    CellThing mobile;
    mobile.kind = CellThing::Kind::Mobile;
    mobile.bottom = data[0] & 0x1F;
    mobile.top = mobile.bottom + 16;
    cells.AddThing(2, 2, mobile);
    Terrain::SetCellSource(&cells);
    LandCellReader reader;
    // The cells of the first blocks (the files' bytes reach no further), and the map's far corner.
    for (int32_t y = -1; y < 17; ++y)
        for (int32_t x = -1; x < 9; ++x) {
            Collect things;
            cells.VisitCell(x, y, things);
            const uint16_t id = MapManager::GetLandTileId(x, y);
            const bool textured = tiles.LandTexture(id & 0x7FFF) != 0;
            const LandShape shape = GetLandShape(x, y, id, textured);
            sameShape(shape, GetLandShape(reader, x, y, id, textured), x, y);
            (void)LandThing(shape, tiles.LandFlags(shape.id));
            (void)SlopedTopZ(shape.corners);
            (void)SlopedBottomZ(shape.corners);
            (void)SlopedZAt(shape.corners, (x + y) & 7);
            SurfaceEntry surfaces[256];
            (void)GatherSurfaces(surfaces, x, y, cells.PlayerMovementClass());
            int32_t low = 0, high = 0, z = 0;
            GetStepHeights(&low, &high, x, y, shape.z, (x * 3 + y) & 7, cells.PlayerMovementClass());
            (void)ChooseWalkZ(x, y, shape.z, (x + y * 5) & 7, &z);
        }
    Collect corner;
    cells.VisitCell(MapManager::MapWidth() - 1, MapManager::MapHeight() - 1, corner);
    cells.ForgetStatics();
    cells.ClearThings();
    Terrain::SetCellSource(nullptr);
    return 0;
}
