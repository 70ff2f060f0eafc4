/** @file Decoding target requests, previews, pickers, hue pickers, prompts, queries, name answers and walk-to: the fields, truncation and refusals. */
#include "client/net/packets_targets.h"
#include "tests/support/decoder_checks.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::hex;
using testsupport::Pkt;
using testsupport::RefusalOf;

// A target request is the type, the 32-bit id and the flag. Then come a 32-bit zero and four
// 16-bit zeros that complete the packet.
Bytes request(uint8_t type, uint32_t id, uint8_t flag)
{
    return Pkt(0x6C).u8(type).u32(id).u8(flag).u32(0).u16(0).u16(0).u16(0).u16(0);
}

// The picker carries serial 0x40, menu id 9, then a question length byte written as 5 to match
// "Pick?", then the entry count. Each entry is a graphic, hue 7, a text length byte and the text.
Bytes picker(std::initializer_list<std::pair<uint16_t, std::string>> entries)
{
    Pkt p(0x7C);
    p.u32(0x40).u16(9).u8(5).raw("Pick?").u8(static_cast<uint32_t>(entries.size()));
    for (const auto& [graphic, text] : entries)
        p.u16(graphic).u16(7).u8(static_cast<uint32_t>(text.size())).raw(text);
    return p.done();
}

TEST(TargetPacketDecoding, RequestsAndPreviews)
{
    const auto target = Decode(DecodeTargetRequest, request(1, 0xAABBCCDD, 3));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->cursorType, 1);
    EXPECT_EQ(target->targetId, 0xAABBCCDDu);
    EXPECT_EQ(target->cursorFlag, 3);

    // The multi id and three signed 16-bit offsets follow 12 unused bytes, so 0xFFFE reads as dy
    // -2.
    const auto multi = Decode(DecodeMultiPlacement, Pkt(0x99).u8(1).u32(0x11).zeros(12).u16(0x20).u16(1).u16(0xFFFE).u16(3));
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->cursorType, 1);
    EXPECT_EQ(multi->targetId, 0x11u);
    EXPECT_EQ(multi->multi, 0x20);
    EXPECT_EQ(multi->dx, 1);
    EXPECT_EQ(multi->dy, -2);
    EXPECT_EQ(multi->dz, 3);

    // After the id come three 16-bit offsets, where 0xFFFF gives dz -1, then a record count of 2
    // and five 16-bit words per record. The record words are kept unsigned, so 0xFFFF stays 65535.
    const auto preview = Decode(DecodeTargetWithPreview, Pkt(0xB4).u8(0).u32(0x12).u16(1).u16(2).u16(0xFFFF).u16(2)
                                                             .u16(0x0EC4).u16(0).u16(1).u16(1).u16(0)
                                                             .u16(0x0080).u16(0).u16(2).u16(2).u16(0xFFFF));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->targetId, 0x12u);
    EXPECT_EQ(preview->dz, -1);
    EXPECT_EQ(preview->count, 2);
    EXPECT_EQ(preview->records, (std::vector<int32_t>{0x0EC4, 0, 1, 1, 0, 0x80, 0, 2, 2, 0xFFFF}));
}

TEST(TargetPacketDecoding, PickersChooseTheirKindByTheFirstEntry)
{
    // The first entry's nonzero graphic makes this an object picker. The zero graphic on the
    // second entry does not change that.
    const auto objects = Decode(DecodePickerMenu, picker({{100, "sword"}, {0, ""}}));
    ASSERT_TRUE(objects);
    EXPECT_TRUE(objects->objects);
    EXPECT_EQ(objects->serial, 0x40u);
    EXPECT_EQ(objects->menuId, 9);
    EXPECT_EQ(objects->question, "Pick?");
    ASSERT_EQ(objects->entries.size(), 2u);
    EXPECT_EQ(objects->entries[0].graphic, 100);
    EXPECT_EQ(objects->entries[0].hue, 7);
    EXPECT_EQ(objects->entries[0].text, "sword");
    EXPECT_EQ(objects->entries[1].text, "");

    // Here the first graphic is 0, so this is a string picker even though a later entry has a
    // graphic.
    const auto strings = Decode(DecodePickerMenu, picker({{0, "one"}, {200, "two"}}));
    ASSERT_TRUE(strings);
    EXPECT_FALSE(strings->objects);
    EXPECT_EQ(strings->entries[1].graphic, 200);
    EXPECT_EQ(strings->entries[1].text, "two");
}

TEST(TargetPacketDecoding, PromptsQueriesNamesHuesAndWalkTo)
{
    // A prompt is a serial, the prompt id and a 32-bit field, then text. The Unicode form has one
    // more 32-bit field before UTF-16 text.
    const auto prompt = Decode(DecodePrompt, Pkt(0x9A).u32(0x50).u32(0x60).u32(0).text0("Say?"));
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(prompt->unicode);
    EXPECT_EQ(prompt->serial, 0x50u);
    EXPECT_EQ(prompt->promptId, 0x60u);
    const auto unicode = Decode(DecodeUnicodePrompt, Pkt(0xC2).u32(0x51).u32(0x61).u32(0).u32(0).u16('h').u16(0));
    ASSERT_TRUE(unicode);
    EXPECT_TRUE(unicode->unicode);
    EXPECT_EQ(unicode->serial, 0x51u);
    EXPECT_EQ(unicode->promptId, 0x61u);

    // A hue picker is the serial, a 16-bit value and the graphic.
    const auto hue = Decode(DecodeHuePicker, Pkt(0x95).u32(0x40000100).u16(3).u16(0x0EC4));
    ASSERT_TRUE(hue);
    EXPECT_EQ(hue->serial, 0x40000100u);
    EXPECT_EQ(hue->value, 3);
    EXPECT_EQ(hue->graphic, 0x0EC4);

    const auto query =
        Decode(DecodeStringQuery, Pkt(0xAB).u32(0x70).u16(4).u16(6).raw("Name?").u8(0).u8(1).u8(1).u32(30).u16(5).text0("desc"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->serial, 0x70u);
    EXPECT_EQ(query->queryId, 4);
    EXPECT_EQ(query->question, "Name?");
    EXPECT_EQ(query->buttons, 1);
    EXPECT_EQ(query->entryKind, 1);
    EXPECT_EQ(query->editLimit, 30u);
    EXPECT_EQ(query->description, "desc");

    const auto name = Decode(DecodeMobileName, Pkt(0x98).u32(0x10).text0("Orc"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->serial, 0x10u);
    EXPECT_EQ(name->name, "Orc");

    const auto walk = Decode(DecodeWalkToLocation, Pkt(0x38).u16(1).u16(2).u16(0xFFFD));
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->x, 1);
    EXPECT_EQ(walk->y, 2);
    // Unlike the signed offsets of placement, z is kept as the unsigned 0xFFFD.
    EXPECT_EQ(walk->z, 0xFFFD);
}

TEST(TargetPacketDecoding, TruncatedPacketsAreDropped)
{
    // Each sample here is a complete packet of its kind.
    testsupport::ExpectEveryPrefixDropped(DecodeTargetRequest, request(1, 5, 1));
    testsupport::ExpectEveryPrefixDropped(DecodeMultiPlacement, Pkt(0x99).u8(0).u32(0x11).zeros(12).u16(0).u16(1).u16(2).u16(3));
    testsupport::ExpectEveryPrefixDropped(DecodeTargetWithPreview,
                             Pkt(0xB4).u8(0).u32(0x12).u16(0).u16(0).u16(0).u16(1).u16(1).u16(0).u16(1).u16(1).u16(0));
    testsupport::ExpectEveryPrefixDropped(DecodePickerMenu, Pkt(0x7C).u32(0x40).u16(9).u8(1).raw("Q").u8(1).u16(5).u16(0).u8(1).raw("a"));
    testsupport::ExpectEveryPrefixDropped(DecodeHuePicker, Pkt(0x95).u32(1).u16(1).u16(1));
    testsupport::ExpectEveryPrefixDropped(DecodePrompt, Pkt(0x9A).u32(1).u32(2).u32(0));
    testsupport::ExpectEveryPrefixDropped(DecodeUnicodePrompt, Pkt(0xC2).u32(1).u32(2).u32(0).u32(0));
    testsupport::ExpectEveryPrefixDropped(DecodeStringQuery, Pkt(0xAB).u32(0x70).u16(4).u16(1).raw("Q").u8(0).u8(1).u32(30).u16(0));
    testsupport::ExpectEveryPrefixDropped(DecodeMobileName, Pkt(0x98).u32(0x10).text0("Orc"));
    testsupport::ExpectEveryPrefixDropped(DecodeWalkToLocation, Pkt(0x38).u16(1).u16(2).u16(3));
}

TEST(TargetPacketDecoding, CountsAndLengthsPastThePacketAreRefused)
{
    // A count of 3 with two five-word records is refused by count, as is a picker announcing two
    // entries with only one present.
    EXPECT_EQ(RefusalOf(DecodeTargetWithPreview,
                        Pkt(0xB4).u8(0).u32(0x12).u16(0).u16(0).u16(0).u16(3).u16(1).u16(0).u16(1).u16(1).u16(0)),
              "record count past the packet");
    EXPECT_EQ(RefusalOf(DecodePickerMenu, Pkt(0x7C).u32(0x40).u16(9).u8(1).raw("Q").u8(2).u16(5).u16(0).u8(1).raw("a")),
              "entries past the packet");
    // A question length of 200 with one byte behind it gives only "short".
    EXPECT_EQ(RefusalOf(DecodeStringQuery, Pkt(0xAB).u32(0x70).u16(4).u16(200).raw("Q").u8(0)), "short");
    // A name without its NUL is refused.
    EXPECT_EQ(RefusalOf(DecodeMobileName, Pkt(0x98).u32(0x10).raw("Orc")), "short or unterminated");
}

TEST(TargetPacketDecoding, AMenuWithoutEntriesIsAStringPickerWithNone)
{
    // With no first entry to decide by, the menu falls back to a string picker.
    const auto empty = Decode(DecodePickerMenu, picker({}));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->objects);
    EXPECT_TRUE(empty->entries.empty());
}

TEST(TargetPacketDecoding, AQueryDescriptionIsBoundedByItsLengthAndThePacket)
{
    // The description ends at the first of these: a NUL, its stated length, or the packet's end.
    // For example, length 2 over "desc" keeps "de".
    const struct {
        const char* what;
        uint16_t length;
        std::string bytes;
        std::string description;
    } cases[] = {
        {"terminated", 5, std::string("desc\0", 5), "desc"},
        {"no terminator", 4, "desc", "desc"},
        {"length past the packet", 300, "de", "de"},
        {"length shorter than the text", 2, "desc", "de"},
        {"no description", 0, "", ""},
    };
    for (const auto& c : cases) {
        const auto query =
            Decode(DecodeStringQuery, Pkt(0xAB).u32(0x70).u16(4).u16(2).raw("Q").u8(0).u8(0).u8(1).u32(30).u16(c.length).raw(c.bytes));
        ASSERT_TRUE(query) << c.what;
        EXPECT_EQ(query->description, c.description) << c.what;
        EXPECT_EQ(query->question, "Q") << c.what;
        EXPECT_EQ(query->editLimit, 30u) << c.what;
    }
}

} // namespace
