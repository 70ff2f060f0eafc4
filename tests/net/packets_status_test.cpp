/** @file Reading the mobile status and combat packets: status blocks, bars, deaths, worn items, war mode, combatant, animations and following. */
#include "client/net/packets_status.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::hex;
using testsupport::Pkt;

constexpr uint32_t kPlayer = 1;
constexpr uint32_t kOther = 0x10;

// This builds a 0x11 packet: serial, a 30-byte name, hits, max hits, a rename byte and the kind.
// Only a nonzero kind appends the statistics block, so kind 0 ends at the kind byte.
Bytes status(uint32_t serial, const std::string& name, uint8_t kind, bool rename = false)
{
    Pkt p(0x11);
    p.u32(serial).field(name, 30).u16(40).u16(50).u8(rename ? 1 : 0).u8(kind);
    if (kind != 0)
        p.u8(7).u16(60).u16(45).u16(30).u16(20).u16(25).u16(10).u16(15).u32(0x12345).u16(9).u16(100);
    return p;
}

/** Why the decoder refused the packet ("" when it decoded, "short" when a read failed). */
template <class T>
std::string refusal(PacketDecoder<T> decoder, const Bytes& packet)
{
    // The decoder needs a writable buffer, so the packet is copied into one that lives until
    // return.
    auto copy = std::make_unique<uint8_t[]>(packet.size());
    std::copy(packet.begin(), packet.end(), copy.get());
    PacketIn in = OpenPacket(copy.get(), packet.size());
    T out{};
    // A decoder that returns true is still refused if its reader failed. This version has no quiet
    // case.
    if (decoder(in, out) && in.payload.ok())
        return "";
    return in.refusal != nullptr ? in.refusal : "short";
}

TEST(StatusDecoding, StatusBlockWithStatistics)
{
    const auto b = Decode(DecodeMobileStatus, status(kPlayer, "Hero", 1, true));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->serial, kPlayer);
    EXPECT_EQ(b->name, "Hero");
    EXPECT_EQ(b->hits, 40);
    EXPECT_EQ(b->maxHits, 50);
    EXPECT_TRUE(b->rename);
    EXPECT_EQ(b->kind, 1);
    EXPECT_EQ(b->extra, 7);
    EXPECT_EQ(b->strength, 60);
    EXPECT_EQ(b->dexterity, 45);
    EXPECT_EQ(b->intelligence, 30);
    EXPECT_EQ(b->stamina, 20);
    EXPECT_EQ(b->maxStamina, 25);
    EXPECT_EQ(b->mana, 10);
    EXPECT_EQ(b->maxMana, 15);
    // The whole 32-bit gold; the shop windows take its low 16 bits (9029) of the player's own.
    EXPECT_EQ(b->gold, 0x12345u);
    EXPECT_EQ(b->armour, 9);
    EXPECT_EQ(b->weight, 100);
}

TEST(StatusDecoding, StatusBlockWithoutStatisticsAndItsName)
{
    const auto b = Decode(DecodeMobileStatus, status(kOther, std::string(30, 'n'), 0));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->name, std::string(29, 'n')); // a 30-character name is cut to 29
    EXPECT_FALSE(b->rename);
    EXPECT_EQ(b->kind, 0);
    EXPECT_EQ(b->strength, 0);
    EXPECT_EQ(b->gold, 0u);
    EXPECT_EQ(b->weight, 0);

    // A status whose kind promises statistics the packet does not hold is dropped whole.
    Bytes cut = status(kPlayer, "Hero", 1);
    cut.resize(50);
    cut[2] = 50;
    EXPECT_FALSE(Decode(DecodeMobileStatus, cut).has_value());
    EXPECT_EQ(refusal(DecodeMobileStatus, cut), "shorter than its statistics");
    // Without statistics the base is 43 bytes. At 40 a base field read fails, which reports only
    // "short".
    cut = status(kPlayer, "Hero", 0);
    cut.resize(40);
    cut[2] = 40;
    EXPECT_EQ(refusal(DecodeMobileStatus, cut), "short");
}

TEST(StatusDecoding, BarPairs)
{
    // The pair decoders share one result type. kind says which pairs the packet carried, and pairs
    // it did not carry stay 0.
    struct Case {
        PacketDecoder<StatusPairsPacket> decoder;
        Bytes packet;
        StatusPairKind kind;
        std::array<uint16_t, 6> pairs; // hits, max, mana, max, stamina, max
    };
    const Case cases[] = {
        {DecodeMobileAttributes, Pkt(0x2D).u32(kOther).u16(100).u16(90).u16(80).u16(70).u16(60).u16(50),
         StatusPairKind::All, {90, 100, 70, 80, 50, 60}},
        {DecodeHitsUpdate, Pkt(0xA1).u32(kOther).u16(100).u16(33), StatusPairKind::Hits, {33, 100, 0, 0, 0, 0}},
        {DecodeManaUpdate, Pkt(0xA2).u32(kOther).u16(20).u16(5), StatusPairKind::Mana, {0, 0, 5, 20, 0, 0}},
        {DecodeStaminaUpdate, Pkt(0xA3).u32(kOther).u16(30).u16(6), StatusPairKind::Stamina, {0, 0, 0, 0, 6, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.packet));
        const auto p = Decode(c.decoder, c.packet);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->serial, kOther);
        EXPECT_EQ(p->kind, c.kind);
        const StatusPairs& s = p->pairs;
        EXPECT_EQ((std::array<uint16_t, 6>{s.hits, s.maxHits, s.mana, s.maxMana, s.stamina, s.maxStamina}), c.pairs);
    }
}

TEST(StatusDecoding, WornItem)
{
    // A worn item is the item serial, graphic, a signed offset byte, layer, wearer serial and hue.
    auto worn = [](uint16_t graphic, uint8_t layer) {
        return Pkt(0x2E).u32(0x40000100).u16(graphic).u8(0xFE).u8(layer).u32(kOther).u16(0x21).done();
    };
    const auto w = Decode(DecodeWornItem, worn(0xC000 | 0x0EC4, 29));
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->itemSerial, 0x40000100u);
    EXPECT_EQ(w->graphic, 0x0EC4); // only the low 14 bits count
    // 0xFE read as signed is -2.
    EXPECT_EQ(w->offset, -2);
    EXPECT_EQ(w->layer, 29);
    EXPECT_EQ(w->wearerSerial, kOther);
    EXPECT_EQ(w->hue, 0x21);
    // Layer 29 is taken, while layer 30 is refused with this reason.
    EXPECT_EQ(refusal(DecodeWornItem, worn(0x0EC4, 30)), "layer outside the mobile's slots");
    // A cut packet is short, whatever its layer byte says.
    Bytes cut = worn(0x0EC4, 30);
    cut.pop_back();
    EXPECT_EQ(refusal(DecodeWornItem, cut), "short");
}

TEST(StatusDecoding, CombatAnimationAndFollowFields)
{
    // Of the two serials only the second is kept.
    const auto face = Decode(DecodeFacingTarget, Pkt(0x2F).u32(5).u32(kOther).u8(0));
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(face->serial, kOther); // the second serial

    // A war mode flag byte is followed by three bytes kept unchanged.
    const auto war = Decode(DecodeWarMode, Pkt(0x72).u8(1).u8(0x20).u8(0x21).u8(0x22));
    ASSERT_TRUE(war.has_value());
    EXPECT_TRUE(war->war);
    EXPECT_EQ(war->bytes[0], 0x20);
    EXPECT_EQ(war->bytes[2], 0x22);
    EXPECT_FALSE(Decode(DecodeWarMode, Pkt(0x72).u8(0).u8(0).u8(0).u8(0))->war);

    EXPECT_EQ(Decode(DecodeAttackTarget, Pkt(0x30).u32(kOther))->serial, kOther);
    EXPECT_TRUE(Decode(DecodeAttackTargetClear, Pkt(0x31)).has_value());
    EXPECT_EQ(Decode(DecodeCombatant, Pkt(0xAA).u32(kOther))->serial, kOther);
    EXPECT_EQ(Decode(DecodeDeathStatus, Pkt(0x2C).u8(1))->value, 1);

    // The death animation is read as the mobile, the corpse, then a third 32-bit field.
    const auto death = Decode(DecodeDeathAnimation, Pkt(0xAF).u32(kOther).u32(0x40000500).u32(3));
    ASSERT_TRUE(death.has_value());
    EXPECT_EQ(death->serial, kOther);
    EXPECT_EQ(death->corpse, 0x40000500u);
    EXPECT_EQ(death->second, 3u);

    // The fields are read in order: action, frames and repeats as 16 bits, then the backwards,
    // repeat and delay bytes.
    const auto anim = Decode(DecodeMobileAnimation, Pkt(0x6E).u32(kOther).u16(12).u16(7).u16(2).u8(1).u8(4).u8(3));
    ASSERT_TRUE(anim.has_value());
    EXPECT_EQ(anim->serial, kOther);
    EXPECT_EQ(anim->action, 12);
    EXPECT_EQ(anim->frames, 7);
    EXPECT_EQ(anim->repeats, 2);
    EXPECT_EQ(anim->backwards, 1);
    EXPECT_EQ(anim->repeat, 4);
    EXPECT_EQ(anim->delay, 3);

    const auto follow = Decode(DecodeFollow, Pkt(0x15).u32(kPlayer).u32(kOther));
    ASSERT_TRUE(follow.has_value());
    EXPECT_EQ(follow->follower, kPlayer);
    EXPECT_EQ(follow->followed, kOther);
}

TEST(StatusDecoding, EveryShorterPrefixIsDropped)
{
    // Each decoder with a sample it takes; every prefix of the sample is dropped.
    const std::pair<std::function<bool(const Bytes&)>, Bytes> samples[] = {
        {[](const Bytes& b) { return Decode(DecodeMobileStatus, b).has_value(); }, status(kPlayer, "Hero", 1)},
        {[](const Bytes& b) { return Decode(DecodeMobileAttributes, b).has_value(); },
         Pkt(0x2D).u32(kPlayer).u16(1).u16(1).u16(1).u16(1).u16(1).u16(1)},
        {[](const Bytes& b) { return Decode(DecodeHitsUpdate, b).has_value(); }, Pkt(0xA1).u32(kPlayer).u16(1).u16(1)},
        {[](const Bytes& b) { return Decode(DecodeDeathStatus, b).has_value(); }, Pkt(0x2C).u8(0)},
        {[](const Bytes& b) { return Decode(DecodeWornItem, b).has_value(); },
         Pkt(0x2E).u32(0x40000100).u16(0x0EC4).u8(0).u8(1).u32(kPlayer).u16(0)},
        {[](const Bytes& b) { return Decode(DecodeFacingTarget, b).has_value(); }, Pkt(0x2F).u32(0).u32(kOther).u8(0)},
        {[](const Bytes& b) { return Decode(DecodeAttackTarget, b).has_value(); }, Pkt(0x30).u32(kOther)},
        {[](const Bytes& b) { return Decode(DecodeWarMode, b).has_value(); }, Pkt(0x72).u8(1).u8(0).u8(0).u8(0)},
        {[](const Bytes& b) { return Decode(DecodeCombatant, b).has_value(); }, Pkt(0xAA).u32(kOther)},
        {[](const Bytes& b) { return Decode(DecodeDeathAnimation, b).has_value(); },
         Pkt(0xAF).u32(kOther).u32(0).u32(0)},
        {[](const Bytes& b) { return Decode(DecodeMobileAnimation, b).has_value(); },
         Pkt(0x6E).u32(kOther).u16(1).u16(1).u16(1).u8(0).u8(0).u8(0)},
        {[](const Bytes& b) { return Decode(DecodeFollow, b).has_value(); }, Pkt(0x15).u32(1).u32(kOther)},
    };
    // Each sample must decode whole, and each of its prefixes from 1 byte up must fail.
    for (const auto& [decodes, sample] : samples) {
        SCOPED_TRACE(hex(sample));
        EXPECT_TRUE(decodes(sample));
        for (size_t n = 1; n < sample.size(); ++n)
            EXPECT_FALSE(decodes(Bytes(sample.begin(), sample.begin() + static_cast<long>(n)))) << n << " bytes";
    }
}

} // namespace
