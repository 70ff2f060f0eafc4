/** @file The disk cache's block bookkeeping. */
#include "client/data/cache_store.h"

#include "client/data/data_files.h"
#include "client/core/byte_reader.h"
#include "client/data/le_read.h"

#include <algorithm>

namespace kzdata {

namespace {
// The image opens with this many bytes of list ends. head() reads a list's head at list × 8 and
// tail() reads its tail at list × 8 + 4. The block headers start right after these bytes.
constexpr size_t kHeaderBytes = 24;
// Each block header holds little-endian u32 fields, field f at byte f × 4, for length, file,
// offset, next, prev and entry.
constexpr size_t kBlockHeaderBytes = 24;
// Buckets per data file. bucketOf keeps the entry's low bits with kBuckets - 1, so this must stay
// a power of two.
constexpr int32_t kBuckets = 4096;
} // namespace

// Reads field f of header block at kHeaderBytes + block × 24 + f × 4. For example, block 2 field 3
// is at 24 + 48 + 12 = 84. The caller keeps block below the header count.
uint32_t CacheStore::field(int32_t block, Field f) const
{
    return ByteReader(image_ + kHeaderBytes + static_cast<size_t>(block) * kBlockHeaderBytes + f * 4, 4).u32le();
}

void CacheStore::setField(int32_t block, Field f, uint32_t v)
{
    writeU32(image_ + kHeaderBytes + static_cast<size_t>(block) * kBlockHeaderBytes + f * 4, v);
}

// List ends are read as signed so that kNone can mark an empty list.
int32_t CacheStore::head(List l) const
{
    return ByteReader(image_ + l * 8, 4).s32le();
}
int32_t CacheStore::tail(List l) const
{
    return ByteReader(image_ + l * 8 + 4, 4).s32le();
}
void CacheStore::setHead(List l, int32_t b)
{
    writeS32(image_ + l * 8, b);
}
void CacheStore::setTail(List l, int32_t b)
{
    writeS32(image_ + l * 8 + 4, b);
}

// A setting of 0 or below gives 1 unit, and anything past kMaxUnits gives kMaxUnits, so imageSize
// never gets a unit count it cannot lay out.
int32_t CacheStore::unitsFor(int32_t cacheSize)
{
    return std::clamp(cacheSize, 1, kMaxUnits);
}

// Lays out the image as the list ends, then units × kHeadersPerUnit headers, then the data area.
// Block offsets are counted from the image start, which is why data() adds them to image_.
void CacheStore::format(uint8_t* image, int32_t units)
{
    image_ = image;
    headers_ = units * kHeadersPerUnit;
    const uint32_t dataStart = static_cast<uint32_t>(kHeaderBytes + static_cast<size_t>(headers_) * kBlockHeaderBytes);
    dataAreaSize_ = static_cast<uint32_t>(imageSize(units)) - dataStart;

    setHead(kUsed, kNone);
    setTail(kUsed, kNone);
    // Header 0 is the one free extent: the whole data area.
    setField(0, kLength, dataAreaSize_);
    // Offsets are absolute in the image, so the first free byte is dataStart and not 0.
    setField(0, kFile, 0);
    setField(0, kOffset, dataStart);
    setField(0, kNext, static_cast<uint32_t>(kNone));
    setField(0, kPrev, static_cast<uint32_t>(kNone));
    setField(0, kEntry, 0);
    setHead(kFree, 0);
    setTail(kFree, 0);
    // Every other header is spare. They are handed out in ascending order the first time they are
    // needed (takeSpare), so a format writes the lists only, not thousands of headers at every start.
    setHead(kSpare, kNone);
    setTail(kSpare, kNone);
    // Header 0 is in use as the free extent, so the first header never handed out is 1.
    fresh_ = 1;

    clearBuckets();
    // The lookup links are kept one slot per header handed out. takeSpare grows them in step with
    // fresh_, so their size always equals fresh_.
    lookupNext_.assign(1, kNone);
    lookupPrev_.assign(1, kNone);
}

// A header can come from the spare list or from those never handed out (fresh_ below headers_).
bool CacheStore::hasSpare() const
{
    return head(kSpare) != kNone || fresh_ < headers_;
}

// Recycled headers are reused before fresh ones, so fresh_ grows only when the spare list is
// empty.
int32_t CacheStore::takeSpare()
{
    int32_t b = head(kSpare);
    if (b != kNone) {
        unlink(kSpare, b);
        return b;
    }
    // A fresh header's bytes were never written by format, so every field is set here before use.
    b = fresh_++;
    setField(b, kLength, 0);
    setField(b, kFile, 0);
    setField(b, kOffset, 0);
    setField(b, kNext, static_cast<uint32_t>(kNone));
    setField(b, kPrev, static_cast<uint32_t>(kNone));
    setField(b, kEntry, 0);
    lookupNext_.push_back(kNone);
    lookupPrev_.push_back(kNone);
    return b;
}

// Drops every view of the image. find and getSpace return kNone until the next format, and
// attached() reports false.
void CacheStore::detach()
{
    image_ = nullptr;
    headers_ = 0;
    fresh_ = 0;
    dataAreaSize_ = 0;
    // Without an image nothing is looked up: the bucket table goes, and the next format makes it again.
    bucketHeads_.clear();
    bucketHeads_.shrink_to_fit();
    bucketsFilled_.clear();
    lookupNext_.clear();
    lookupPrev_.clear();
}

// Data file f owns buckets f × 4096 up to f × 4096 + 4095. For example, file 2 entry 5000 gives
// 8192 + (5000 & 4095) = 8192 + 904 = 9096.
size_t CacheStore::bucketOf(int32_t file, int32_t entry) const
{
    return static_cast<size_t>(file) * kBuckets + (static_cast<uint32_t>(entry) & (kBuckets - 1));
}

void CacheStore::clearBuckets()
{
    // The table is made once; afterwards only the buckets that were filled are emptied.
    const size_t buckets = static_cast<size_t>(kDataFileCount) * kBuckets;
    // The table is reset whole when its size is wrong or when the filled list reached the table's
    // size, because addLookup stops recording once the list is that long.
    if (bucketHeads_.size() != buckets || bucketsFilled_.size() >= buckets) {
        bucketHeads_.assign(buckets, kNone);
    } else {
        for (uint32_t b : bucketsFilled_) bucketHeads_[b] = kNone;
    }
    bucketsFilled_.clear();
}

// Many entries share a bucket, so the chain is walked and each header's own file and entry are
// compared.
int32_t CacheStore::find(int32_t file, int32_t entry) const
{
    if (image_ == nullptr || file < 0 || file >= kDataFileCount) return kNone;
    for (int32_t b = bucketHeads_[bucketOf(file, entry)]; b != kNone; b = lookupNext_[static_cast<size_t>(b)])
        if (static_cast<int32_t>(field(b, kFile)) == file && static_cast<int32_t>(field(b, kEntry)) == entry) return b;
    return kNone;
}

// The block joins the front of its bucket's chain. A bucket is recorded in bucketsFilled_ only
// when it goes from empty to filled, which lets clearBuckets reset just those.
void CacheStore::addLookup(int32_t block)
{
    const size_t bucket =
        bucketOf(static_cast<int32_t>(field(block, kFile)), static_cast<int32_t>(field(block, kEntry)));
    const int32_t first = bucketHeads_[bucket];
    lookupNext_[static_cast<size_t>(block)] = first;
    lookupPrev_[static_cast<size_t>(block)] = kNone;
    if (first != kNone)
        lookupPrev_[static_cast<size_t>(first)] = block;
    else if (bucketsFilled_.size() < bucketHeads_.size())
        bucketsFilled_.push_back(static_cast<uint32_t>(bucket)); // a full list means: clear them all
    bucketHeads_[bucket] = block;
}

// The bucket is recomputed from the block's file and entry fields, so this must run while those
// fields still hold the values addLookup saw.
void CacheStore::removeLookup(int32_t block)
{
    const size_t bucket =
        bucketOf(static_cast<int32_t>(field(block, kFile)), static_cast<int32_t>(field(block, kEntry)));
    const int32_t n = lookupNext_[static_cast<size_t>(block)];
    const int32_t p = lookupPrev_[static_cast<size_t>(block)];
    // A block with no previous link is the chain's head only if it is in a chain at all. The head
    // check keeps a block that is not in any chain from clearing its bucket.
    if (p != kNone)
        lookupNext_[static_cast<size_t>(p)] = n;
    else if (bucketHeads_[bucket] == block)
        bucketHeads_[bucket] = n;
    if (n != kNone) lookupPrev_[static_cast<size_t>(n)] = p;
    lookupNext_[static_cast<size_t>(block)] = kNone;
    lookupPrev_[static_cast<size_t>(block)] = kNone;
}

// Unlinks b from list l, moving the list's head or tail when b sits at an end. b's own links are
// then reset to kNone.
void CacheStore::unlink(List l, int32_t b)
{
    const int32_t p = prev(b), n = next(b);
    if (p != kNone)
        setField(p, kNext, static_cast<uint32_t>(n));
    else
        setHead(l, n);
    if (n != kNone)
        setField(n, kPrev, static_cast<uint32_t>(p));
    else
        setTail(l, p);
    setField(b, kNext, static_cast<uint32_t>(kNone));
    setField(b, kPrev, static_cast<uint32_t>(kNone));
}

// Puts b at the front of list l. If the list was empty, b becomes its tail too.
void CacheStore::pushFront(List l, int32_t b)
{
    const int32_t h = head(l);
    setField(b, kNext, static_cast<uint32_t>(h));
    setField(b, kPrev, static_cast<uint32_t>(kNone));
    if (h != kNone)
        setField(h, kPrev, static_cast<uint32_t>(b));
    else
        setTail(l, b);
    setHead(l, b);
}

// Links b in before successor, or at the tail when successor is kNone. giveBack uses this to keep
// the free list in ascending offset order.
void CacheStore::insertBefore(List l, int32_t b, int32_t successor)
{
    if (successor == kNone) {
        const int32_t t = tail(l);
        setField(b, kPrev, static_cast<uint32_t>(t));
        setField(b, kNext, static_cast<uint32_t>(kNone));
        if (t != kNone)
            setField(t, kNext, static_cast<uint32_t>(b));
        else
            setHead(l, b);
        setTail(l, b);
        return;
    }
    const int32_t p = prev(successor);
    setField(b, kPrev, static_cast<uint32_t>(p));
    setField(b, kNext, static_cast<uint32_t>(successor));
    setField(successor, kPrev, static_cast<uint32_t>(b));
    if (p != kNone)
        setField(p, kNext, static_cast<uint32_t>(b));
    else
        setHead(l, b);
}

// Moves the block to the front of the used list. The tail is then always the least recently used
// block, which is the one evictTail takes.
void CacheStore::touch(int32_t block)
{
    if (head(kUsed) == block) return;
    unlink(kUsed, block);
    pushFront(kUsed, block);
}

// Returns the first free extent in offset order that is long enough, not the smallest one that
// fits.
int32_t CacheStore::firstFit(uint32_t size) const
{
    for (int32_t b = head(kFree); b != kNone; b = next(b))
        if (field(b, kLength) >= size) return b;
    return kNone;
}

// A header whose bytes were merged into a neighbouring free extent has no extent of its own, so it
// becomes spare.
void CacheStore::makeSpare(int32_t block)
{
    setField(block, kLength, 0);
    setField(block, kOffset, 0);
    pushFront(kSpare, block);
}

// Returns a used block's bytes to the free list and merges them with free neighbours that touch
// them. It returns the header that now holds those bytes.
int32_t CacheStore::giveBack(int32_t block)
{
    const uint32_t offset = field(block, kOffset);
    const uint32_t len = field(block, kLength);
    // The free list is ordered by offset, so successor is the first free extent that starts after
    // the block, and predecessor is the one before it.
    int32_t successor = head(kFree);
    while (successor != kNone && field(successor, kOffset) <= offset) successor = next(successor);
    const int32_t predecessor = successor == kNone ? tail(kFree) : prev(successor);

    // For example, take free extents at 100 length 50 and at 200 length 40, and return a block at
    // 150 length 50. The predecessor grows to 100 length 100. It now ends at 200, so it also
    // absorbs the successor, giving 100 length 140, and both absorbed headers become spare.
    if (predecessor != kNone && field(predecessor, kOffset) + field(predecessor, kLength) == offset) {
        setField(predecessor, kLength, field(predecessor, kLength) + len);
        makeSpare(block);
        if (successor != kNone &&
            field(predecessor, kOffset) + field(predecessor, kLength) == field(successor, kOffset)) {
            setField(predecessor, kLength, field(predecessor, kLength) + field(successor, kLength));
            unlink(kFree, successor);
            makeSpare(successor);
        }
        return predecessor;
    }
    // Only the successor touches the block: it moves back to the block's offset and grows by the
    // block's length.
    if (successor != kNone && offset + len == field(successor, kOffset)) {
        setField(successor, kOffset, offset);
        setField(successor, kLength, field(successor, kLength) + len);
        makeSpare(block);
        return successor;
    }
    // No neighbour touches the block, so its header goes into the free list as an extent of its
    // own.
    insertBefore(kFree, block, successor);
    return block;
}

// The caller makes sure the used list is not empty. The returned extent may be larger than the
// evicted block after merging.
int32_t CacheStore::evictTail()
{
    const int32_t b = tail(kUsed);
    removeLookup(b);
    unlink(kUsed, b);
    return giveBack(b);
}

// Finds or frees room for size bytes, keyed by file and entry. It returns kNone when even an empty
// used list leaves no room, or when there is no image.
int32_t CacheStore::getSpace(int32_t file, int32_t entry, uint32_t size)
{
    if (image_ == nullptr || file < 0 || file >= kDataFileCount) return kNone;
    // A size larger than the whole data area can never fit, but the used list is still emptied
    // before the failure.
    if (size > dataAreaSize_) {
        while (head(kUsed) != kNone) evictTail();
        return kNone;
    }
    int32_t block = kNone;
    for (;;) {
        // Least recently used blocks are evicted until one eviction yields a merged extent of at
        // least size bytes. Smaller extents it yields are skipped here.
        int32_t extent = firstFit(size);
        while (extent == kNone) {
            if (head(kUsed) == kNone) return kNone;
            extent = evictTail();
            if (field(extent, kLength) < size) extent = kNone;
        }
        // An exact fit takes the whole extent's header, so no spare header is needed.
        if (field(extent, kLength) == size) {
            unlink(kFree, extent);
            block = extent;
            break;
        }
        // Splitting an extent needs a second header. Evictions free headers through merging, and
        // then the search restarts because the free list has changed.
        if (!hasSpare()) {
            while (!hasSpare()) {
                if (head(kUsed) == kNone) return kNone;
                evictTail();
            }
            continue;
        }
        block = takeSpare();
        // The block is carved from the end of the extent, so the extent keeps its offset and the
        // free list stays in order. For example, extent 1000 length 300 and size 100 give a block
        // at 1200 and leave the extent at length 200.
        setField(block, kOffset, field(extent, kOffset) + field(extent, kLength) - size);
        setField(extent, kLength, field(extent, kLength) - size);
        break;
    }
    setField(block, kLength, size);
    setField(block, kFile, static_cast<uint32_t>(file));
    setField(block, kEntry, static_cast<uint32_t>(entry));
    // A new block counts as the most recently used and becomes findable at once.
    pushFront(kUsed, block);
    addLookup(block);
    return block;
}

// Does nothing when the key is not cached. Otherwise the bytes go back to the free list and may
// merge there.
void CacheStore::drop(int32_t file, int32_t entry)
{
    const int32_t b = find(file, entry);
    if (b == kNone) return;
    removeLookup(b);
    unlink(kUsed, b);
    giveBack(b);
}

uint8_t* CacheStore::data(int32_t block)
{
    return image_ + field(block, kOffset);
}

// Returns the (offset, length) pairs in ascending offset order, as giveBack keeps them.
std::vector<std::pair<uint32_t, uint32_t>> CacheStore::freeExtents() const
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (int32_t b = head(kFree); b != kNone; b = next(b)) out.emplace_back(field(b, kOffset), field(b, kLength));
    return out;
}

std::vector<int32_t> CacheStore::usedBlocks() const
{
    std::vector<int32_t> out;
    for (int32_t b = head(kUsed); b != kNone; b = next(b)) out.push_back(b);
    return out;
}

// Counts the headers never handed out plus those on the spare list.
int32_t CacheStore::spareCount() const
{
    int32_t n = headers_ - fresh_;
    for (int32_t b = head(kSpare); b != kNone; b = next(b)) ++n;
    return n;
}

} // namespace kzdata
