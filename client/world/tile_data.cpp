/** @file The tile tables and their file layout. */
#include "client/world/tile_data.h"

#include "client/core/byte_reader.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Constant-initialised, so they lie in zeroed storage that costs nothing at start: a page becomes
// resident when an entry on it is written.
std::array<LandTileEntry, TileData::kEntries> g_land;
std::array<ItemTileEntry, TileData::kEntries> g_item;
// The groups written since the tables were last cleared (read, set or changed); the others hold
// empty entries.
std::bitset<TileData::kGroupsPerPart> g_landDone;
std::bitset<TileData::kGroupsPerPart> g_itemDone;

// A kept copy of the file, read whole at load (a file changed or cut short while the client runs
// is never read again): a group not yet written is decoded from it when an entry of the group is
// first asked for, so that a start that never looks at most of them never writes their pages.
std::vector<uint8_t> g_kept;
bool g_keeping = false;

void copyName(char (&to)[kTileNameLength + 1], ByteReader& in)
{
    in.fixedString(kTileNameLength, to, sizeof to);
}

// Each entry lies wholly inside its group, whose size the caller has checked.
void readLand(LandTileEntry& e, ByteReader in)
{
    e.flags = in.u32le();
    e.textureId = in.u16le();
    copyName(e.name, in);
}

void readItem(ItemTileEntry& e, ByteReader in)
{
    e.flags = in.u32le();
    e.weight = in.u8();
    e.quality = in.u8();
    e.value = in.u32le();
    e.animationId = in.u16le();
    e.hue = in.u16le();
    e.lightId = in.u16le();
    e.height = in.u8();
    copyName(e.name, in);
}

void readLandGroup(int32_t group, const uint8_t* data)
{
    ByteReader in(data, TileData::kLandGroupSize);
    in.skip(4);
    for (size_t i = 0; i < 32; ++i) readLand(g_land[static_cast<size_t>(group) * 32 + i], in.sub(TileData::kLandEntrySize));
}

void readItemGroup(int32_t group, const uint8_t* data)
{
    ByteReader in(data, TileData::kItemGroupSize);
    in.skip(4);
    for (size_t i = 0; i < 32; ++i) readItem(g_item[static_cast<size_t>(group) * 32 + i], in.sub(TileData::kItemEntrySize));
}

/** The group of an entry index (0..0x3fff), read from the kept image when it was not yet. */
void needLand(size_t index)
{
    const size_t group = index / 32;
    if (!g_keeping || g_landDone.test(group)) return;
    g_landDone.set(group);
    const size_t at = group * TileData::kLandGroupSize;
    if (at + TileData::kLandGroupSize <= g_kept.size()) readLandGroup(static_cast<int32_t>(group), g_kept.data() + at);
}

void needItem(size_t index)
{
    const size_t group = index / 32;
    if (!g_keeping || g_itemDone.test(group)) return;
    g_itemDone.set(group);
    const size_t at = TileData::kItemPartOffset + group * TileData::kItemGroupSize;
    if (at + TileData::kItemGroupSize <= g_kept.size()) readItemGroup(static_cast<int32_t>(group), g_kept.data() + at);
}

} // namespace

namespace TileData {

void Clear()
{
    g_kept = {};
    g_keeping = false;
    for (size_t g = 0; g < static_cast<size_t>(kGroupsPerPart); ++g) {
        if (g_landDone.test(g)) std::fill_n(g_land.begin() + static_cast<ptrdiff_t>(g * 32), 32, LandTileEntry{});
        if (g_itemDone.test(g)) std::fill_n(g_item.begin() + static_cast<ptrdiff_t>(g * 32), 32, ItemTileEntry{});
    }
    g_landDone.reset();
    g_itemDone.reset();
}

bool SetLandGroup(int32_t group, const uint8_t* data, size_t size)
{
    if (group < 0 || group >= kGroupsPerPart || data == nullptr || size < kLandGroupSize) return false;
    g_landDone.set(static_cast<size_t>(group));
    readLandGroup(group, data);
    return true;
}

bool SetItemGroup(int32_t group, const uint8_t* data, size_t size)
{
    if (group < 0 || group >= kGroupsPerPart || data == nullptr || size < kItemGroupSize) return false;
    g_itemDone.set(static_cast<size_t>(group));
    readItemGroup(group, data);
    return true;
}

void LoadFrom(const uint8_t* data, size_t size)
{
    Clear();
    if (data == nullptr) return;
    for (int32_t g = 0; g < kGroupsPerPart; ++g) {
        const size_t at = static_cast<size_t>(g) * kLandGroupSize;
        if (at + kLandGroupSize > size) return;
        SetLandGroup(g, data + at, kLandGroupSize);
    }
    for (int32_t g = 0; g < kGroupsPerPart; ++g) {
        const size_t at = kItemPartOffset + static_cast<size_t>(g) * kItemGroupSize;
        if (at + kItemGroupSize > size) return;
        SetItemGroup(g, data + at, kItemGroupSize);
    }
}

void Keep(std::vector<uint8_t> file)
{
    Clear();
    if (file.size() > kFileSize) file.resize(kFileSize);
    file.shrink_to_fit();
    g_kept = std::move(file);
    g_keeping = true;
}

const LandTileEntry& Land(int32_t id)
{
    const size_t index = static_cast<size_t>(id & 0x3fff);
    needLand(index);
    return g_land[index];
}

const ItemTileEntry& Item(int32_t id)
{
    const size_t index = static_cast<size_t>(id & 0x3fff);
    needItem(index);
    return g_item[index];
}

ItemTileEntry& MutableItem(int32_t id)
{
    const size_t index = static_cast<size_t>(id & 0x3fff);
    needItem(index);
    g_itemDone.set(index / 32);
    return g_item[index];
}

uint32_t ItemFlags(int32_t id)
{
    return Item(id).flags;
}

} // namespace TileData

const char* FormatTileName(int32_t graphic, bool plural)
{
    static char buffer[128];
    const ItemTileEntry& e = TileData::Item(graphic);
    std::string out;
    if (!plural) {
        switch (e.flags & TILE_ARTICLE_MASK) {
        case TILE_ARTICLE_A: out = "a "; break;
        case TILE_ARTICLE_AN: out = "an "; break;
        case TILE_ARTICLE_MASK: out = "the "; break;
        default: break;
        }
    }
    const std::string name = e.name;
    size_t i = 0;
    while (i < name.size()) {
        const size_t open = name.find('%', i);
        if (open == std::string::npos) {
            out += name.substr(i);
            break;
        }
        out += name.substr(i, open - i);
        size_t close = name.find('%', open + 1);
        if (close == std::string::npos) close = name.size();
        const std::string part = name.substr(open + 1, close - open - 1);
        const size_t slash = part.find('/');
        if (slash == std::string::npos)
            out += plural ? part : std::string();
        else
            out += plural ? part.substr(0, slash) : part.substr(slash + 1);
        i = close + 1;
    }
    std::strncpy(buffer, out.c_str(), sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}
