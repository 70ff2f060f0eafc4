/** @file Fuzz target: a tile data file as the fuzzer shapes it, loaded whole and kept for reading a group at a time, each entry asked for both ways, and groups replaced from the server's layout. */
#include "client/core/kz_report.h"
#include "client/world/tile_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entries {
    uint32_t landFlags = 0, itemFlags = 0;
    uint16_t texture = 0;
    uint8_t height = 0, weight = 0;
    char name[kTileNameLength + 1] = {};
    bool operator==(const Entries& o) const
    {
        return landFlags == o.landFlags && itemFlags == o.itemFlags && texture == o.texture && height == o.height &&
               weight == o.weight && std::memcmp(name, o.name, sizeof name) == 0;
    }
};

/** What an id's entries say, for comparing the two ways of loading. */
Entries entriesOf(int32_t id)
{
    Entries e;
    e.landFlags = TileData::Land(id).flags;
    e.texture = TileData::Land(id).textureId;
    const ItemTileEntry& item = TileData::Item(id);
    e.itemFlags = item.flags;
    e.height = item.height;
    e.weight = item.weight;
    std::memcpy(e.name, item.name, sizeof e.name);
    return e;
}

/** Ids spread over both tables: the first and last of each group the input can reach, and a stride. */
template <typename Visit>
void forEachId(size_t size, Visit&& visit)
{
    for (int32_t id = 0; id < TileData::kEntries; id += (id < 96 || static_cast<size_t>(id) * 40 < size ? 1 : 509))
        visit(id);
    visit(TileData::kEntries - 1);
    visit(-1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (KZReport::setStateForTests(true, false), true);
    (void)quiet;
    // The file, read whole: every entry it holds, and names made from them.
    TileData::LoadFrom(data, size);
    static std::vector<Entries> loaded;
    loaded.clear();
    forEachId(size, [](int32_t id) {
        loaded.push_back(entriesOf(id));
        (void)FormatTileName(id, (id & 1) != 0);
    });
    // The same file kept, read a group at a time: the same entries.
    TileData::Keep(std::vector<uint8_t>(data, data + size));
    size_t i = 0;
    forEachId(size, [&i](int32_t id) {
        if (!(loaded[i++] == entriesOf(id))) {
            std::fprintf(stderr, "fuzz: the kept tile data of %d differs from the loaded\n", id);
            std::abort();
        }
    });
    // Groups replaced as the server sends them: the input's head as one land and one item group.
    TileData::SetLandGroup(static_cast<int32_t>(size % 513), data, size);
    TileData::SetItemGroup(static_cast<int32_t>(size % 515), data, size);
    (void)TileData::Item(static_cast<int32_t>(size % 515) * 32).flags;
    TileData::Clear();
    return 0;
}
