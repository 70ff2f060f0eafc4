/** @file Decoding the effect, sound and environment packets: every field of the effect record and its tails, the small packets, and truncated packets dropped. */
#include "client/net/packets_effects.h"

#include "tests/support/decoder_checks.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;
using testsupport::Decode;
using testsupport::hex;
using testsupport::Pkt;

// The shared effect record: type 2, the two serials and the graphic, then source 100, 200 with z
// 0xFB, target 300, 400 with z 5, then six bytes 9 to 14. Hued effects add a 32-bit hue and mode;
// particles add 13 more bytes after those.
Pkt effect(uint8_t id, uint32_t source, uint32_t target, uint16_t graphic)
{
    return Pkt(id).u8(2).u32(source).u32(target).u16(graphic).u16(100).u16(200).u8(0xFB).u16(300).u16(400).u8(5)
        .u8(9).u8(10).u8(11).u8(12).u8(13).u8(14);
}

// After the mode and id, a 16-bit zero, then x 10, y 20 and z 3.
Bytes soundPacket(uint8_t mode, uint16_t id)
{
    return Pkt(0x54).u8(mode).u16(id).u16(0).u16(10).u16(20).u16(3);
}

TEST(EffectPacketDecoding, TheRecordWithItsHueAndModeAndTheSerialsAsSent)
{
    struct Case {
        const char* what;
        PacketDecoder<EffectPacket> decode;
        Bytes packet;
        uint16_t graphic;
        uint32_t hue, mode;
    };
    // Graphic 0 still decodes as 0 rather than being refused or replaced.
    const Case cases[] = {
        {"basic", DecodeGraphicEffect, effect(0x70, 0x10, 0x77, 7), 7, 0, 0},
        {"hued", DecodeHuedEffect, effect(0xC0, 0x10, 0x77, 1).u32(33).u32(4), 1, 33, 4},
        {"particle", DecodeParticleEffect, effect(0xC7, 0x10, 0x77, 0x36B0).u32(33).u32(4).zeros(13), 0x36B0, 33, 4},
        {"particle graphic 0", DecodeParticleEffect, effect(0xC7, 0x10, 0x77, 0).u32(33).u32(4).zeros(13), 0, 33, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = Decode(c.decode, c.packet);
        ASSERT_TRUE(p.has_value());
        const EffectRequest& e = p->effect;
        EXPECT_EQ(e.type, 2);
        EXPECT_EQ(e.sourceSerial, 0x10u);
        EXPECT_EQ(e.targetSerial, 0x77u);
        EXPECT_EQ(e.graphic, c.graphic);
        // The z bytes are signed: 0xFB is read as -5 and 5 stays 5.
        EXPECT_EQ(std::vector<int32_t>({e.sourceX, e.sourceY, e.sourceZ, e.targetX, e.targetY, e.targetZ}),
                  std::vector<int32_t>({100, 200, -5, 300, 400, 5}));
        EXPECT_EQ(std::vector<int>({e.speed, e.duration, e.option1, e.option2, e.fixedDirection, e.explode}),
                  std::vector<int>({9, 10, 11, 12, 13, 14}));
        EXPECT_EQ(e.hue, c.hue);
        EXPECT_EQ(e.renderMode, c.mode);
    }
}

TEST(EffectPacketDecoding, AnItemMoveAddsTheOffsetToItsGraphic)
{
    // The 0x0EED graphic is followed by the offset byte 2. The expected graphic is 0x0EED (3821) +
    // 2 = 3823.
    const auto p = Decode(DecodeItemMove, Pkt(0x23).u16(0x0EED).u8(2).u16(0).u16(0).u32(0x10).u16(100).u16(200).u8(0xFB)
                                              .u32(0x77).u16(300).u16(400).u8(5));
    ASSERT_TRUE(p.has_value());
    const EffectRequest& e = p->effect;
    EXPECT_EQ(e.graphic, 3823);
    EXPECT_EQ(e.sourceSerial, 0x10u);
    EXPECT_EQ(e.targetSerial, 0x77u);
    EXPECT_EQ(std::vector<int32_t>({e.sourceX, e.sourceY, e.sourceZ, e.targetX, e.targetY, e.targetZ}),
              std::vector<int32_t>({100, 200, -5, 300, 400, 5}));
    // The item move packet has no type or speed, so both come out 0.
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(e.speed, 0);
}

TEST(EffectPacketDecoding, SoundMusicLightWeatherClockAndSequence)
{
    const auto sound = Decode(DecodePlaySound, soundPacket(1, 1146));
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->mode, 1);
    EXPECT_EQ(sound->sound, 1146);
    EXPECT_EQ(std::vector<int>({sound->x, sound->y, sound->z}), std::vector<int>({10, 20, 3}));

    // Each small packet here holds whole values only.
    EXPECT_EQ(Decode(DecodePlayMusic, Pkt(0x6D).u16(9))->song, 9);
    const auto light = Decode(DecodePersonalLight, Pkt(0x4E).u32(0x10).u8(7));
    EXPECT_EQ(light->serial, 0x10u);
    EXPECT_EQ(light->level, 7);
    const auto weather = Decode(DecodeWeather, Pkt(0x65).u8(254).u8(3).u8(0xF6));
    EXPECT_EQ(weather->type, 254);
    EXPECT_EQ(weather->count, 3);
    // The temperature byte is signed: 0xF6 gives -10, while type 254 stays unsigned.
    EXPECT_EQ(weather->temperature, -10);
    const auto clock = Decode(DecodeGameTime, Pkt(0x5B).u8(13).u8(45).u8(30));
    EXPECT_EQ(std::vector<int>({clock->hour, clock->minute, clock->second}), std::vector<int>({13, 45, 30}));
    EXPECT_EQ(Decode(DecodeSequence, Pkt(0x7B).u8(3))->value, 3);
}

TEST(EffectPacketDecoding, TruncatedPacketsAreDropped)
{
    // Every shorter copy of each packet must be dropped, so a decoder cannot accept a packet with
    // its last field missing.
    testsupport::ExpectEveryPrefixDropped(DecodeGraphicEffect, effect(0x70, 0x10, 0, 5));
    testsupport::ExpectEveryPrefixDropped(DecodeHuedEffect, effect(0xC0, 0x10, 0, 5).u32(1).u32(1));
    testsupport::ExpectEveryPrefixDropped(DecodeParticleEffect, effect(0xC7, 0x10, 0, 5).u32(1).u32(1).zeros(13));
    testsupport::ExpectEveryPrefixDropped(DecodeItemMove, Pkt(0x23).u16(1).u8(0).zeros(4).u32(0x10).zeros(5).u32(0).zeros(5));
    testsupport::ExpectEveryPrefixDropped(DecodePlaySound, soundPacket(1, 55));
    testsupport::ExpectEveryPrefixDropped(DecodePlayMusic, Pkt(0x6D).u16(9));
    testsupport::ExpectEveryPrefixDropped(DecodePersonalLight, Pkt(0x4E).u32(1).u8(7));
    testsupport::ExpectEveryPrefixDropped(DecodeWeather, Pkt(0x65).u8(2).u8(30).u8(0));
    testsupport::ExpectEveryPrefixDropped(DecodeGameTime, Pkt(0x5B).u8(13).u8(45).u8(30));
    testsupport::ExpectEveryPrefixDropped(DecodeSequence, Pkt(0x7B).u8(0));
}

} // namespace
