/** @file Decoding secure trade, buy and sell lists, purchase results and the skill list: the fields, truncation and refusals. */
#include "client/net/packets_trade.h"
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

// Builds a 0x74 list as a container serial, a one-byte entry count, and then each entry as a
// price, a one-byte length and the raw text. Each length is the full string size, so an entry's
// text includes whatever last byte the caller puts at its end.
Bytes buyList(std::initializer_list<std::pair<uint32_t, std::string>> entries)
{
    Pkt p(0x74);
    p.u32(0x40000300).u8(static_cast<uint32_t>(entries.size()));
    for (const auto& [price, text] : entries)
        p.u32(price).u8(static_cast<uint32_t>(text.size())).raw(text);
    return p;
}

// The secure trade layout is an action byte, a serial, two u32 values and a byte saying whether a
// name follows. The name is kept to 29 characters. A name flagged but not zero-terminated is
// refused with its own reason.
TEST(TradePacketDecoding, SecureTrade)
{
    // The trade name is a zero-terminated text that follows the flag byte set to 1.
    const auto open = Decode(DecodeSecureTrade, Pkt(0x6F).u8(0).u32(0x10).u32(0x40000300).u32(0x40000301).u8(1).text0("Trader"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->action, 0);
    EXPECT_EQ(open->serial, 0x10u);
    EXPECT_EQ(open->first, 0x40000300u);
    EXPECT_EQ(open->second, 0x40000301u);
    EXPECT_EQ(open->name, "Trader");
    // With the flag byte at 0 no text follows, and the decoded name stays empty rather than
    // failing.
    const auto nameless = Decode(DecodeSecureTrade, Pkt(0x6F).u8(0).u32(0x10).u32(1).u32(2).u8(0));
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->name, "");
    // Action 2 decodes the same fixed fields, so first and second come back as sent: 1 and 0.
    const auto update = Decode(DecodeSecureTrade, Pkt(0x6F).u8(2).u32(0x40000300).u32(1).u32(0).u8(0));
    ASSERT_TRUE(update);
    EXPECT_EQ(update->action, 2);
    EXPECT_EQ(update->first, 1u);
    EXPECT_EQ(update->second, 0u);
    // 40 characters are sent and 29 are kept. The decoder reads up to the terminator and keeps
    // only the front of the text.
    const auto longName = Decode(DecodeSecureTrade, Pkt(0x6F).u8(0).u32(0x10).u32(1).u32(2).u8(1).text0(std::string(40, 'n')));
    ASSERT_TRUE(longName);
    EXPECT_EQ(longName->name, std::string(29, 'n'));
    // The flag asks for a name, but "T" ends the packet with no zero byte, so the packet is
    // refused.
    EXPECT_EQ(RefusalOf(DecodeSecureTrade, Pkt(0x6F).u8(0).u32(0x10).u32(1).u32(2).u8(1).raw("T")), "unterminated name");
}

TEST(TradePacketDecoding, BuyListTextsLoseTheirLastByte)
{
    // Each text drops its last byte whatever that byte is: "ab\x01" becomes "ab", "c?" becomes
    // "c", and an empty text stays empty.
    const auto list = Decode(DecodeBuyList, buyList({{5, "ab\x01"}, {6, ""}, {7, "c?"}}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->container, 0x40000300u);
    EXPECT_EQ(list->entries, (std::vector<std::pair<uint32_t, std::string>>{{5, "ab"}, {6, ""}, {7, "c"}}));
    // The count claims 2 entries but only one is present, so the whole list is refused rather than
    // cut down.
    EXPECT_EQ(RefusalOf(DecodeBuyList, Pkt(0x74).u32(0x40000300).u8(2).u32(8).u8(2).raw("z ")), "entries past the packet");
}

TEST(TradePacketDecoding, SellListsAndBuyResults)
{
    // Sell list layout: vendor, u16 count, then per record a serial, graphic, hue, amount, price,
    // u16 name length and the raw name. The second record has a name length of 0, which gives "".
    const auto sell = Decode(DecodeSellList, Pkt(0x9E).u32(0x10).u16(2).u32(0x40000500).u16(100).u16(0).u16(3).u16(10).u16(4)
                                                 .raw("name").u32(0x40000501).u16(200).u16(7).u16(1).u16(2).u16(0));
    ASSERT_TRUE(sell);
    EXPECT_EQ(sell->vendor, 0x10u);
    ASSERT_EQ(sell->records.size(), 2u);
    EXPECT_EQ(sell->records[0].serial, 0x40000500u);
    EXPECT_EQ(sell->records[0].graphic, 100) << "the art remap is the apply half's";
    EXPECT_EQ(sell->records[0].hue, 0);
    EXPECT_EQ(sell->records[0].amount, 3);
    EXPECT_EQ(sell->records[0].price, 10);
    EXPECT_EQ(sell->records[0].name, "name");
    EXPECT_EQ(sell->records[1].hue, 7);
    EXPECT_EQ(sell->records[1].name, "");
    // A count of zero is refused quietly, with no log line.
    EXPECT_EQ(RefusalOf(DecodeSellList, Pkt(0x9E).u32(0x10).u16(0)), "quiet");
    // A zero vendor serial is also refused quietly, even though the record that follows is whole.
    EXPECT_EQ(RefusalOf(DecodeSellList, Pkt(0x9E).u32(0).u16(1).u32(1).u16(1).u16(1).u16(1).u16(1).u16(0)), "quiet");
    // The count claims 2 records but only one is whole, so the list is refused with a reason.
    EXPECT_EQ(RefusalOf(DecodeSellList, Pkt(0x9E).u32(0x10).u16(2).u32(1).u16(1).u16(1).u16(1).u16(1).u16(0)),
              "entries past the packet");

    // A buy result is just the vendor serial and a one-byte flag.
    const auto result = Decode(DecodeBuyResult, Pkt(0x3B).u32(0x10).u8(1));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->vendor, 0x10u);
    EXPECT_EQ(result->flag, 1);
}

TEST(TradePacketDecoding, Skills)
{
    // Form 0xFE lists names: a u16 count, then per name a used byte, a length byte and the name in
    // a slot of that length. The 100-character name comes back as 79.
    Pkt names(0x3A);
    names.u8(0xFE).u16(2).u8(1).u8(8).field("Alchemy", 8).u8(0).u8(100).field(std::string(100, 'n'), 100);
    const auto named = Decode(DecodeSkills, names);
    ASSERT_TRUE(named);
    ASSERT_EQ(named->names.size(), 2u);
    EXPECT_EQ(named->names[0].used, 1);
    EXPECT_EQ(named->names[0].name, "Alchemy");
    EXPECT_EQ(named->names[1].name, std::string(79, 'n'));

    Pkt many(0x3A);
    // kSkillRows + 2 names are sent, each with used 0, length 1 and "s". All of them are read, but
    // only kSkillRows are kept.
    many.u8(0xFE).u16(kSkillRows + 2);
    for (size_t i = 0; i < kSkillRows + 2; ++i)
        many.u8(0).u8(1).raw("s");
    const auto capped = Decode(DecodeSkills, many);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->names.size(), kSkillRows) << "names past the table are read and dropped";
    // The count claims 3 names but only one is present.
    EXPECT_EQ(RefusalOf(DecodeSkills, Pkt(0x3A).u8(0xFE).u16(3).u8(1).u8(2).raw("ab")), "names past the packet");

    // Form 0xFF carries one change: a u16 index, then value, base and a lock byte. An index equal
    // to kSkillRows falls outside the table and is refused.
    const auto change = Decode(DecodeSkills, Pkt(0x3A).u8(0xFF).u16(4).u16(500).u16(450).u8(1));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->index, 4);
    EXPECT_EQ(change->change.value, 500);
    EXPECT_EQ(change->change.base, 450);
    EXPECT_EQ(change->change.lock, 1);
    EXPECT_EQ(RefusalOf(DecodeSkills, Pkt(0x3A).u8(0xFF).u16(kSkillRows).u16(1).u16(1).u8(1)),
              "skill index outside the table");

    // At most 50 rows, up to a number 0 or the last whole row.
    Pkt full(0x3A);
    // Form 0 is a list of rows, each a number, value, base and lock, where row n has value n*10.
    // 51 rows are sent and 50 are kept, so row 49 is number 50 with value 500.
    full.u8(0);
    for (uint32_t n = 1; n <= 51; ++n)
        full.u16(n).u16(n * 10).u16(n).u8(0);
    const auto list = Decode(DecodeSkills, full);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows.size(), 50u);
    EXPECT_EQ(list->rows[49].number, 50);
    EXPECT_EQ(list->rows[49].value, 500);
    // Form 1 reads the same rows. The zero number after row 5 ends the list, so row 6 is never
    // read.
    const auto other = Decode(DecodeSkills, Pkt(0x3A).u8(1).u16(5).u16(999).u16(998).u8(2).u16(0).u16(6).u16(1).u16(1).u8(0));
    ASSERT_TRUE(other);
    ASSERT_EQ(other->rows.size(), 1u);
    EXPECT_EQ(other->rows[0].number, 5);
    EXPECT_EQ(other->rows[0].base, 998);
    EXPECT_EQ(other->rows[0].lock, 2);
    // The second row stops after its number and value, so only the first, whole row is kept and
    // the packet still decodes.
    const auto partial = Decode(DecodeSkills, Pkt(0x3A).u8(0).u16(5).u16(1).u16(1).u8(0).u16(6).u16(1));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->rows.size(), 1u);
}

TEST(TradePacketDecoding, TruncatedPacketsAreDropped)
{
    // Every one of these whole packets must decode, while every shorter prefix of it must be
    // dropped.
    testsupport::ExpectEveryPrefixDropped(DecodeSecureTrade, Pkt(0x6F).u8(0).u32(0x10).u32(0x40000300).u32(0).u8(1).text0("T"));
    testsupport::ExpectEveryPrefixDropped(DecodeSecureTrade, Pkt(0x6F).u8(2).u32(0x40000300).u32(1).u32(1).u8(0));
    testsupport::ExpectEveryPrefixDropped(DecodeBuyList, buyList({{5, "ab "}}));
    testsupport::ExpectEveryPrefixDropped(DecodeSellList, Pkt(0x9E).u32(0x10).u16(1).u32(1).u16(1).u16(1).u16(1).u16(1).u16(2).raw("nm"));
    testsupport::ExpectEveryPrefixDropped(DecodeBuyResult, Pkt(0x3B).u32(0x10).u8(1));
    testsupport::ExpectEveryPrefixDropped(DecodeSkills, Pkt(0x3A).u8(0xFE).u16(1).u8(1).u8(2).raw("ab"));
    testsupport::ExpectEveryPrefixDropped(DecodeSkills, Pkt(0x3A).u8(0xFF).u16(4).u16(500).u16(450).u8(1));
}

} // namespace
