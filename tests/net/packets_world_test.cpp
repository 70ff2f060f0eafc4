/** @file Decoding the packets of entering the world and of the world's objects: optional fields, lists cut by the packet's end, refusals. */
#include "client/net/packets_world.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::Pkt;

// Each body follows the packet id byte. Serial byte 0xC0 instead of 0x40 reads as serial
// 0x40000011 followed by amount 7. Graphic 0x8EC4 reads as 0x0EC4 followed by offset byte 0xFD
// (-3). The 0x80 bit on x brings a direction after y, the 0x80 bit on y brings a hue after z, and
// the 0x40 bit on y brings flags last.
TEST(PacketsWorld, ObjectInfoReadsTheOptionalFieldsItsFlagsAskForAndRefusesADisagreeingLength)
{
    struct Case {
        const char* what;
        Bytes body;
        bool decoded;
        uint32_t serial;
        uint16_t amount, hue;
        int8_t z;
        uint8_t direction, flags;
        int8_t offset;
    } cases[] = {
        {"plain", {0x40, 0, 0, 0x10, 0x0E, 0xC4, 0, 101, 0, 101, 5}, true, 0x40000010, 1, 0, 5, 0, 0, 0},
        {"amount and hue", {0xC0, 0, 0, 0x11, 0x0E, 0xC4, 0, 7, 0, 101, 0x80, 101, 0xFE, 0x00, 0x21}, true, 0x40000011, 7,
         0x21, -2, 0, 0, 0},
        {"offset, direction and flags",
         {0x40, 0, 0, 0x14, 0x8E, 0xC4, 0xFD, 0x80, 101, 0x40, 101, 3, 9, 0x80},
         true, 0x40000014, 1, 0, 9, 3, 0x80, -3},
        {"hue flag without the hue", {0x40, 0, 0, 0x12, 0x0E, 0xC4, 0, 101, 0x80, 101, 5}, false, 0, 0, 0, 0, 0, 0, 0},
        {"a byte too many", {0x40, 0, 0, 0x13, 0x0E, 0xC4, 0, 101, 0, 101, 5, 9}, false, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // field writes exactly body.size() bytes, so the packet holds no padding beyond each
        // case's bytes.
        const auto p = Decode(DecodeObjectInfo, Pkt(PKT_ObjectInfo).field(std::string(c.body.begin(), c.body.end()), c.body.size()));
        // A hue flag with no hue bytes, or one byte more than the flags ask for, makes the length
        // disagree and fails the whole decode.
        ASSERT_EQ(p.has_value(), c.decoded);
        if (!c.decoded)
            continue;
        EXPECT_EQ(p->serial, c.serial);
        EXPECT_EQ(p->graphic, 0x0EC4);
        EXPECT_EQ(p->x, 101);
        EXPECT_EQ(p->y, 101);
        EXPECT_EQ(p->amount, c.amount);
        EXPECT_EQ(p->hue, c.hue);
        EXPECT_EQ(p->z, c.z);
        EXPECT_EQ(p->direction, c.direction);
        EXPECT_EQ(p->statusFlags, c.flags);
        EXPECT_EQ(p->graphicOffset, c.offset);
    }
}

TEST(PacketsWorld, ListsEndAtTheirTerminatorOrAtTheLastWholeEntry)
{
    // 0x78: worn items up to the zero serial; a hued item carries its hue; an item cut short is left out.
    const Pkt mobile = Pkt(PKT_MobileIncoming).u32(0x202).u16(400).u16(101).u16(102).u8(0xFE).u8(2).u16(0x21).u8(0x40).u8(3);
    // Mobile header: serial 0x202, graphic, x, y, z 0xFE (-2), direction, hue, flags 0x40 and
    // notoriety 3. Worn items are serial, graphic and layer, with a hue following when the graphic
    // has bit 0x8000, which is cleared in the result. The zero serial ends the list, so the third
    // item is never read.
    const auto incoming = Decode(DecodeMobileIncoming, Pkt(mobile)
                                                            .u32(0x40000010).u16(0x1517).u8(5)
                                                            .u32(0x40000011).u16(0x8000 | 0x1518).u8(30).u16(0x21)
                                                            .u32(0)
                                                            .u32(0x40000012).u16(0x1519).u8(6));
    ASSERT_TRUE(incoming.has_value());
    EXPECT_EQ(incoming->mobile.serial, 0x202u);
    EXPECT_EQ(incoming->mobile.z, -2);
    EXPECT_EQ(incoming->mobile.statusFlags, 0x40);
    EXPECT_EQ(incoming->mobile.notoriety, 3);
    ASSERT_EQ(incoming->worn.size(), 2u);
    EXPECT_EQ(incoming->worn[1].graphic, 0x1518);
    EXPECT_EQ(incoming->worn[1].layer, 30);
    EXPECT_EQ(incoming->worn[1].hue, 0x21);
    // One item is cut before its layer and another before its hue. Both keep only the first whole
    // item while the mobile still decodes.
    for (const Bytes& cut : {Pkt(mobile).u32(0x40000010).u16(0x1517).u8(5).u32(0x40000011).u16(0x1518).done(),
                             Pkt(mobile).u32(0x40000010).u16(0x1517).u8(5).u32(0x40000011).u16(0x8000 | 0x1518).u8(7).done()}) {
        const auto p = Decode(DecodeMobileIncoming, cut);
        ASSERT_TRUE(p.has_value()) << "a cut item does not drop the mobile";
        ASSERT_EQ(p->worn.size(), 1u);
        EXPECT_EQ(p->worn[0].serial, 0x40000010u);
    }
    // A header cut after the graphic fails the whole packet.
    EXPECT_FALSE(Decode(DecodeMobileIncoming, Pkt(PKT_MobileIncoming).u32(0x202).u16(400)).has_value());

    // 0x89: layers up to layer 0, at most 40.
    Pkt corpse(PKT_CorpseEquipment);
    corpse.u32(0x40000020);
    // 45 layer-and-serial pairs are sent without a terminator, and 40 are kept.
    for (int i = 1; i <= 45; ++i)
        corpse.u8(i).u32(0x40000100u + static_cast<uint32_t>(i));
    const auto many = Decode(DecodeCorpseEquipment, corpse);
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->layers.size(), 40u);
    // Layer 0 ends the list, so the layer 6 entry after it is ignored.
    const auto ended = Decode(DecodeCorpseEquipment, Pkt(PKT_CorpseEquipment).u32(0x40000020).u8(5).u32(0x40000022).u8(0).u32(0).u8(6).u32(7));
    ASSERT_TRUE(ended.has_value());
    ASSERT_EQ(ended->layers.size(), 1u);
    EXPECT_EQ(ended->layers[0].layer, 5);
    EXPECT_EQ(ended->layers[0].item, 0x40000022u);

    // 0x3C: the count is cut to the whole items present.
    Pkt contents(PKT_ContainerContents);
    // The count claims 3 items but only 2 whole items follow, plus one stray byte, so the list
    // holds 2. Each item is serial, graphic, a byte, amount, x, y, container and hue.
    contents.u16(3);
    for (uint32_t i = 1; i <= 2; ++i)
        contents.u32(0x40000030 + i).u16(0x0EC4).u8(0).u16(1).u16(40).u16(50).u32(0x40000030).u16(0x21);
    contents.u8(9);
    const auto items = Decode(DecodeContainerContents, contents);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->items.size(), 2u);
    EXPECT_EQ(items->items[1].serial, 0x40000032u);
    EXPECT_EQ(items->items[1].container, 0x40000030u);
    EXPECT_EQ(items->items[1].hue, 0x21);
}

TEST(WorldPacketDecoding, HelpTextEndsAtItsZeroUnit)
{
    // The text ends at its zero unit, so the 'x' after it is ignored. Text with no zero unit runs
    // to the packet's end: "hi".
    const auto terminated = Decode(DecodeHelpText, Pkt(0xB7).u32(0x40000010).utf16z(u"A lamp").u16('x'));
    ASSERT_TRUE(terminated);
    EXPECT_EQ(terminated->serial, 0x40000010u);
    EXPECT_EQ(terminated->text, u"A lamp");
    const auto open = Decode(DecodeHelpText, Pkt(0xB7).u32(0x40000010).u16('h').u16('i'));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text, u"hi");
}

} // namespace
