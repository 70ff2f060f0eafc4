/** @file The login packets decoded: the shard and character lists, their bounds, the relay, notices and web pages. */
#include "client/net/packets_login.h"
#include "client/net/packet_table.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::Pkt;
using testsupport::NumberedShardList;

// Each case gives the count field written, the shards actually present, and how many are read.
// Every name is longer than 15 characters.
TEST(LoginPackets, ShardListCountsAndNamesAreBounded)
{
    struct Case {
        uint16_t count;
        size_t present;
        size_t read;
    } cases[] = {
        {300, 44, 44},    // only the count's low byte is used
        {0x85, 140, 127}, // a low byte above 127 is clamped
        {5, 2, 2},        // never past the packet
        {0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A name is cut to its first 15 characters, so "A name far longer than fifteen" reads as
        // "A name far long".
        auto list = Decode(DecodeServerList, NumberedShardList(c.count, c.present, "A name far longer than fifteen"));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->key, 0x22);
        ASSERT_EQ(list->shards.size(), c.read);
        if (c.read > 0) {
            EXPECT_EQ(list->shards[0].name, "A name far long");
        }
    }

    // The layout is key 1, count 1, then a shard: a 16-bit index, a 32-byte name, a value byte, a
    // signed time-zone byte and a 32-bit extra. The index 0x85 is kept whole, because only the
    // count is clamped. The byte 0xF8 reads as -8.
    auto one = Decode(DecodeServerList, Pkt(PKT_ServerList).u8(1).u16(1).u16(0x0085).field("Odd", 32).u8(7).u8(0xF8)
                                            .u32(0x7F000001));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->shards.size(), 1u);
    EXPECT_EQ(one->shards[0].index, 0x85);
    EXPECT_EQ(one->shards[0].value, 7);
    EXPECT_EQ(one->shards[0].timeZone, -8);
    EXPECT_EQ(one->shards[0].extra, 0x7F000001u);

    // The key is present, but only one byte of the two-byte count follows.
    EXPECT_FALSE(Decode(DecodeServerList, Pkt(PKT_ServerList).u8(1).u8(0))) << "no whole count: short";
}

TEST(LoginPackets, CharacterListsAndCities)
{
    // The character list is a count byte, then five 60-byte slots (a 30-byte name and a 30-byte
    // password), then cities. Each city is an index byte and two 31-byte fields.
    Pkt list(PKT_CharacterList);
    list.u8(1).field(std::string(30, 'N'), 30).field("pw", 30);
    for (int i = 0; i < 4; ++i)
        list.zeros(60);
    // Three cities announced, two whole ones present.
    list.u8(3).u8(7).field("Brindle", 31).field("The Green", 31).u8(9).field("Farwater", 31).field("The Docks", 31)
        .u8(1).field("Cut", 20);
    auto decoded = Decode(DecodeCharacterList, list);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->count, 1);
    EXPECT_EQ(decoded->slots[0].name, std::string(29, 'N')) << "cut to 29 characters";
    EXPECT_EQ(decoded->slots[0].password, "pw");
    EXPECT_TRUE(decoded->slots[1].name.empty());
    ASSERT_EQ(decoded->cities.size(), 2u);
    // A city's text joins its name and area with ": ".
    EXPECT_EQ(decoded->cities[0].text, "Brindle: The Green");
    EXPECT_EQ(decoded->cities[1].index, 9);
    EXPECT_EQ(decoded->cities[1].area, "The Docks");

    // Count plus 300 bytes is exactly the five slots with no city count. 299 bytes is one short of
    // the slots, so the list is refused.
    auto noCities = Decode(DecodeCharacterList, Pkt(PKT_CharacterList).u8(0).zeros(300));
    ASSERT_TRUE(noCities) << "the city count may be missing";
    EXPECT_TRUE(noCities->cities.empty());
    EXPECT_FALSE(Decode(DecodeCharacterList, Pkt(PKT_CharacterList).u8(0).zeros(299))) << "five slots or nothing";

    // The update has the same five-slot block after its count byte, so 200 bytes is refused.
    EXPECT_TRUE(Decode(DecodeCharacterListUpdate, Pkt(PKT_CharacterListUpdate).u8(2).zeros(300)));
    EXPECT_FALSE(Decode(DecodeCharacterListUpdate, Pkt(PKT_CharacterListUpdate).u8(2).zeros(200)));
}

TEST(LoginPackets, TheCombinedListCarriesTimeZonesInItsNames)
{
    // The key is the second byte. After the slots come a shard count and shards, each an index
    // byte and a 16-byte name, then a city count and cities shaped as in the character list.
    Pkt combined(PKT_CharacterAndServerList);
    combined.u8(0).u8(0x33).zeros(300).u8(2);
    combined.u8(4).field("Lowlands 1", 16).u8(6).field("Far Isles -8", 16);
    combined.u8(3);
    combined.u8(0).field("Brindle", 31).field("Green", 31).u8(1).field("Brindle", 31).field("Mill", 31);
    combined.u8(2).field("Farwater", 31).field("Docks", 31);
    auto decoded = Decode(DecodeCharacterAndServerList, combined);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->key, 0x33);
    ASSERT_EQ(decoded->shards.size(), 2u);
    // A trailing blank-separated number is taken off the name as the time zone. "Lowlands 1" gives
    // zone 1, and "Far Isles -8" gives -8.
    EXPECT_EQ(decoded->shards[0].name, "Lowlands");
    EXPECT_EQ(decoded->shards[0].timeZone, 1);
    EXPECT_EQ(decoded->shards[1].name, "Far Isles");
    EXPECT_EQ(decoded->shards[1].timeZone, -8);
    EXPECT_EQ(decoded->shards[1].index, 6);
    // In this list the shard's value reads the same as its index.
    EXPECT_EQ(decoded->shards[1].value, 6);
    ASSERT_EQ(decoded->cities.size(), 3u);
    EXPECT_EQ(decoded->cities[1].area, "Mill") << "in the packet's order";

    // Names not ending in a digit keep their blanks; a name is cut to 15 characters.
    auto plain = Decode(DecodeCharacterAndServerList,
                        Pkt(PKT_CharacterAndServerList).u8(0).u8(0).zeros(300).u8(2).u8(1).field("Far Isles", 16)
                            .u8(2).field("A sixteen name 1", 16));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->shards[0].name, "Far Isles");
    // "A sixteen name 1" is cut to its first 15 characters, leaving "A sixteen name ". That no
    // longer ends in a digit, so the time zone stays 0 and the blank is kept.
    EXPECT_EQ(plain->shards[1].name, "A sixteen name ");
    EXPECT_EQ(plain->shards[1].timeZone, 0);

    // The packet ends right after the slots, so there are no shards and no cities.
    auto bare = Decode(DecodeCharacterAndServerList, Pkt(PKT_CharacterAndServerList).u8(0).u8(0).zeros(300));
    ASSERT_TRUE(bare) << "the shard and city counts may be missing";
    EXPECT_TRUE(bare->shards.empty());
    // A count past the packet reads only the whole shards there are.
    auto cut = Decode(DecodeCharacterAndServerList,
                      Pkt(PKT_CharacterAndServerList).u8(0).u8(0).zeros(300).u8(9).u8(1).field("One", 16).u8(2));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->shards.size(), 1u);
}

TEST(LoginPackets, ReasonsTheRelayNoticesAndWebPages)
{
    // Each of these packets carries a single reason byte after its id.
    EXPECT_EQ(Decode(DecodeLoginRejected, Bytes{PKT_LoginRejected, 3})->reason, 3);
    EXPECT_EQ(Decode(DecodeCharacterError, Bytes{PKT_CharacterError, 4})->reason, 4);
    EXPECT_EQ(Decode(DecodePopupMessage, Bytes{PKT_PopupMessage, 7})->reason, 7);
    EXPECT_EQ(std::string(CharacterErrorText(77)), "Couldn't carry out your request.");

    // The relay carries a 32-bit address, a 16-bit port and a 32-bit key, kept as read.
    auto relay = Decode(DecodeRelay, Pkt(PKT_RelayToGameServer).u32(0x0A000009).u16(2594).u32(0xCAFEF00D));
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->address, 0x0A000009u);
    EXPECT_EQ(relay->port, 2594);
    EXPECT_EQ(relay->key, 0xCAFEF00Du);

    // A tip is a kind byte, a 32-bit number, a 16-bit length, then text. The text ends at the
    // first of these: the length, a NUL, or the packet's end.
    auto tip = [](uint8_t kind, uint32_t number, uint16_t length, const std::string& text) {
        return Decode(DecodeTipNotice, Pkt(PKT_TipNotice).u8(kind).u32(number).u16(length).raw(text));
    };
    // A length of 4 keeps "news" and ignores the rest.
    auto notice = tip(1, 42, 4, "news and more");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->kind, 1);
    EXPECT_EQ(notice->number, 42u);
    EXPECT_EQ(notice->text, "news");
    EXPECT_EQ(tip(0, 7, 500, "First line\rSecond line")->text, "First line\rSecond line")
        << "a length past the packet is cut";
    // The NUL inside the stated length ends the text early.
    EXPECT_EQ(tip(0, 7, 20, std::string("up to", 5) + '\0' + "hidden")->text, "up to");
    // Without the 16-bit length the tip is refused.
    EXPECT_FALSE(Decode(DecodeTipNotice, Pkt(PKT_TipNotice).u8(0).u32(1)));

    // The address is null-terminated text. The next case shows that an unterminated one runs to
    // the packet's end.
    EXPECT_EQ(Decode(DecodeOpenWebPage, Pkt(PKT_OpenWebPage).text0("https://www.example.net/news"))->address,
              "https://www.example.net/news");
    EXPECT_EQ(Decode(DecodeOpenWebPage, Pkt(PKT_OpenWebPage).raw("http://unterminated"))->address,
              "http://unterminated");
}

} // namespace
