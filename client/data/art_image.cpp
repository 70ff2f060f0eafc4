/** @file Reading run-encoded art records into checked, host-order images. */
#include "client/data/art_image.h"

#include "client/core/byte_reader.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <memory>
#include <new>
#include <unordered_map>

namespace {

/** A kept image, its cost, and its place in the order of use (front: the last used). */
struct KeptImage {
    std::unique_ptr<ArtImage> image;
    size_t bytes = 0;
    std::list<int32_t>::iterator use;
};

/**
 * The parsed images kept by art id, under a budget of bytes: a new image that passes it lets the
 * least recently used go. Entries of the map do not move, so the flat table points at them.
 */
struct ArtImageStore {
    std::unordered_map<int32_t, KeptImage> byId;
    std::list<int32_t> useOrder;
    size_t bytes = 0;
    size_t budget = kArtImageBudgetBytes;
};

ArtImageStore& artImages()
{
    static ArtImageStore store;
    return store;
}

/**
 * The kept images of the art ids below kFlatIds again, looked up by index: the world pass asks
 * for an image for every item it draws. Null where none is kept. The table is allocated zeroed
 * at its full size, so only the pages that hold kept ids are ever written (the cursors, at
 * start-up, sit near the end of the range).
 */
constexpr int32_t kFlatIds = 0x10000;
struct FlatImages {
    struct Free {
        void operator()(KeptImage** table) const { std::free(static_cast<void*>(table)); }
    };
    std::unique_ptr<KeptImage*[], Free> table{static_cast<KeptImage**>(std::calloc(kFlatIds, sizeof(KeptImage*)))};

    KeptImage*& operator[](int32_t artId) { return table[static_cast<size_t>(artId)]; }
};
FlatImages& flatImages()
{
    static FlatImages flat;
    if (flat.table == nullptr)
        throw std::bad_alloc();
    return flat;
}

/** What an image holds in memory, the cover bits the cover pass adds counted at once. */
size_t imageBytes(const ArtImage& image)
{
    const size_t coverWords = static_cast<size_t>((image.width + 63) / 64) * static_cast<size_t>(image.height);
    return sizeof(ArtImage) + image.rowStart.size() * sizeof(uint32_t) + image.runs.size() * sizeof(ArtRun) +
           image.pixels.size() * sizeof(uint16_t) + coverWords * sizeof(uint64_t);
}

void forget(ArtImageStore& store, std::unordered_map<int32_t, KeptImage>::iterator kept)
{
    if (kept->first >= 0 && kept->first < kFlatIds) flatImages()[kept->first] = nullptr;
    store.bytes -= kept->second.bytes;
    store.useOrder.erase(kept->second.use);
    store.byId.erase(kept);
}

const ArtImage* touch(ArtImageStore& store, KeptImage& kept)
{
    store.useOrder.splice(store.useOrder.begin(), store.useOrder, kept.use);
    return kept.image.get();
}

} // namespace

std::unique_ptr<ArtImage> ParseArtImage(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < 8) return nullptr;
    auto image = std::make_unique<ArtImage>();
    ByteReader record(data, size);
    image->width = record.u16leAt(4);
    image->height = record.u16leAt(6);
    const size_t tableEnd = 8 + static_cast<size_t>(image->height) * 2;
    if (tableEnd > size) return nullptr;

    const size_t words = (size - tableEnd) / 2;  // whole 16-bit words after the table
    const auto width = static_cast<size_t>(image->width);
    // A sound record stores each pixel once, so it never yields more pixels than it has words.
    // Row offsets that lead many rows over the same runs would otherwise turn a small record
    // into gigabytes; once the record's words are used up, the remaining rows stay empty.
    size_t budget = words;
    image->rowStart.reserve(static_cast<size_t>(image->height) + 1);
    for (int32_t y = 0; y < image->height; ++y) {
        image->rowStart.push_back(static_cast<uint32_t>(image->runs.size()));
        size_t at = record.u16leAt(8 + static_cast<size_t>(y) * 2);
        size_t x = 0;
        // Each run needs its two header words; the row ends at a count of 0 or at the record's end.
        while (at + 2 <= words && budget > 0) {
            const size_t skip = record.u16leAt(tableEnd + at * 2);
            const size_t count = record.u16leAt(tableEnd + at * 2 + 2);
            at += 2;
            if (count == 0) break;
            const size_t start = x + skip;
            if (start >= width) break;  // runs only move right: nothing more of this row shows
            const size_t available = std::min(count, words - at);
            const size_t visible = std::min({available, width - start, budget});
            if (visible > 0) {
                budget -= visible;
                ArtRun run;
                run.x = static_cast<uint16_t>(start);
                run.count = static_cast<uint16_t>(visible);
                run.pixel = static_cast<uint32_t>(image->pixels.size());
                for (size_t i = 0; i < visible; ++i) image->pixels.push_back(record.u16leAt(tableEnd + (at + i) * 2));
                image->runs.push_back(run);
            }
            if (available < count) break;
            at += count;
            x = start + count;
        }
    }
    image->rowStart.push_back(static_cast<uint32_t>(image->runs.size()));
    return image;
}

const ArtImage* GetArtImage(int32_t artId)
{
    ArtImageStore& store = artImages();
    FlatImages& flat = flatImages();
    const bool flatId = artId >= 0 && artId < kFlatIds;
    if (flatId && flat[artId] != nullptr)
        return touch(store, *flat[artId]);
    if (const auto kept = store.byId.find(artId); kept != store.byId.end()) return touch(store, kept->second);
    int32_t size = 0;
    int32_t extra = 0;
    const uint8_t* data = CDHDCache::GetListedItem(FILE_ARTIDX, FILE_ART, artId, &size, &extra);
    if (data == nullptr || size <= 0) return nullptr;
    std::unique_ptr<ArtImage> image = ParseArtImage(data, static_cast<size_t>(size));
    if (!image) return nullptr;
    const size_t bytes = imageBytes(*image);
    // The least recently used go until the new one fits (it stays, however large it is alone).
    while (!store.useOrder.empty() && store.bytes + bytes > store.budget)
        forget(store, store.byId.find(store.useOrder.back()));
    store.useOrder.push_front(artId);
    KeptImage& kept = store.byId.emplace(artId, KeptImage{std::move(image), bytes, store.useOrder.begin()}).first->second;
    store.bytes += bytes;
    if (flatId) flat[artId] = &kept;
    return kept.image.get();
}

void ClearArtImageCache()
{
    // Only the ids kept are set in the flat table: clearing them leaves its other pages untouched.
    ArtImageStore& store = artImages();
    for (const auto& kept : store.byId)
        if (kept.first >= 0 && kept.first < kFlatIds) flatImages()[kept.first] = nullptr;
    store.byId.clear();
    store.useOrder.clear();
    store.bytes = 0;
}

void ForgetArtImage(int32_t artId)
{
    ArtImageStore& store = artImages();
    if (const auto kept = store.byId.find(artId); kept != store.byId.end()) forget(store, kept);
}

size_t ArtImageBytesKept()
{
    return artImages().bytes;
}

size_t SetArtImageBudget(size_t bytes)
{
    ArtImageStore& store = artImages();
    const size_t previous = store.budget;
    store.budget = bytes;
    while (!store.useOrder.empty() && store.bytes > store.budget)
        forget(store, store.byId.find(store.useOrder.back()));
    return previous;
}

uint16_t GetArtPixel(const ArtImage* image, int32_t x, int32_t y)
{
    if (image == nullptr || y < 0 || y >= image->height || x < 0) return 0;
    const auto row = static_cast<size_t>(y);
    for (uint32_t i = image->rowStart[row]; i < image->rowStart[row + 1]; ++i) {
        const ArtRun& run = image->runs[i];
        if (x < run.x) return 0;
        if (x < run.x + run.count) return image->pixels[run.pixel + static_cast<uint32_t>(x - run.x)];
    }
    return 0;
}
