/** @file The speech decoders: each packet's fields, texts cut or running to the packet's end, short packets dropped; the Unicode speech request's bytes. */
#include "client/net/packets_speech.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::Pkt;

// This writes the header every speech packet here starts with: serial 0x101, graphic 400, the
// type, hue 0x3B2 and font 3. Callers append the packet's own fields after it.
Pkt speaker(uint8_t id, uint8_t type)
{
    Pkt p(id);
    p.u32(0x101).u16(400).u8(type).u16(0x3B2).u16(3);
    return p;
}

TEST(SpeechPackets, EightBitSpeechReadsItsFieldsAndItsTextToTheTerminatorOrTheEnd)
{
    // After the header comes a 30-byte name field, then the text. The raw "after" bytes sit past
    // the terminator and are not read.
    const auto said = Decode(DecodeSpeech, speaker(0x1C, 7).field("Tessa", 30).text0("a bark").raw("after").done());
    ASSERT_TRUE(said);
    EXPECT_EQ(said->serial, 0x101u);
    EXPECT_EQ(said->graphic, 400);
    EXPECT_EQ(said->type, 7);
    EXPECT_EQ(said->hue, 0x3B2);
    EXPECT_EQ(said->font, 3);
    EXPECT_EQ(said->name, "Tessa");
    EXPECT_EQ(said->text, "a bark") << "the text ends at its terminator";

    const auto unended = Decode(DecodeSpeech, speaker(0x1C, 0).field("Tessa", 30).raw("no end").done());
    ASSERT_TRUE(unended);
    EXPECT_EQ(unended->text, "no end") << "without a terminator the text runs to the packet's end";

    // A 29-byte name field is one short of the 30 needed.
    EXPECT_FALSE(Decode(DecodeSpeech, speaker(0x1C, 0).field("Tessa", 29).done())) << "a name cut short";
}

TEST(SpeechPackets, UnicodeSpeechKeepsItsLanguageAndAtMost2047Units)
{
    // The Unicode packet puts a 4-byte language after the header, kept as given, then the name
    // field and UTF-16 text.
    const auto said =
        Decode(DecodeUnicodeSpeech, speaker(0xAE, 6).raw("enuX").field("Tessa", 30).utf16z(u"h\u00e9llo").done());
    ASSERT_TRUE(said);
    EXPECT_EQ(said->type, 6);
    EXPECT_STREQ(said->language, "enuX");
    EXPECT_EQ(said->name, "Tessa");
    EXPECT_EQ(said->text, u"h\u00e9llo");

    const auto longer =
        Decode(DecodeUnicodeSpeech, speaker(0xAE, 0).raw("enu").u8(0).field("Tessa", 30).utf16z(std::u16string(3000, u'a')).done());
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->text.size(), 2047u);

    // An odd byte at the end is not a unit.
    const auto odd = Decode(DecodeUnicodeSpeech, speaker(0xAE, 0).raw("enu").u8(0).field("T", 30).u16('a').u8(1).done());
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->text, u"a");

    // The language alone, with no name field, is refused.
    EXPECT_FALSE(Decode(DecodeUnicodeSpeech, speaker(0xAE, 0).raw("enu").done()));
}

TEST(SpeechPackets, NumberedMessagesReadTheNumberFlagsAffixAndArguments)
{
    // A numbered message puts the 32-bit number after the header, then the name, then UTF-16
    // arguments. Tabs within the arguments are kept.
    const auto plain = Decode(DecodeLocalizedMessage,
                              speaker(0xC1, 0).u32(1042971).field("Tessa", 30).utf16z(u"one\tthree").done());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->number, 1042971u);
    EXPECT_EQ(plain->name, "Tessa");
    EXPECT_EQ(plain->arguments, u"one\tthree");
    const auto longArguments = Decode(
        DecodeLocalizedMessage, speaker(0xC1, 0).u32(7).field("T", 30).utf16z(std::u16string(1500, u'x')).done());
    ASSERT_TRUE(longArguments);
    EXPECT_EQ(longArguments->arguments.size(), 1024u);
    // The number without its name field is refused.
    EXPECT_FALSE(Decode(DecodeLocalizedMessage, speaker(0xC1, 0).u32(7).done()));

    // The affix layout is the number, a flags byte, the 30-byte name, a 1024-byte affix field,
    // then UTF-16 arguments.
    const auto affixed = Decode(DecodeLocalizedMessageAffix, speaker(0xCC, 0)
                                                                  .u32(500)
                                                                  .u8(3)
                                                                  .field("Tessa", 30)
                                                                  .field("[guild]", 1024)
                                                                  .utf16z(u"arg")
                                                                  .done());
    ASSERT_TRUE(affixed);
    EXPECT_EQ(affixed->serial, 0x101u) << "the serial is kept as sent";
    EXPECT_EQ(affixed->number, 500u);
    EXPECT_EQ(affixed->flags, 3);
    EXPECT_EQ(affixed->affix, "[guild]");
    EXPECT_EQ(affixed->arguments, u"arg");
    // The affix field holds 1000 of its 1024 bytes.
    EXPECT_FALSE(Decode(DecodeLocalizedMessageAffix,
                        speaker(0xCC, 0).u32(500).u8(0).field("Tessa", 30).field("cut", 1000).done()))
        << "an affix field cut short";
}

} // namespace
