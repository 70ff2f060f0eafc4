/** @file Server packets of graphic effects, sound and music, personal light, weather, the game clock and effect sequences, decoded. */
#pragma once

#include "client/core/effect_services.h"
#include "client/net/packet_dispatch.h"

#include <cstdint>

/**
 * 0x70, 0xC0, 0xC7 (the effect record; the last two with a hue and a render mode) and 0x23 (an
 * item flying between two places). The serials are as sent: whether they name a mobile is the
 * apply half's question.
 */
struct EffectPacket {
    EffectRequest effect;
};

/** 0x54: mode 0 sets the loop sound, any other plays the sound at the location. */
struct PlaySoundPacket {
    uint8_t mode = 0;
    uint16_t sound = 0;
    uint16_t x = 0, y = 0, z = 0;
};

/** 0x6D. */
struct PlayMusicPacket {
    uint16_t song = 0;
};

/** 0x4E: a mobile's own light level. */
struct PersonalLightPacket {
    uint32_t serial = 0;
    uint8_t level = 0;
};

/** 0x65. */
struct WeatherPacket {
    uint8_t type = 0;
    uint8_t count = 0;
    int8_t temperature = 0;
};

/** 0x5B: the game clock. */
struct GameTimePacket {
    uint8_t hour = 0, minute = 0, second = 0;
};

/** 0x7B: 0 starts recording an effect sequence, n > 0 ends it and plays it n times. */
struct SequencePacket {
    uint8_t value = 0;
};

bool DecodeGraphicEffect(PacketIn& in, EffectPacket& out);
/** 0xC0: the record, the hue and the render mode. */
bool DecodeHuedEffect(PacketIn& in, EffectPacket& out);
/** 0xC7: as 0xC0, then three u16, a u32 and three bytes the client does not use. */
bool DecodeParticleEffect(PacketIn& in, EffectPacket& out);
/** 0x23: the graphic is the packet's graphic plus its offset byte; the record's other bytes stay 0. */
bool DecodeItemMove(PacketIn& in, EffectPacket& out);
bool DecodePlaySound(PacketIn& in, PlaySoundPacket& out);
bool DecodePlayMusic(PacketIn& in, PlayMusicPacket& out);
bool DecodePersonalLight(PacketIn& in, PersonalLightPacket& out);
bool DecodeWeather(PacketIn& in, WeatherPacket& out);
bool DecodeGameTime(PacketIn& in, GameTimePacket& out);
bool DecodeSequence(PacketIn& in, SequencePacket& out);
