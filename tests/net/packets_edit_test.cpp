/** @file Decoding the edit-server data packets: multi parts and tile data groups turned to the data files' byte order, skill texts and art kept as sent, lengths, counts and group numbers checked, truncated packets dropped. */
#include "client/net/packets_edit.h"

#include "client/core/config_store.h"
#include "tests/support/decoder_checks.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::hex;
using testsupport::Pkt;

/** The edit server's address for the test's length (tile data is read only with one). */
struct EditServer {
    // Holds a nonzero edit-server address while in scope and clears it to 0 on exit, so tests
    // after this one start with no edit server.
    EditServer() { EditServerAddress = 0x7F000001; }
    ~EditServer() { EditServerAddress = 0; }
};

/** Decodes from the packet itself, which outlives the struct's pointers into it; false when dropped. */
template <class T>
bool decodeInPlace(PacketDecoder<T> decode, const Bytes& packet, T& out)
{
    // DecodePacket is given the caller's own bytes, so pointers such as skill.text and art.image
    // point into packet and stay valid only while packet is alive.
    return DecodePacket<T>(decode, packet.data(), packet.size(), out);
}

Bytes held(const uint8_t* bytes, size_t length)
{
    // A null pointer turns into empty bytes rather than being read from.
    return bytes != nullptr ? Bytes(bytes, bytes + length) : Bytes{};
}

TEST(EditPacketDecoding, MultiPartsSkillTextsAndArt)
{
    // After the two 32-bit values comes one 12-byte part. The expected hex shows each field
    // reversed: 0x1234 as 34 12, 2 as 02 00, 0x01020304 as 04 03 02 01.
    const auto multi = Decode(DecodeMultiData, Pkt(0x92).u32(0).u32(9).u16(0x1234).u16(0xFFFF).u16(2).u16(3).u32(0x01020304));
    ASSERT_TRUE(multi.has_value());
    EXPECT_EQ(multi->extra, 9u);
    EXPECT_EQ(hex(multi->records), "3412FFFF0200030004030201");
    // Only four bytes of a 12-byte part follow the header, so the whole packet is dropped.
    EXPECT_FALSE(Decode(DecodeMultiData, Pkt(0x92).u32(0).u32(9).u16(1).u16(1))) << "a part record";

    // The text has no length field. Its length of 5 comes from the bytes left after the skill byte
    // and the 32-bit value.
    const Bytes skillPacket = Pkt(0x94).u8(1).u32(5).raw("Skill");
    SkillDataPacket skill;
    ASSERT_TRUE(decodeInPlace(DecodeSkillData, skillPacket, skill));
    EXPECT_EQ(skill.skill, 1);
    EXPECT_EQ(skill.extra, 5u);
    EXPECT_EQ(held(skill.text, skill.length), (Bytes{'S', 'k', 'i', 'l', 'l'}));

    // A third value of 0xFFFFFFFF marks no image. The id and the second value are still filled in.
    const auto none = Decode(DecodeArtUpdate, Pkt(0x42).u32(7).u32(3).u32(0xFFFFFFFF));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->none);
    EXPECT_EQ(none->id, 7u);
    EXPECT_EQ(none->extra, 3u);
    // The third value is the image length: 4 bytes, which the packet holds.
    const Bytes artPacket = Pkt(0x42).u32(8).u32(0).u32(4).u32(0xAABBCCDD);
    ArtUpdatePacket art;
    ASSERT_TRUE(decodeInPlace(DecodeArtUpdate, artPacket, art));
    EXPECT_FALSE(art.none);
    EXPECT_EQ(hex(held(art.image, art.length)), "AABBCCDD");
    // The length says 5 but only 4 bytes follow.
    EXPECT_FALSE(Decode(DecodeArtUpdate, Pkt(0x42).u32(9).u32(0).u32(5).u32(0))) << "an image past the packet";
}

TEST(EditPacketDecoding, TileDataGroups)
{
    // Runs before the EditServer below exists, with the address at 0.
    EXPECT_FALSE(Decode(DecodeTileDataUpdate, testsupport::TileDataGroupPacket(511, 0x100))) << "passed over without an edit server";
    const EditServer server;
    // Group 511 is read as land, with a 4-byte group header and 32 entries of 26 bytes. Group 512
    // and up are read as items, with 37-byte entries.
    const auto land = Decode(DecodeTileDataUpdate, testsupport::TileDataGroupPacket(511, 0x100));
    ASSERT_TRUE(land.has_value());
    EXPECT_FALSE(land->items);
    EXPECT_EQ(land->group, 511u);
    ASSERT_EQ(land->data.size(), 4u + 32 * 26);
    EXPECT_EQ(hex(Bytes(land->data.begin(), land->data.begin() + 12)), "44332211" "00010000" "0201" "6C61");
    const auto items = Decode(DecodeTileDataUpdate, testsupport::TileDataGroupPacket(512, 0x200));
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->items);
    ASSERT_EQ(items->data.size(), 4u + 32 * 37);
    EXPECT_EQ(hex(Bytes(items->data.begin(), items->data.begin() + 23)),
              "44332211" "00020000" "0102" "03000000" "0400" "0500" "0600" "07" "6974");
    // 1024 lies past the tile data's groups and is refused even with an edit server.
    EXPECT_FALSE(Decode(DecodeTileDataUpdate, testsupport::TileDataGroupPacket(1024, 0x300))) << "a group past tile data";
    // The last argument gives 31 entries, one short of a full group.
    EXPECT_FALSE(Decode(DecodeTileDataUpdate, testsupport::TileDataGroupPacket(512, 0x400, 31))) << "fewer than 32 entries";
}

TEST(EditPacketDecoding, EditRecordsGiveTheirTwoValuesWithinTheirBytes)
{
    struct Case {
        PacketDecoder<EditRecordPacket> decode;
        Bytes packet;
        uint32_t first, second;
    };
    // Each decoder finds its two values at a different place. In the 0x40 packet the second value
    // comes after 192 zero bytes. The 0x45 packet holds only the first, so the second reads 0.
    const Case cases[] = {
        {DecodeEditData3E, Pkt(0x3E).u32(9).u32(1).u32(2).zeros(24), 1, 2},
        {DecodeEditData3F, Pkt(0x3F).u32(1).u32(2).u32(0).zeros(14), 1, 2},
        {DecodeEditData40, Pkt(0x40).u32(1).zeros(192).u32(2), 1, 2},
        {DecodeEditData43, Pkt(0x43).u32(1).u32(2).zeros(544), 1, 2},
        {DecodeEditData44, Pkt(0x44).u32(1).u32(2).zeros(8 * 88), 1, 2},
        {DecodeEditData45, Pkt(0x45).u32(1), 1, 0},
    };
    for (const Case& c : cases) {
        // Tags failures with the packet's id byte in hex, since the cases have no names.
        SCOPED_TRACE(hex(Bytes(c.packet.begin(), c.packet.begin() + 1)));
        const auto p = Decode(c.decode, c.packet);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->first, c.first);
        EXPECT_EQ(p->second, c.second);
    }
    // The second value, a count of 0x40000000, asks for far more bytes than the 14 that follow.
    EXPECT_FALSE(Decode(DecodeEditData3F, Pkt(0x3F).u32(0).u32(0x40000000).u32(0).zeros(14))) << "a count past the bytes";
}

TEST(EditPacketDecoding, TruncatedPacketsAreDropped)
{
    // The EditServer is in scope, so tile-data packets are dropped for being cut, not for a
    // missing edit server.
    const EditServer server;
    // A multi or skill packet cut right after its header is a whole packet with no records.
    testsupport::ExpectEveryPrefixDropped(DecodeMultiData, Pkt(0x92).u32(0).u32(0).u16(5).u16(1).u16(2).u16(3).u32(0), 11);
    testsupport::ExpectEveryPrefixDropped(DecodeSkillData, Pkt(0x94).u8(0).u32(0).raw("S"), 8);
    testsupport::ExpectEveryPrefixDropped(DecodeTileDataUpdate, testsupport::TileDataGroupPacket(512, 1));
    testsupport::ExpectEveryPrefixDropped(DecodeArtUpdate, Pkt(0x42).u32(7).u32(3).u32(2).u16(0));
    testsupport::ExpectEveryPrefixDropped(DecodeEditData3E, Pkt(0x3E).u32(0).zeros(32));
    testsupport::ExpectEveryPrefixDropped(DecodeEditData3F, Pkt(0x3F).u32(0).u32(2).u32(0).zeros(14));
    testsupport::ExpectEveryPrefixDropped(DecodeEditData40, Pkt(0x40).u32(0).zeros(192).u32(0));
    testsupport::ExpectEveryPrefixDropped(DecodeEditData43, Pkt(0x43).u32(0).u32(0).zeros(544));
    testsupport::ExpectEveryPrefixDropped(DecodeEditData44, Pkt(0x44).u32(0).u32(0).zeros(8 * 88));
    testsupport::ExpectEveryPrefixDropped(DecodeEditData45, Pkt(0x45).u32(1));
}

} // namespace
