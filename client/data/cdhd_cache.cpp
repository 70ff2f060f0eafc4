/** @file The single read path to the data files. */
#include "client/data/cdhd_cache.h"

#include "client/core/cmmf.h"
#include "client/core/kz_report.h"
#include "client/data/art_image.h"
#include "client/data/cache_store.h"
#include "client/data/data_files.h"
#include "client/data/data_settings.h"
#include "client/core/byte_reader.h"
#include "client/data/le_read.h"
#include "client/data/verdata.h"
#include "platform/fs/path.h"
#include "platform/message_box/message_box.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

using kzdata::CacheStore;

namespace {

// Direct files are read straight from their mapping, and the others are read in blocks through
// g_store. map owns the mapping when there is one; otherwise base and size point at memory given
// by AttachMemoryFile.
struct FileState {
    bool direct = false;
    std::string path;
    std::unique_ptr<CMMF> map;
    const uint8_t* base = nullptr;
    uint32_t size = 0;
};

std::array<FileState, kDataFileCount> g_files;
std::string g_cachePath;
bool g_initDone = false;
bool g_shutdownStarted = false;
std::unique_ptr<CMMF_Wr> g_cacheFile;
// One cache image serves every file that is not direct. It is formatted only when Init or
// AttachMemoryCache gives it an image.
CacheStore g_store;
// The patches are looked up by data file and entry before the data files, and only when useVerData
// is set.
kzdata::VerdataTable g_patches;
// Patch records point into this mapping, so it must stay open while g_patches is in use.
std::unique_ptr<CMMF> g_verdataMap;
const uint8_t* g_verdataBase = nullptr;
uint32_t g_verdataSize = 0;
// The damaged entries already logged, as data file << 32 | entry (see FirstReportOf).
std::unordered_set<uint64_t> g_damagedLogged;

// Index records are written at entry x 12: refuse entries that would grow an index without bound.
constexpr int64_t kMinVersionedEntries = 0x10000;

bool validFile(int32_t f)
{
    return f >= 0 && f < kDataFileCount;
}

// path and map are kept even when mapping fails, so remap can try again later. The result is
// whether the file is mapped now.
bool mapFile(int32_t f, const std::string& path, bool direct)
{
    FileState& s = g_files[static_cast<size_t>(f)];
    s.direct = direct;
    s.path = path;
    s.map = std::make_unique<CMMF>(path.c_str());
    s.base = s.map->Open();
    s.size = s.base != nullptr ? s.map->GetSize() : 0;
    return s.base != nullptr;
}

// Reopens a mapping closed by unmap and refreshes base and size. Files without a CMMF are left as
// they are.
void remap(int32_t f)
{
    FileState& s = g_files[static_cast<size_t>(f)];
    if (!s.map) return;
    s.base = s.map->Open();
    s.size = s.base != nullptr ? s.map->GetSize() : 0;
}

// Closes the mapping but keeps map and path, so remap can reopen the same file.
void unmap(int32_t f)
{
    FileState& s = g_files[static_cast<size_t>(f)];
    if (s.map) s.map->Close();
    s.base = nullptr;
    s.size = 0;
}

// Probes the file by opening it for reading and closing it again. An empty path counts as not
// openable.
bool canOpen(const std::string& path)
{
    std::FILE* f = path.empty() ? nullptr : platform::openFile(path, "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

/**
 * A data file that opens but cannot serve as one: a folder or device, an empty file, or one
 * shorter than a single record of its format. It counts as damaged, never as present.
 */
bool damagedDataFile(int32_t f, const std::string& path)
{
    // The bar is one record of the file's format, or 1 byte when the record size is not positive,
    // so an empty file always fails.
    const uint64_t smallest = g_DataFileInfo[f].recordSize > 0 ? static_cast<uint64_t>(g_DataFileInfo[f].recordSize) : 1;
    return !platform::isRegularFile(path) || platform::fileSize(path).value_or(0) < smallest;
}

[[noreturn]] void damagedDataFileError(int32_t f, const std::string& path)
{
    KZReport::error("CDHDCache::Init(): '%s' is empty, shorter than one record or not a file.\n", path.c_str());
    KZReport::fatal("The data file '%s' is damaged (empty, cut short or not a file). Please reinstall KZ.\n",
                    g_DataFileInfo[f].name);
}

[[noreturn]] void cachingError()
{
    platform::showMessageBox("Caching Error",
                             "Cache is entirely filled with versioned data.  Please increase your cache size, or buy "
                             "an updated cd.",
                             platform::BoxIcon::Error);
    kzdata::EndProgram(1);
}

// Gives a pointer into the verdata mapping, reporting size and extra. An empty patch or a missing
// mapping reports size 0 and returns null, but extra is still reported.
const uint8_t* patchData(const kzdata::VerdataNode* node, int32_t* size, int32_t* extra)
{
    if (size != nullptr) *size = node->length == 0 ? 0 : static_cast<int32_t>(node->length);
    if (extra != nullptr) *extra = static_cast<int32_t>(node->extra);
    if (node->length == 0 || g_verdataBase == nullptr) {
        if (size != nullptr) *size = 0;
        return nullptr;
    }
    return g_verdataBase + node->offset;
}

/** Copies length bytes of a mapping at offset into dest; bytes past the file's end read as zeros. */
void copyFromSource(const FileState& s, uint64_t offset, uint8_t* dest, uint32_t length)
{
    uint32_t have = 0;
    // For example, with a file of 1000 bytes, offset 900 and length 300, 100 bytes are copied and
    // 200 are zeroed. An offset at or past the end copies nothing and zeroes everything.
    if (offset < s.size) have = static_cast<uint32_t>(std::min<uint64_t>(length, s.size - offset));
    if (have > 0) std::memcpy(dest, s.base + offset, have);
    std::memset(dest + have, 0, length - have);
}

// Loads the whole block holding record n into the store and returns record n within it. A failed
// getSpace is fatal through cachingError.
const uint8_t* cacheIn(int32_t f, int32_t n)
{
    if (!g_store.attached()) {
        KZReport::warning("CDHDCache::CacheIn: code would have crashed. returning 0 instead.\n");
        return nullptr;
    }
    const DataFileInfo& info = g_DataFileInfo[f];
    // The block is keyed by its first record. For example, with 16 records a block, n = 37 gives
    // start 32, and record 37 sits 5 × recordSize bytes into the block.
    const int32_t s = n - n % info.recordsPerBlock;
    const uint32_t bytes = static_cast<uint32_t>(info.recordsPerBlock) * static_cast<uint32_t>(info.recordSize);
    const int32_t block = g_store.getSpace(f, s, bytes);
    if (block == CacheStore::kNone) cachingError();
    copyFromSource(g_files[static_cast<size_t>(f)], static_cast<uint64_t>(s) * static_cast<uint32_t>(info.recordSize),
                   g_store.data(block), bytes);
    return g_store.data(block) + static_cast<size_t>(n - s) * static_cast<uint32_t>(info.recordSize);
}

/**
 * Makes and maps the cache file: the instance's own name first, the other one when another
 * client holds it. When the disk cannot hold the units asked for, ever smaller caches are
 * tried. The units of the cache made; 0 when the client runs without one (cached reads give null).
 */
int32_t openCacheFile(int32_t units)
{
    // startup names instance 0's cache cache0.kz, so the second name tried is the other instance's
    // file.
    const bool first = kzdata::dataSettings().instance == 0;
    const std::string names[] = {g_cachePath, kzdata::DataPath(first ? "cache1.kz" : "cache0.kz")};
    for (const std::string& path : names) {
        // The unit count halves on each try, for example 8, 4, 2, 1. Only a lack of disk room
        // leads to a smaller size.
        for (int32_t u = units; u >= 1; u /= 2) {
            auto file = std::make_unique<CMMF_Wr>(path.c_str(), static_cast<int>(CacheStore::imageSize(u)));
            platform::MappedFile::Failure failure;
            if (file->Open(&failure) != nullptr) {
                if (u < units)
                    KZReport::warning("CDHDCache::Init(): the disk has no room for a cache of %d bytes; using a "
                                      "cache of %d bytes.\n",
                                      static_cast<int32_t>(CacheStore::imageSize(units)),
                                      static_cast<int32_t>(CacheStore::imageSize(u)));
                g_cachePath = path;
                g_cacheFile = std::move(file);
                return u;
            }
            // Only a failure while mapping with ENOSPC or EFBIG means the disk is short of room;
            // other failures are not retried smaller.
            const bool noRoom = failure.stage == platform::MappedFile::Failure::Stage::Map &&
                                (failure.code == ENOSPC || failure.code == EFBIG);
            if (noRoom) continue;
            // A lock held by another client, or any other failure, moves on to the next name
            // without trying smaller sizes.
            if (failure.stage == platform::MappedFile::Failure::Stage::Open && failure.code == EWOULDBLOCK) {
                KZReport::message("CDHDCache::Init(): '%s' is held by another client.\n", path.c_str());
            } else {
                KZReport::warning("CDHDCache::Init(): cannot make the cache file '%s': %s.\n", path.c_str(),
                                  std::strerror(failure.code));
            }
            break;
        }
    }
    // When both names fail, the store stays detached, and cached reads return null with a warning
    // from cacheIn.
    KZReport::warning("CDHDCache::Init(): no disk cache could be made; running without one.\n");
    return 0;
}

// Each index record is 12 bytes at entry × 12, holding offset, length and extra as little-endian
// s32.
bool writeIndexRecord(std::FILE* f, int32_t entry, int32_t offset, int32_t length, int32_t extra)
{
    uint8_t rec[12];
    kzdata::writeS32(rec, offset);
    kzdata::writeS32(rec + 4, length);
    kzdata::writeS32(rec + 8, extra);
    return std::fseek(f, static_cast<long>(entry) * 12, SEEK_SET) == 0 && std::fwrite(rec, 1, sizeof rec, f) == sizeof rec;
}

/** Writes the bytes at offset (or at the end when offset is negative); the offset written at, or -1 when any step failed. */
/**
 * Whether a record of the index other than entry's holds any byte of [offset, offset + length) of
 * the data file: entries that share their bytes (a damaged index, or one that lets two entries
 * name the same data) must not have them overwritten through one of them. A record that does not
 * lie inside the data file names nothing: it reads as absent.
 */
bool sharedWithAnotherEntry(const FileState& index, uint32_t dataSize, int32_t entry, int32_t offset, int32_t length)
{
    // A negative offset or an empty range names no bytes, so it can share nothing.
    if (index.base == nullptr || offset < 0 || length <= 0) return false;
    const uint64_t begin = static_cast<uint64_t>(offset), end = begin + static_cast<uint64_t>(length);
    const uint32_t records = index.size / kIndexRecordSize;
    for (uint32_t r = 0; r < records; ++r) {
        if (r == static_cast<uint32_t>(entry)) continue;
        const IndexRecord other = DecodeIndexRecord(index.base + static_cast<size_t>(r) * kIndexRecordSize);
        if (other.offset < 0 || other.length == 0) continue;
        const uint64_t otherBegin = static_cast<uint64_t>(other.offset);
        // Other records that run past the data file are skipped, because they read as absent.
        if (otherBegin + other.length > dataSize) continue;
        // The ranges are half-open. For example, [100,150) and [140,200) overlap because 140 < 150
        // and 100 < 200, while [100,150) and [150,200) do not.
        if (otherBegin < end && begin < otherBegin + other.length) return true;
    }
    return false;
}

long writeItemData(std::FILE* f, long offset, const uint8_t* data, int32_t length)
{
    // A negative offset means append at the file's end, and ftell then gives where that was.
    if (std::fseek(f, offset < 0 ? 0 : offset, offset < 0 ? SEEK_END : SEEK_SET) != 0) return -1;
    const long at = std::ftell(f);
    // Index offsets are s32, so a write that would end past INT32_MAX is refused before any byte
    // is written.
    if (at < 0 || at > INT32_MAX - length) return -1;
    const bool written = std::fwrite(data, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
    // The position counts only after the write and the flush both succeed, so the caller never
    // records an offset whose bytes did not reach the file.
    return written && std::fflush(f) == 0 ? at : -1;
}

} // namespace

// Puts every global back to its empty state and picks the cache path by instance. Init reads that
// path, so this runs first.
void CDHDCache::startup()
{
    KZReport::message("CDHDCache::startup(): begin.\n");
    for (int32_t f = 0; f < kDataFileCount; ++f) g_files[static_cast<size_t>(f)] = FileState{};
    g_store.detach();
    g_cacheFile.reset();
    g_patches.clear();
    g_verdataMap.reset();
    g_verdataBase = nullptr;
    g_verdataSize = 0;
    g_initDone = false;
    g_shutdownStarted = false;
    g_damagedLogged.clear();
    g_cachePath = kzdata::DataPath(kzdata::dataSettings().instance == 0 ? "cache0.kz" : "cache1.kz");
}

void CDHDCache::Init()
{
    // Init runs once until shutdown clears g_initDone. A second call keeps the files and cache as
    // they are.
    if (g_initDone) return;
    g_initDone = true;
    const kzdata::DataSettings& settings = kzdata::dataSettings();

    // A maximum install checks every file before mapping any, and maps them all as direct. No
    // cache file is made.
    if (settings.maxHd) {
        KZReport::message("CDHDCache::Init(): CApp::hdConfig == MaxHD.\n");
        for (int32_t f = 0; f < kDataFileCount; ++f) {
            const std::string path = kzdata::DataPath(g_DataFileInfo[f].name);
            if (!canOpen(path)) {
                KZReport::error("CDHDCache::Init(): cannot open file '%s'.\n", path.c_str());
                KZReport::fatal("Failed to open '%s' from HD using a maximum install. Either this file is not "
                                "readable, your system needs to be rebooted, or the file does not exist and you "
                                "either need to reinstall or switch to a non-maximum install.\n",
                                g_DataFileInfo[f].name);
            }
            if (damagedDataFile(f, path)) damagedDataFileError(f, path);
        }
        for (int32_t f = 0; f < kDataFileCount; ++f) mapFile(f, kzdata::DataPath(g_DataFileInfo[f].name), true);
        return;
    }

    // A cache of 0 units (the setting missing) has no room at all; the smallest working cache is 1.
    // A size past what 32-bit offsets can address would wrap the layout and write past the mapping.
    const int32_t units = CacheStore::unitsFor(settings.cacheSize);
    // The warning fires only when the setting was clamped down. A setting of 0 is raised to 1
    // without a warning.
    if (units < settings.cacheSize)
        KZReport::warning("CDHDCache::Init(): CacheSize %d is larger than the cache file can be; using %d.\n",
                          settings.cacheSize, units);
    KZReport::message("CDHDCache::Init(): making a cache of size %d bytes.\n",
                      static_cast<int32_t>(CacheStore::imageSize(units)));
    KZReport::message("CDHDCache::Init(): creating cache...\n");
    KZReport::message("CDHDCache::Init(): opening cache...\n");
    const int32_t made = openCacheFile(units);
    KZReport::message("CDHDCache::Init(): re-interpreting cache memory...\n");
    KZReport::message("CDHDCache::Init(): copying data into cache memory...\n");
    // With made at 0 the store stays detached, so cached reads return null instead of faulting.
    if (made > 0) {
        for (int step = 1; step <= 15; ++step) {
            if (step == 12)
                KZReport::message("12. numBlockHeaders=%d\n", made * CacheStore::kHeadersPerUnit);
            else
                KZReport::message("%d.\n", step);
        }
        // The store lives in the cache file's mapping, so it must be detached before that mapping
        // goes (see shutdown).
        g_store.format(g_cacheFile->GetView(), made);
    }
    KZReport::message("CDHDCache::Init(): building cache lookup table...\n");
    KZReport::message("CDHDCache::Init(): memory-mapping CD files...\n");
    for (int32_t f = 0; f < kDataFileCount; ++f) {
        const std::string hd = kzdata::DataPath(g_DataFileInfo[f].name);
        KZReport::message("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n", hd.c_str());
        // A file found on the hard disk is read directly; one found only on the CD goes through
        // the cache.
        if (canOpen(hd)) {
            if (damagedDataFile(f, hd)) damagedDataFileError(f, hd);
            mapFile(f, hd, true);
            continue;
        }
        const std::string cd = kzdata::CdDataPath(g_DataFileInfo[f].name);
        KZReport::message("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n", cd.c_str());
        if (canOpen(cd)) {
            if (damagedDataFile(f, cd)) damagedDataFileError(f, cd);
            mapFile(f, cd, false);
            continue;
        }
        // Before the fatal report, the files mapped so far are unmapped.
        for (int32_t g = 0; g < f; ++g) unmap(g);
        KZReport::fatal("CDHDCache::Init(): cannot open file '%s' from either HD or CD. Please insert the Tavorn "
                        "Vevovo CD and try again. If the problems persist, try a re-installation of the game. For "
                        "further information write to support@kz-client.invalid.",
                        g_DataFileInfo[f].name);
    }
}

// Patches are optional. They are used only when useVerData is set and the file is a regular file
// of at least 4 bytes; otherwise the client runs without them.
void LoadVersionFile()
{
    if (!kzdata::dataSettings().useVerData) return;
    const std::string path = kzdata::DataPath("verdata.mul");
    if (!canOpen(path)) return;
    // Patches are optional: a damaged file is logged and left out.
    if (!platform::isRegularFile(path) || platform::fileSize(path).value_or(0) < 4) {
        KZReport::warning("LoadVersionFile: '%s' is empty, too short or not a file; no patches are used.\n",
                          path.c_str());
        return;
    }
    g_verdataMap = std::make_unique<CMMF>(path.c_str());
    g_verdataBase = g_verdataMap->Open();
    g_verdataSize = g_verdataBase != nullptr ? g_verdataMap->GetSize() : 0;
    // When the mapping fails, g_patches keeps what it held and the verdata base stays null.
    // patchData and GetRecord return null for patches then.
    if (g_verdataBase == nullptr) return;
    g_patches.clear();
    g_patches.load(g_verdataBase, g_verdataSize);
}

// The store is detached first, since its image is the cache file's mapping that reset() below
// unmaps.
void CDHDCache::shutdown()
{
    KZReport::message("CDHDCache::shutdown: shutting down...\n");
    g_store.detach();
    // Only a cache file this client made is removed, while its lock still keeps others out.
    if (g_cacheFile) {
        KZReport::message("CDHDCache::shutdown: removing cache file '%s'\n", g_cachePath.c_str());
        // The file is removed while still mapped and locked, so another client cannot take it in
        // between.
        platform::removeFile(g_cachePath);
    }
    g_cacheFile.reset(); // unmaps
    for (int32_t f = 0; f < kDataFileCount; ++f) g_files[static_cast<size_t>(f)] = FileState{};
    g_patches.clear();
    g_verdataMap.reset();
    g_verdataBase = nullptr;
    g_verdataSize = 0;
    g_initDone = false;
    KZReport::message("CDHDCache::shutdown: shut down\n");
}

// Reading order: a patch, then a direct mapping, then a cached block, then a block loaded by
// cacheIn. The pointer stays valid only until the store evicts the block.
const uint8_t* CDHDCache::GetRecord(int32_t fileId, int32_t n)
{
    if (!validFile(fileId) || n < 0) return nullptr;
    const DataFileInfo& info = g_DataFileInfo[fileId];
    if (info.recordSize <= 0) return nullptr;
    const uint32_t recordSize = static_cast<uint32_t>(info.recordSize);

    if (!g_patches.empty() && kzdata::dataSettings().useVerData) {
        if (const kzdata::VerdataNode* node = g_patches.find(fileId, n)) {
            if (node->length == 0 || g_verdataBase == nullptr) return nullptr;
            // A patch shorter than one record is refused rather than read past its end. It is
            // reported once for each file and record.
            if (node->length < recordSize) {
                if (FirstReportOf(fileId, n))
                    KZReport::warning("CDHDCache::GetRecord: patch of file %d record %d is %u bytes, short of %u; "
                                      "ignored.\n",
                                      fileId, n, node->length, recordSize);
                return nullptr;
            }
            return g_verdataBase + node->offset;
        }
    }
    const FileState& s = g_files[static_cast<size_t>(fileId)];
    if (s.base == nullptr) return nullptr;
    if (s.direct) {
        const uint64_t at = static_cast<uint64_t>(n) * recordSize;
        // A direct read must hold the whole record. For example, with records of 12 bytes in a
        // file of 100 bytes, record 8 (96 to 108) gives null.
        if (at + recordSize > s.size) return nullptr;
        return s.base + at;
    }
    // A cached file is read in blocks keyed by their first record, as in cacheIn. Records past a
    // cached file's end read as zeros (see copyFromSource).
    const int32_t start = n - n % info.recordsPerBlock;
    const int32_t block = g_store.find(fileId, start);
    if (block != CacheStore::kNone) {
        g_store.touch(block);
        return g_store.data(block) + static_cast<size_t>(n - start) * recordSize;
    }
    return cacheIn(fileId, n);
}

// Reads entry e of data file d through index file i. *size is set to 0 first, so every early
// return reports no bytes.
const uint8_t* CDHDCache::GetCacheItem(int32_t i, int32_t d, int32_t e, int32_t* size, int32_t* extra)
{
    if (size != nullptr) *size = 0;
    if (g_shutdownStarted) {
        KZReport::error("CDHDCache::GetCacheItem: 'shutdownSequenceStarted'. program would probably crash if we did "
                        "not set '*size = 0' and 'return NULL'!");
        return nullptr;
    }
    if (!validFile(i) || !validFile(d) || e < 0) return nullptr;
    // A patch for data file d replaces the entry entirely, and the index is not read.
    if (kzdata::dataSettings().useVerData)
        if (const kzdata::VerdataNode* node = g_patches.find(d, e)) return patchData(node, size, extra);

    const FileState& is = g_files[static_cast<size_t>(i)];
    const FileState& ds = g_files[static_cast<size_t>(d)];
    IndexRecord rec{};
    // The index is read straight from its mapping only when both files are direct. Otherwise its
    // records come through GetRecord and may be cached.
    if (is.direct && ds.direct) {
        const uint64_t at = static_cast<uint64_t>(e) * kIndexRecordSize;
        if (is.base == nullptr || at + kIndexRecordSize > is.size) {
            KZReport::warning("CDHDCache::GetCacheItem(1): code would have crashed. returning 0 instead.\n");
            return nullptr;
        }
        rec = DecodeIndexRecord(is.base + at);
    } else {
        const uint8_t* p = GetRecord(i, e);
        if (p == nullptr) {
            KZReport::warning("CDHDCache::GetCacheItem(2): code would have crashed. returning 0 instead.\n");
            return nullptr;
        }
        rec = DecodeIndexRecord(p);
    }
    // extra is reported even for an absent entry.
    if (extra != nullptr) *extra = static_cast<int32_t>(rec.extra);
    if (rec.offset < 0 || rec.length == 0) return nullptr;
    // The entry must lie wholly inside the data file. It is reported only the first time through
    // FirstReportOf.
    if (ds.base == nullptr || static_cast<uint64_t>(rec.offset) + rec.length > ds.size) {
        if (FirstReportOf(d, e))
            KZReport::warning("CDHDCache::GetCacheItem: entry %d of %s (offset %d, length %u) lies outside the "
                              "file; ignored.\n",
                              e, g_DataFileInfo[d].name, rec.offset, rec.length);
        return nullptr;
    }
    if (ds.direct) {
        if (size != nullptr) *size = static_cast<int32_t>(rec.length);
        return ds.base + rec.offset;
    }
    // Cached items are keyed by data file and entry. A cached copy whose length differs from the
    // index record is stale and is replaced.
    int32_t block = g_store.find(d, e);
    if (block != CacheStore::kNone && g_store.length(block) == rec.length) {
        g_store.touch(block);
    } else {
        if (block != CacheStore::kNone) g_store.drop(d, e);
        if (!g_store.attached()) return nullptr;
        block = g_store.getSpace(d, e, rec.length);
        // Running out of cache here is fatal, as in cacheIn.
        if (block == CacheStore::kNone) cachingError();
        std::memcpy(g_store.data(block), ds.base + rec.offset, rec.length);
    }
    if (size != nullptr) *size = static_cast<int32_t>(rec.length);
    return g_store.data(block);
}

// Writes a new item for entry e into data file d and its index i. The cached copy and any kept art
// image are dropped first, even when nothing can be written.
void CDHDCache::AddVersionedItem(int32_t i, int32_t d, int32_t e, int32_t extra, const uint8_t* data, int32_t length)
{
    if (!validFile(i) || !validFile(d) || e < 0) return;
    g_store.drop(d, e);
    // A kept picture of the old item must not outlive it.
    if (d == FILE_ART) ForgetArtImage(e);
    FileState& is = g_files[static_cast<size_t>(i)];
    FileState& ds = g_files[static_cast<size_t>(d)];
    // Only files mapped directly from disk are written; other files are left unchanged after the
    // drop.
    if (!is.direct || !ds.direct) return;

    const int64_t records = is.size / kIndexRecordSize;
    // Entries up to the larger of the index's record count and 0x10000 are accepted. For example,
    // an index of 1000 records accepts entries 0 to 65535.
    if (e >= std::max(records, kMinVersionedEntries)) {
        KZReport::warning("CDHDCache::AddVersionedItem: Prevented client crash by refusing entry %d of %s (%lld "
                          "records).\n",
                          e, g_DataFileInfo[i].name, static_cast<long long>(records));
        return;
    }
    // Null data is written as an empty, absent entry.
    if (data == nullptr) length = 0;
    // Read while the index is still mapped: whether the entry's bytes are another entry's too.
    bool shared = false;
    if (e < records) {
        const IndexRecord current = DecodeIndexRecord(is.base + static_cast<size_t>(e) * kIndexRecordSize);
        // The mapping is still open here; after unmap(i) below, is.base is null and the shared
        // check would find nothing.
        shared = sharedWithAnotherEntry(is, ds.size, e, current.offset, static_cast<int32_t>(std::min<uint32_t>(current.length, INT32_MAX)));
        if (shared)
            KZReport::message("CDHDCache::AddVersionedItem: entry %d of %s shares its bytes with another entry; the new "
                              "item is appended.\n",
                              e, g_DataFileInfo[i].name);
    }

    // The index is unmapped before it is opened for writing and remapped at the end.
    unmap(i);
    std::FILE* index = platform::openFile(is.path, "r+b");
    if (index == nullptr)
        KZReport::fatal("CDHDCache::AddVersionedItem: failed to open file '%s' with mode 'r+b'. check file "
                        "attributes. file should be writable. old error message said 'You are using a maximum "
                        "install, but do not have your CdRomDataPath set to the installed directory in your kz.cfg "
                        "file. With a maximum install, this should not point to your cdrom drive, but instead to "
                        "the location where the files are installed.'\n",
                        is.path.c_str());
    int32_t currentOffset = -1;
    int32_t currentLength = 0;
    bool ok = true;
    if (e < records) {
        uint8_t rec[12];
        if (std::fseek(index, static_cast<long>(e) * 12, SEEK_SET) == 0 && std::fread(rec, 1, sizeof rec, index) == sizeof rec) {
            ByteReader record(rec, sizeof rec);
            currentOffset = record.s32le();
            // A negative length counts as 0.
            currentLength = std::max(record.s32le(), 0);
            // A record that does not lie wholly inside the data file reads as absent; writing in
            // place there would overwrite another entry's bytes or grow the file to its offset.
            if (currentOffset >= 0 &&
                static_cast<uint64_t>(currentOffset) + static_cast<uint64_t>(currentLength) > ds.size) {
                KZReport::warning("CDHDCache::AddVersionedItem: entry %d of %s (offset %d, length %d) lies outside "
                                  "'%s'; the new item is appended.\n",
                                  e, g_DataFileInfo[i].name, currentOffset, currentLength, g_DataFileInfo[d].name);
                currentOffset = -1;
                currentLength = 0;
            }
        }
    } else {
        // A record past the end: fill the gap with absent records so the index stays whole.
        for (int64_t r = records; r < e && ok; ++r) ok = writeIndexRecord(index, static_cast<int32_t>(r), -1, 0, 0);
    }

    // Records whether the data file was unmapped, so only then is it remapped at the end.
    bool dataUnmapped = false;
    // The data goes first; the index record that points at it is written only once it is there.
    auto writeData = [&](long offset) -> long {
        unmap(d);
        dataUnmapped = true;
        std::FILE* f = platform::openFile(ds.path, "r+b");
        if (f == nullptr) {
            KZReport::error("CDHDCache::AddVersionedItem: failed to open file '%s' with mode 'r+b'.\n", ds.path.c_str());
            return -1;
        }
        long at = writeItemData(f, offset, data, length);
        if (std::fclose(f) != 0) at = -1;
        if (at < 0)
            KZReport::error("CDHDCache::AddVersionedItem: cannot write entry %d to '%s' (a full disk?); the entry is "
                            "left as it was.\n",
                            e, ds.path.c_str());
        return at;
    };

    // When the gap could not be filled, neither the data nor the entry's record is written.
    if (!ok) {
        // The gap could not be filled: nothing points past the index's old end.
    } else if (length <= 0) {
        ok = writeIndexRecord(index, e, -1, 0, extra);
    } else if (currentLength < length || currentOffset < 0 || shared) {
        // Appended: the old bytes stay for any other entry that names them.
        const long at = writeData(-1);
        ok = at >= 0 && writeIndexRecord(index, e, static_cast<int32_t>(at), length, extra);
    } else {
        ok = writeData(currentOffset) >= 0 && writeIndexRecord(index, e, currentOffset, length, extra);
    }
    if (std::fclose(index) != 0) ok = false;
    if (!ok)
        KZReport::error("CDHDCache::AddVersionedItem: entry %d of '%s' could not be replaced.\n", e, is.path.c_str());
    // Both mappings are reopened so later reads see the new bytes and the new file sizes.
    remap(i);
    if (dataUnmapped) remap(d);
}

// Serves the given memory as file fileId without owning it. There is no mapping, so MappedPath
// gives an empty string and remap leaves the memory as it is.
void CDHDCache::AttachMemoryFile(int32_t fileId, const uint8_t* data, uint32_t size, bool direct)
{
    if (!validFile(fileId)) return;
    FileState& s = g_files[static_cast<size_t>(fileId)];
    s = FileState{};
    s.direct = direct;
    s.base = data;
    s.size = data != nullptr ? size : 0;
}

// Formats a cache image the caller owns. A null image or 0 units leaves the store detached.
void CDHDCache::AttachMemoryCache(uint8_t* image, int32_t units)
{
    g_store.detach();
    if (image != nullptr && units > 0) g_store.format(image, units);
}

void CDHDCache::SetShutdownSequenceStarted(bool started)
{
    g_shutdownStarted = started;
}

const std::string& CDHDCache::CachePath()
{
    return g_cachePath;
}

// True only the first time a file and entry are seen, so each damaged entry is logged once. The
// key puts the file above the entry: file 3 entry 7 gives 0x300000007.
bool CDHDCache::FirstReportOf(int32_t fileId, int32_t entry)
{
    return g_damagedLogged.insert(static_cast<uint64_t>(static_cast<uint32_t>(fileId)) << 32 | static_cast<uint32_t>(entry))
        .second;
}

// An entry is listed when a patch names it, or when its whole record lies inside the mapped index.
// The record's offset and length are not checked.
bool CDHDCache::HasIndexEntry(int32_t i, int32_t d, int32_t e)
{
    if (!validFile(i) || !validFile(d) || e < 0) return false;
    if (kzdata::dataSettings().useVerData && g_patches.find(d, e) != nullptr) return true;
    const FileState& is = g_files[static_cast<size_t>(i)];
    return is.base != nullptr && static_cast<uint64_t>(e) * kIndexRecordSize + kIndexRecordSize <= is.size;
}

const uint8_t* CDHDCache::GetListedItem(int32_t i, int32_t d, int32_t e, int32_t* size, int32_t* extra)
{
    if (!HasIndexEntry(i, d, e)) {
        if (size != nullptr) *size = 0;
        return nullptr;
    }
    return GetCacheItem(i, d, e, size, extra);
}

bool CDHDCache::IsDirect(int32_t fileId)
{
    return validFile(fileId) && g_files[static_cast<size_t>(fileId)].direct;
}

bool CDHDCache::IsMapped(int32_t fileId)
{
    return validFile(fileId) && g_files[static_cast<size_t>(fileId)].base != nullptr;
}

// Gives an empty string for an invalid id or for a file served from memory without a mapping.
const std::string& CDHDCache::MappedPath(int32_t fileId)
{
    static const std::string none;
    return validFile(fileId) && g_files[static_cast<size_t>(fileId)].map ? g_files[static_cast<size_t>(fileId)].path
                                                                          : none;
}

// replace runs while the file is unmapped, so it can rewrite or move the file; remap then reopens
// the same path.
void CDHDCache::ReplaceMappedFile(int32_t fileId, const std::function<void()>& replace)
{
    if (!validFile(fileId)) return;
    unmap(fileId);
    replace();
    remap(fileId);
}

kzdata::CacheStore& CDHDCache::Store()
{
    return g_store;
}

kzdata::VerdataTable& CDHDCache::Patches()
{
    return g_patches;
}
