/** @file Decoders of the edit-server data packets. */
#include "client/net/packets_edit.h"

#include "client/core/config_store.h"

namespace {

/** A multi part: graphic, x, y, z and flags. */
constexpr size_t kMultiPartSize = 12;
/** Tile data groups per part (land, then items). */
constexpr uint32_t kTileGroupsPerPart = 512;
// Each entry is rewritten below: a land entry is 4+2+20 = 26 bytes and an item entry is 4+2+4+6+21
// = 37 bytes.
constexpr int kTileEntriesPerGroup = 32;

// These writers put values into the files' little-endian order. The decoders use them after
// reading big-endian fields from the packet.
void putLe16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v)
{
    putLe16(out, static_cast<uint16_t>(v));
    putLe16(out, static_cast<uint16_t>(v >> 16));
}

// A null pointer writes nothing.
void putBytes(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n)
{
    if (bytes != nullptr)
        out.insert(out.end(), bytes, bytes + n);
}

} // namespace

// Each 12-byte part becomes four little-endian u16 values and a little-endian u32. For example, 36
// bytes after the header give three parts and 36 bytes of records.
bool DecodeMultiData(PacketIn& in, MultiDataPacket& out)
{
    ByteReader& r = in.payload;
    out.multi = r.u32be();
    out.extra = r.u32be();
    if (!r.ok())
        return false;
    // The payload after the header must hold whole parts; for example, 37 remaining bytes are
    // refused.
    if (r.remaining() % kMultiPartSize != 0)
        return in.refuse("a part record");
    if (out.multi > 0x7FFFFFFF)
        return in.refuse("multi id out of range");
    // Each part produces exactly as many bytes as it takes, so the remaining size is the final
    // size.
    out.records.reserve(r.remaining());
    while (r.has(kMultiPartSize)) {
        for (int field = 0; field < 4; ++field)
            putLe16(out.records, r.u16be());
        putLe32(out.records, r.u32be());
    }
    return true;
}

bool DecodeSkillData(PacketIn& in, SkillDataPacket& out)
{
    ByteReader& r = in.payload;
    out.skill = r.u8();
    out.extra = r.u32be();
    if (!r.ok())
        return false;
    // The text is everything after the one-byte skill and the u32.
    out.length = r.remaining();
    out.text = r.bytes(out.length);
    return true;
}

bool DecodeTileDataUpdate(PacketIn& in, TileDataPacket& out)
{
    ByteReader& r = in.payload;
    out.group = r.u32be();
    if (!r.ok())
        return false;
    // Without an edit server the group is neither checked nor read.
    if (!EditServerGiven())
        return in.ignore();
    // Valid groups are 0 to 1023: below 512 they hold land entries, and from 512 up they hold item
    // entries.
    if (out.group >= 2 * kTileGroupsPerPart)
        return in.refuse("group number outside tile data");
    out.items = out.group >= kTileGroupsPerPart;
    std::vector<uint8_t>& data = out.data;
    // This is the group's leading u32, written before its 32 entries.
    putLe32(data, r.u32be());
    for (int i = 0; i < kTileEntriesPerGroup; ++i) {
        putLe32(data, r.u32be());
        if (out.items) {
            putBytes(data, r.bytes(2), 2);
            putLe32(data, r.u32be());
            for (int v = 0; v < 3; ++v)
                putLe16(data, r.u16be());
            putBytes(data, r.bytes(21), 21);
        } else {
            putLe16(data, r.u16be());
            putBytes(data, r.bytes(20), 20);
        }
    }
    // The reads above do not stop early, so this one check refuses a group that ran short
    // anywhere.
    if (!r.ok())
        return in.refuse("shorter than its 32 entries");
    return true;
}

bool DecodeArtUpdate(PacketIn& in, ArtUpdatePacket& out)
{
    ByteReader& r = in.payload;
    out.id = r.u32be();
    out.extra = r.u32be();
    out.length = r.u32be();
    // A length of 0xFFFFFFFF marks no image, and then no bytes are read.
    out.none = out.length == 0xFFFFFFFF;
    out.image = out.none ? nullptr : r.bytes(out.length);
    if (!r.ok())
        return in.refuse("image past the packet");
    // The id is checked after the reads, so a short packet is refused for its image first.
    if (out.id > 0x7FFFFFFF)
        return in.refuse("art id out of range");
    return true;
}

bool DecodeEditData3E(PacketIn& in, EditRecordPacket& out)
{
    ByteReader& r = in.payload;
    r.u32be();
    out.first = r.u32be();
    out.second = r.u32be();
    // Values 2 to 7 are read and dropped; only values 0 and 1 are kept.
    for (int i = 2; i < 8; ++i)
        r.u32be();
    return true;
}

bool DecodeEditData3F(PacketIn& in, EditRecordPacket& out)
{
    ByteReader& r = in.payload;
    out.first = r.u32be();
    out.second = r.u32be();
    r.u32be();
    // Dividing the remaining bytes instead of multiplying the count cannot overflow. For example,
    // 20 bytes left allow at most two records.
    if (!r.ok() || r.remaining() / 7 < out.second)
        return in.refuse("record count past the packet");
    for (uint32_t i = 0; i < out.second; ++i) {
        // Each record is read from its own 7-byte slice: a u16, three skipped bytes, then a u16.
        ByteReader record = r.sub(7);
        record.u16be();
        record.skip(3);
        record.u16be();
    }
    return true;
}

bool DecodeEditData40(PacketIn& in, EditRecordPacket& out)
{
    ByteReader& r = in.payload;
    out.first = r.u32be();
    // There are 64 records of a u16 and a byte, 192 bytes between the two kept values.
    for (int i = 0; i < 64; ++i) {
        r.u16be();
        r.u8();
    }
    out.second = r.u32be();
    return true;
}

bool DecodeEditData43(PacketIn& in, EditRecordPacket& out)
{
    ByteReader& r = in.payload;
    out.first = r.u32be();
    out.second = r.u32be();
    r.skip(544);
    return true;
}

bool DecodeEditData44(PacketIn& in, EditRecordPacket& out)
{
    ByteReader& r = in.payload;
    out.first = r.u32be();
    out.second = r.u32be();
    // Each block is 34*2+20 = 88 bytes, 704 bytes in all.
    for (int block = 0; block < 8; ++block) {
        for (int v = 0; v < 34; ++v)
            r.u16be();
        r.skip(20);
    }
    return true;
}

bool DecodeEditData45(PacketIn& in, EditRecordPacket& out)
{
    out.first = in.payload.u32be();
    return true;
}
