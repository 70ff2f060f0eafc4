/** @file The patch table read from verdata.mul. */
#include "client/data/verdata.h"

#include "client/core/kz_report.h"
#include "client/data/anim_data.h"
#include "client/data/data_files.h"
#include "client/data/font_manager.h"
#include "client/data/hue_manager.h"
#include "client/core/byte_reader.h"

#include <memory>

namespace {

// Null: a font patch replaces the font manager's slot.
VerdataFontHandler g_fontHandler = nullptr;

} // namespace

// load reads this handler once for each font patch it applies, so setting it after load does not
// change fonts that were already applied.
void SetVerdataFontHandler(VerdataFontHandler handler)
{
    g_fontHandler = handler;
}

namespace kzdata {

// Resets only the heads listed in chainsStarted_. The work grows with the number of chains used,
// not with the whole 17 x 1024 table.
void VerdataTable::clear()
{
    // Only the chains that were started: an empty chain holds 0 from the start.
    for (uint32_t chain : chainsStarted_) heads_[chain / 1024][chain % 1024] = 0;
    chainsStarted_.clear();
    nodes_.clear();
}

int32_t VerdataTable::load(const uint8_t* data, size_t size)
{
    // The image is a 4-byte little-endian entry count followed by 20-byte records: file id, entry,
    // offset, length, extra.
    if (data == nullptr || size < 4) return 0;
    const int32_t count = ByteReader(data, size).s32le();
    if (count <= 0) return 0;
    // Counts the records that fit after the header. For example, a size of 104 gives (104 - 4) /
    // 20 = 5.
    const size_t room = (size - 4) / 20;
    if (static_cast<size_t>(count) > room)
        KZReport::warning("LoadVersionFile: verdata.mul names %d entries but holds only %zu; reading those.\n", count,
                          room);
    // Reads the smaller of the stated count and the records that fit. A count of 9 with room for 5
    // reads 5.
    const size_t entries = static_cast<size_t>(count) < room ? static_cast<size_t>(count) : room;

    int32_t kept = 0;
    for (size_t i = 0; i < entries; ++i) {
        ByteReader rec(data + 4 + i * 20, 20);
        const uint32_t fileId = rec.u32le();
        const int32_t entry = rec.s32le();
        const uint32_t offset = rec.u32le();
        const uint32_t length = rec.u32le();
        const uint32_t extra = rec.u32le();
        // The sum is taken in 64 bits so it cannot wrap. With offset 0xFFFFFFF0 and length 0x20, a
        // 32-bit sum would wrap to 0x10 and pass.
        if (static_cast<uint64_t>(offset) + length > size) {
            KZReport::warning("LoadVersionFile: entry %zu (file %u, entry %d) lies outside verdata.mul; ignored.\n", i,
                              fileId, entry);
            continue;
        }
        const uint8_t* payload = data + offset;
        // Any id that is neither a data file nor 31 to 33 is dropped without a warning and is not
        // counted.
        if (fileId < static_cast<uint32_t>(kDataFileCount)) {
            // The bucket is the low 10 bits of the entry as unsigned: entry 1025 goes to chain 1,
            // and entry -1 goes to chain 1023.
            const uint32_t chain = static_cast<uint32_t>(entry) & 0x3FF;
            // next is the old head minus one. An empty chain's head of 0 gives -1, which ends the
            // chain.
            VerdataNode node{entry, offset, length, extra, heads_[fileId][chain] - 1};
            // A -1 link means this node starts its chain, so the chain is recorded for clear to
            // reset.
            if (node.next < 0) chainsStarted_.push_back(fileId * 1024 + chain);
            // Heads store index + 1 so that 0 can mean empty: node 0 gives a head of 1.
            heads_[fileId][chain] = static_cast<int32_t>(nodes_.size()) + 1;
            nodes_.push_back(node);
            ++kept;
        } else if (fileId == kVerdataAnimGroup) {
            if (entry < 0 || entry >= kAnimGroups || length < kAnimGroupBytes) {
                KZReport::warning("LoadVersionFile: animation group %d with %u bytes ignored.\n", entry, length);
                continue;
            }
            // Only the pointer is passed. The length check above and the bounds check ensure
            // kAnimGroupBytes lie inside the image.
            animCrap::ApplyGroup(entry, payload);
            ++kept;
        } else if (fileId == kVerdataHueGroup) {
            if (entry < 0 || entry >= kHueGroups || length < kHueGroupBytes) {
                KZReport::warning("LoadVersionFile: hue group %d with %u bytes ignored.\n", entry, length);
                continue;
            }
            HueManager::ApplyGroup(entry, payload);
            ++kept;
        } else if (fileId == kVerdataFont) {
            std::unique_ptr<CFont> font;
            // The font is parsed even when a handler will take the raw bytes, so a malformed or
            // out-of-range patch is rejected either way.
            if (entry >= 0 && entry < FontManager::kFontSlots) font = ReadFontGlyphs(payload, length, nullptr);
            if (!font) {
                KZReport::warning("LoadVersionFile: font %d with %u bytes ignored.\n", entry, length);
                continue;
            }
            if (g_fontHandler != nullptr)
                g_fontHandler(entry, payload, length);
            else
                FontManager::replaceFont(entry, std::move(font));
            ++kept;
        }
    }
    return kept;
}

const VerdataNode* VerdataTable::find(int32_t fileId, int32_t entry) const
{
    if (fileId < 0 || fileId >= kDataFileCount) return nullptr;
    // Each chain runs newest first, so the first node whose entry matches is the latest patch for
    // that entry.
    for (int32_t i = heads_[fileId][static_cast<uint32_t>(entry) & 0x3FF] - 1; i >= 0; i = nodes_[i].next)
        if (nodes_[i].entry == entry) return &nodes_[i];
    return nullptr;
}

} // namespace kzdata
