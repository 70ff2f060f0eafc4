/** @file Reading the extended command packet (0xBF) sub-command by sub-command, its refusals, and the client's 0xBF answers byte for byte. */
#include "client/core/app.h"
#include "client/net/packets_extended.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::hex;
using testsupport::Pkt;

// Every extended packet built here starts with this header: the 0xBF id, then the sub-command as
// two bytes. A packet carrying only one byte after the id is refused as short.
Pkt ext(uint16_t sub)
{
    return Pkt(0xBF).u16(sub);
}

// The support helper runs the decoder and gives no value when the packet is refused, cut or
// dropped quietly. The tests use it wherever only success or failure matters.
std::optional<ExtendedCommandPacket> decode(const Bytes& packet)
{
    return Decode<ExtendedCommandPacket>(DecodeExtendedCommand, packet);
}

/** Why the decoder refused the packet ("" when it decoded, "quiet" when dropped without a reason). */
std::string refusal(const Bytes& packet)
{
    // The decoder reads from a writable buffer, so the packet is copied into one owned here. It
    // lives until the function returns, outlasting every use of in.
    auto copy = std::make_unique<uint8_t[]>(packet.size());
    std::copy(packet.begin(), packet.end(), copy.get());
    PacketIn in = OpenPacket(copy.get(), packet.size());
    ExtendedCommandPacket out;
    // A true return counts only if the payload reader also saw no failed read. A decoder that
    // returns true after reading past the end still falls through to a reason.
    const bool decoded = DecodeExtendedCommand(in, out);
    if (decoded && in.payload.ok())
        return "";
    // A quiet drop is checked before any refusal text, so it reports "quiet" whatever refusal
    // holds.
    if (in.quiet)
        return "quiet";
    // No recorded reason means a read ran past the end, which is reported as "short", as the
    // "short" cases in RefusalsAndDrops expect.
    return in.refusal != nullptr ? in.refusal : "short";
}

// This builds party packets (sub-command 6): the operation byte, a count byte, then each serial as
// 32 bits. The count comes from the list, so it always matches the serials written. For example,
// members(1, {0x20, 0x21}) writes operation 1, count 2 and eight bytes of serials.
Bytes members(uint8_t operation, std::initializer_list<uint32_t> serials)
{
    Pkt p = ext(6).u8(operation).u8(static_cast<uint32_t>(serials.size()));
    for (uint32_t s : serials)
        p.u32(s);
    return p;
}

TEST(ExtendedCommandDecoding, WalkKeysMailGumpCloseAndMap)
{
    // Sub-command 1 carries five 32-bit walk keys, kept in packet order.
    auto keys = decode(ext(1).u32(11).u32(12).u32(13).u32(14).u32(15));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->sub, kExtendedWalkKeys);
    EXPECT_EQ(keys->walkKeys, (std::array<uint32_t, 5>{11, 12, 13, 14, 15}));

    // Sub-command 2 carries a single key, which lands in the first slot of walkKeys.
    auto key = decode(ext(2).u32(99));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->walkKeys[0], 99u);

    // A field that fills its 32 bytes has no terminator and keeps them all.
    auto mail = decode(ext(3).field("a@b", 32).field("Bob", 32).field(std::string(32, 's'), 32).field("body", 32));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->mail, (std::array<std::string, 4>{"a@b", "Bob", std::string(32, 's'), "body"}));

    // Sub-command 4 carries the gump id, then the button.
    auto close = decode(ext(4).u32(0x4444).u32(7));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->gumpId, 0x4444u);
    EXPECT_EQ(close->button, 7u);

    // Sub-command 8 carries a single map byte.
    auto map = decode(ext(8).u8(2));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->map, 2);
}

TEST(ExtendedCommandDecoding, PartyOperations)
{
    // Every listed member is read, past the ten the party holds.
    auto list = decode(members(1, {1, 0x20, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->party.operation, kPartyMemberList);
    EXPECT_EQ(list->party.members, (std::vector<uint32_t>{1, 0x20, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // For operation 2 the count covers only the remaining members, not the serial that left. So
    // count 2 needs three serials: 0x21 is read into serial, and 0x20 and 1 are the members. With
    // count 1 and a single serial, the refusals below give "member count past the packet".
    auto left = decode(ext(6).u8(2).u8(2).u32(0x21).u32(0x20).u32(1));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->party.serial, 0x21u);
    EXPECT_EQ(left->party.members, (std::vector<uint32_t>{0x20, 1}));

    // Operations 3, 4 and 5 share one layout: a serial, then null-terminated UTF-16 text.
    for (uint8_t operation : {3, 4, 5}) {
        auto message = decode(ext(6).u8(operation).u32(0x20).utf16z(u"hi all"));
        ASSERT_TRUE(message) << int(operation);
        EXPECT_EQ(message->party.operation, operation);
        EXPECT_EQ(message->party.serial, 0x20u);
        EXPECT_EQ(message->party.text, u"hi all");
    }

    // Operation 7 carries only the inviting serial.
    auto invitation = decode(ext(6).u8(7).u32(0x20));
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->party.serial, 0x20u);
}

TEST(ExtendedCommandDecoding, ItemProperties)
{
    // Sub-command 0x10 is read as follows. After the item serial and title come (number, 16-bit
    // value) pairs. The mark 0xFFFFFFFD takes a 16-bit length and that many name bytes as the
    // crafter, and it is not added to the pairs. The mark 0xFFFFFFFF ends the list and sets
    // identified.
    auto full = decode(ext(0x10).u32(0x40000100).u32(500).u32(1001).u16(5).u32(0xFFFFFFFD).u16(3).raw("Bob")
                           .u32(1002).u16(6).u32(0xFFFFFFFF));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->item.serial, 0x40000100u);
    EXPECT_EQ(full->item.title, 500u);
    EXPECT_EQ(full->item.properties, (std::vector<std::pair<uint32_t, uint16_t>>{{1001, 5}, {1002, 6}}));
    EXPECT_TRUE(full->item.hasCrafter);
    EXPECT_EQ(full->item.crafter, "Bob");
    EXPECT_TRUE(full->item.identified);

    // The unidentified mark ends the list; what follows it is not read.
    auto unidentified = decode(ext(0x10).u32(0x40000100).u32(500).u32(1001).u16(5).u32(0xFFFFFFFC).u8(9));
    ASSERT_TRUE(unidentified);
    EXPECT_EQ(unidentified->item.properties, (std::vector<std::pair<uint32_t, uint16_t>>{{1001, 5}}));
    EXPECT_FALSE(unidentified->item.hasCrafter);
    EXPECT_FALSE(unidentified->item.identified);
}

TEST(ExtendedCommandDecoding, RefusalsAndDrops)
{
    // Each packet must give exactly the reason shown, and must also fail decode.
    struct Case {
        Bytes packet;
        std::string why;
    };
    // Every case has a counted gap. Mail needs four 32-byte fields, which is 128 bytes, so 127 is
    // short. A crafter length of 40 has only 3 name bytes behind it. A property number with a
    // single byte of value is past the packet.
    const Case cases[] = {
        {ext(1).u32(1).u32(2).u32(3).u32(4), "short"},
        {ext(3).zeros(127), "short"},
        {ext(6), "short"},
        {ext(6).u8(1).u8(3).u32(0x20).u32(0x21), "member count past the packet"},
        {ext(6).u8(2).u8(1).u32(0x20), "member count past the packet"},
        {ext(6).u8(3).u32(0x20).u16('h').u16('i'), "unterminated party text"},
        {ext(6).u8(7).u16(0x20), "short"},
        {ext(8), "short"},
        {ext(0x10).u32(1).u16(500), "short"},
        {ext(0x10).u32(1).u32(500).u32(1001).u16(5), "property list without its end"},
        {ext(0x10).u32(1).u32(500).u32(0xFFFFFFFD).u16(40).raw("Bob").u32(0xFFFFFFFF), "crafter name past the packet"},
        {ext(0x10).u32(1).u32(500).u32(1001).u8(5), "property past the packet"},
        // Sub-commands and party operations the client does not act on go without a word.
        {ext(0x19).u32(1), "quiet"},
        {ext(7).u8(1), "quiet"},
        {ext(6).u8(6).u8(1), "quiet"},
        {Pkt(0xBF).u8(0), "short"},
    };
    // The hex trace names the failing packet, since the cases have no labels.
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.packet));
        EXPECT_EQ(refusal(c.packet), c.why);
        EXPECT_FALSE(decode(c.packet));
    }
}

TEST(ExtendedCommandDecoding, EveryCutPacketIsDropped)
{
    // Each sample is a whole packet of one kind that must decode. The loop then tries every
    // shorter prefix.
    const Bytes samples[] = {
        ext(1).u32(1).u32(2).u32(3).u32(4).u32(5),
        ext(2).u32(1),
        ext(3).zeros(128),
        ext(4).u32(1).u32(2),
        members(1, {0x20, 0x21}),
        ext(6).u8(2).u8(1).u32(0x20).u32(0x21),
        ext(6).u8(3).u32(0x20).utf16z(u"text"),
        ext(6).u8(7).u32(0x20),
        ext(8).u8(2),
        ext(0x10).u32(1).u32(500).u32(1001).u16(5).u32(0xFFFFFFFF),
    };
    for (const Bytes& sample : samples) {
        SCOPED_TRACE(hex(sample));
        EXPECT_TRUE(decode(sample));
        // A cut packet keeps the length it claims, as a damaged stream gives it.
        for (size_t n = 1; n < sample.size(); ++n)
            EXPECT_FALSE(decode(Bytes(sample.begin(), sample.begin() + static_cast<long>(n)))) << n;
    }
}

// This sink records every packet as hex so whole answers compare as strings. pastLogin lets the
// test switch the game-phase check that the send functions consult.
class RecordingConnection final : public CPacketSink {
public:
    bool SendPacket(const uint8_t* bytes, size_t length) override
    {
        sent.push_back(hex(Bytes(bytes, bytes + length)));
        return true;
    }
    // Sends that need the game phase are skipped when this is false, as the second pointer gump
    // reply shows.
    bool PastLoginPhase() const override { return pastLogin; }
    std::vector<std::string> sent;
    bool pastLogin = true;
};

TEST(ExtendedCommandAnswers, ByteForByte)
{
    RecordingConnection connection;
    // The send functions write through this main connection. It is cleared again below, before
    // connection goes out of scope.
    SetMainConnection(&connection);
    SendExtendedCommand9();
    SendExtendedCommand10();
    // The answer has the sub-command, the operation byte and the serial big-endian: 0x01020304
    // goes out as 01 02 03 04.
    SendPartyAddMember(0x01020304);
    SendPartyRemoveMember(0x0A0B0C0D);
    SendPartyMessageMember(0x20, u"hi");
    SendPartyMessageAll(u"yo");
    SendPartyLootPermission(1);
    // The acceptance goes out as two packets: a loot permission with value 1 (operation 6), then
    // operation 8 with the serial. That is why there are 12 expected strings for 11 recorded
    // calls.
    SendPartyAcceptInvite(0x20, 1);
    SendPartyDeclineInvite(0x20);
    SendPointerGumpReply(1);
    SendStatusBarClosed(0x30);
    connection.pastLogin = false;
    // This call is skipped, so the list holds only one pointer gump reply.
    SendPointerGumpReply(1); // no game connection yet: nothing
    SetMainConnection(nullptr);
    // With no main connection the call sends nothing, and nothing reaches the old sink.
    SendPartyAddMember(1); // no connection: nothing, and no crash
    // Each answer is BF, a 16-bit total length, the 16-bit sub-command, then the body. For
    // example, "BF001000060300000020006800690000" has length 0x10 = 16: id 1, length 2,
    // sub-command 2, operation 1, serial 4, "hi" as big-endian UTF-16 with a 2-byte terminator. A
    // decline is operation 9 alone.
    EXPECT_EQ(connection.sent, (std::vector<std::string>{
                                   "BF00050009",
                                   "BF0005000A",
                                   "BF000A00060101020304",
                                   "BF000A0006020A0B0C0D",
                                   "BF001000060300000020006800690000",
                                   "BF000C0006040079006F0000",
                                   "BF0007000606" "01",
                                   "BF000A00060800000020",
                                   "BF0007000606" "01",
                                   "BF000A00060900000020",
                                   "BF0006000701",
                                   "BF0009000C00000030",
                               }));
}

} // namespace
