/** @file Named regions of regions.mul. */
#include "client/world/region_manager.h"

#include "client/core/byte_reader.h"
#include "client/core/file_manager.h"
#include "client/core/kz_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::array<std::unique_ptr<CRegionRecord>, RegionManager::kTableSize> g_regions;
// regions.mul is read at start-up, no further than the table can use, and its records are decoded
// when a region is first asked for (the menus never ask): a file changed, cut short or removed
// while the client runs is never read again.
bool g_fileDue = false;
std::vector<uint8_t> g_fileBytes;
bool g_filled = false; // any record was ever read into the table

// The version word and the most records the table takes, of the largest layout.
constexpr size_t kMostFileBytes = 2 + RegionManager::kTableSize * RegionManager::kRecordSizeV3;

void readFileIfDue()
{
    if (!g_fileDue) return;
    g_fileDue = false;
    const std::vector<uint8_t> bytes = std::move(g_fileBytes);
    g_fileBytes = {};
    RegionManager::readRegionsFrom(bytes.data(), bytes.size());
}

std::string_view boundedText(const char (&text)[40])
{
    return std::string_view(text, strnlen(text, sizeof text));
}

/** One record of the given layout (1, 2 or 3), read from a view of exactly its size. */
CRegionRecord decodeRecord(ByteReader in, int version)
{
    CRegionRecord r;
    in.copy(r.name, sizeof r.name);
    in.skip(2); // the id, read by the caller
    for (int16_t& v : r.values) v = in.s16le();
    if (version == 1) return r;
    in.seek(RegionManager::kRecordSizeV1);
    in.copy(r.text, sizeof r.text);
    const int words = version == 2 ? 2 : 3;
    for (int i = 0; i < words; ++i) r.extra[i] = in.u16le();
    r.flag = in.u8();
    if (version == 3) r.last = in.u16le();
    return r;
}

} // namespace

std::string_view CRegionRecord::Name() const
{
    return boundedText(name);
}

std::string_view CRegionRecord::Text() const
{
    return boundedText(text);
}

namespace RegionManager {

void startup()
{
    shutdown();
    readRegionsIntoMemory();
}

void shutdown()
{
    g_fileDue = false;
    g_fileBytes = {};
    // A table never filled is not walked: its 64 KB stay untouched.
    if (g_filled)
        for (auto& slot : g_regions) slot.reset();
    g_filled = false;
}

void readRegionsIntoMemory()
{
    g_fileDue = false;
    g_fileBytes = {};
    FILE* file = FileManager::open(kFileName, "rb");
    if (file == nullptr) {
        KZReport::message("RegionManager::readRegionsIntoMemory: cannot open file '%s'.\n", kFileName);
        return;
    }
    KZReport::message("RegionManager::readRegionsIntoMemory: ???.\n");
    // A file far larger than the table (a sparse one, a wrong file of that name) costs no more than it.
    std::vector<uint8_t> bytes(std::min<size_t>(kMostFileBytes, static_cast<size_t>(std::max(FileManager::openFileInfo(kFileName).size, 0))));
    bytes.resize(FileManager::read(bytes.data(), 1, bytes.size(), file));
    FileManager::close(file);
    g_fileBytes = std::move(bytes);
    g_fileDue = true;
}

int32_t readRegionsFrom(const uint8_t* data, size_t size)
{
    if (data == nullptr) return 0;
    readFileIfDue(); // what is read here comes after the file
    ByteReader in(data, size);
    int version = 1;
    if (size >= 2) {
        const uint16_t word = in.u16leAt(0);
        if (word == kVersion2Word) version = 2;
        if (word >= kVersion3Word) version = 3;
        if (version != 1) in.skip(2);
    }
    const size_t recordSize = version == 1 ? kRecordSizeV1 : version == 2 ? kRecordSizeV2 : kRecordSizeV3;
    int32_t count = 0;
    for (; count < kTableSize && in.has(recordSize); ++count) {
        ByteReader record = in.sub(recordSize);
        const uint16_t id = record.u16leAt(40);
        if (id >= kTableSize) continue;
        g_regions[id] = std::make_unique<CRegionRecord>(decodeRecord(record, version));
        g_filled = true;
    }
    return count;
}

const CRegionRecord* GetRegion(int32_t id)
{
    if (id < 0 || id >= kTableSize) return nullptr;
    readFileIfDue();
    return g_regions[static_cast<size_t>(id)].get();
}

int32_t RegionCount()
{
    readFileIfDue();
    int32_t n = 0;
    for (const auto& slot : g_regions) n += slot != nullptr;
    return n;
}

} // namespace RegionManager
