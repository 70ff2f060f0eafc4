/** @file Decoding the chat packets and building the chat command: the fields, cut strings and missing terminators. */
#include "client/net/packets_chat.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Decode;
using testsupport::Pkt;

// Layout read here: a 16-bit type, a four-byte language (three letters and a zero), then two
// zero-terminated UTF-16 strings.
TEST(ChatPacketDecoding, MessageTypeLanguageAndBothStrings)
{
    const auto m = Decode(DecodeChatMessage, Pkt(0xB2).u16(38).raw("ENU").u8(0).utf16z(u"0Bob").utf16z(u"hi"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, 38);
    EXPECT_STREQ(m->language, "ENU");
    EXPECT_EQ(m->first, u"0Bob");
    EXPECT_EQ(m->second, u"hi");
    // A second string (or its terminator) that is not there is empty; the packet still counts.
    const auto lone = Decode(DecodeChatMessage, Pkt(0xB2).u16(1000).raw("ENU").u8(0).utf16z(u"Lobby"));
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->first, u"Lobby");
    EXPECT_EQ(lone->second, u"");
    // The first string runs to the packet's end with no terminator. It is taken as "Ab", not
    // dropped.
    const auto unterminated = Decode(DecodeChatMessage, Pkt(0xB2).u16(1).raw("ENU").u8(0).u16('A').u16('b'));
    ASSERT_TRUE(unterminated);
    EXPECT_EQ(unterminated->first, u"Ab");
}

TEST(ChatPacketDecoding, LongStringsAreCutAndTheNextStringStillFound)
{
    // The name is 1500 units, more than kChatStringUnits. It is kept at that many, yet the decoder
    // still reads on to its terminator, so "after" is found as the second string.
    const std::u16string longName(1500, u'n');
    const auto m = Decode(DecodeChatMessage, Pkt(0xB2).u16(37).raw("ENU").u8(0).utf16z(longName).utf16z(u"after"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->first, std::u16string(kChatStringUnits, u'n'));
    EXPECT_EQ(m->second, u"after");
    // A chat line has the language first, then the 16-bit type, then one text. 2000 units are cut
    // to kChatStringUnits.
    const auto line = Decode(DecodeChatLine, Pkt(0xB3).raw("ENU").u8(0).u16(5).utf16z(std::u16string(2000, u'x')));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->type, 5);
    EXPECT_EQ(line->text.size(), kChatStringUnits);
}

TEST(ChatPacketDecoding, ServerOpenChatIsReadAndKept)
{
    // The reply is a single byte followed by 62 zero bytes. Only that byte is checked.
    const auto reply = Decode(DecodeOpenChatReply, Pkt(0xB5).u8(7).zeros(62));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->first, 7);
}

TEST(ChatPacketBuilding, CommandCarriesLanguageLetterArgumentAndTerminator)
{
    const char language[4] = {'E', 'N', 'U', 0};
    const std::vector<uint8_t> p = BuildChatCommandPacket(language, u'a', u"Hi");
    // The 15 is id 1, length 2, language 4, letter 2, "Hi" 4 and terminator 2. The UTF-16 units go
    // low byte first ('a', 0). The empty argument gives 11.
    const std::vector<uint8_t> expected = {0xB3, 0, 15, 'E', 'N', 'U', 0, 0, 'a', 0, 'H', 0, 'i', 0, 0};
    EXPECT_EQ(p, expected);
    const std::vector<uint8_t> bare = BuildChatCommandPacket(language, u'X', u"");
    EXPECT_EQ(bare, (std::vector<uint8_t>{0xB3, 0, 11, 'E', 'N', 'U', 0, 0, 'X', 0, 0}));
    // A long argument is cut, and the length field still matches the bytes.
    const std::vector<uint8_t> cut = BuildChatCommandPacket(language, u'a', std::u16string(5000, u'z'));
    // 7 bytes are the id, length and language. Every other unit is 2 bytes: the letter,
    // kChatArgumentUnits of argument and the terminator.
    EXPECT_EQ(cut.size(), 7 + 2 * (kChatArgumentUnits + 2));
    EXPECT_EQ(static_cast<size_t>(cut[1] << 8 | cut[2]), cut.size());
}

} // namespace
