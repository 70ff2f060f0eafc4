/** @file Decoders of the effect, sound and environment packets. */
#include "client/net/packets_effects.h"

namespace {

/** The record common to the effect packets. */
void readEffect(ByteReader& r, EffectRequest& e)
{
    // Fields are read in wire order, 27 bytes in all; both serials are kept whatever they name.
    e.type = r.u8();
    e.sourceSerial = r.u32be();
    e.targetSerial = r.u32be();
    e.graphic = r.u16be();
    e.sourceX = r.u16be();
    e.sourceY = r.u16be();
    e.sourceZ = r.s8();
    e.targetX = r.u16be();
    e.targetY = r.u16be();
    e.targetZ = r.s8();
    e.speed = r.u8();
    e.duration = r.u8();
    e.option1 = r.u8();
    e.option2 = r.u8();
    e.fixedDirection = r.u8();
    e.explode = r.u8();
}

/** 0xC0 and 0xC7: the record, the hue and the render mode, then bytes the client does not use. */
void readHuedEffect(ByteReader& r, EffectRequest& e, size_t unused)
{
    // The hued form adds two u32 after the 27-byte record, then drops `unused` bytes.
    readEffect(r, e);
    e.hue = r.u32be();
    e.renderMode = r.u32be();
    r.skip(unused);
}

} // namespace

bool DecodeGraphicEffect(PacketIn& in, EffectPacket& out)
{
    readEffect(in.payload, out.effect);
    return true;
}

bool DecodeHuedEffect(PacketIn& in, EffectPacket& out)
{
    readHuedEffect(in.payload, out.effect, 0);
    return true;
}

bool DecodeParticleEffect(PacketIn& in, EffectPacket& out)
{
    // The 13 dropped bytes are three u16, a u32 and three single bytes.
    readHuedEffect(in.payload, out.effect, 13);
    return true;
}

// This layout differs from the shared record: a graphic and an offset byte, four skipped bytes,
// then the source serial and place, then the target serial and place.
bool DecodeItemMove(PacketIn& in, EffectPacket& out)
{
    ByteReader& r = in.payload;
    EffectRequest& e = out.effect;
    const uint16_t graphic = r.u16be();
    const uint8_t offset = r.u8();
    r.skip(4);
    e.sourceSerial = r.u32be();
    e.sourceX = r.u16be();
    e.sourceY = r.u16be();
    e.sourceZ = r.s8();
    e.targetSerial = r.u32be();
    e.targetX = r.u16be();
    e.targetY = r.u16be();
    e.targetZ = r.s8();
    // The sum wraps at 16 bits; for example, graphic 0xFFFF plus offset 2 gives 1.
    e.graphic = static_cast<uint16_t>(graphic + offset);
    return true;
}

bool DecodePlaySound(PacketIn& in, PlaySoundPacket& out)
{
    ByteReader& r = in.payload;
    out.mode = r.u8();
    out.sound = r.u16be();
    // The u16 between the sound and the place is read and dropped.
    r.u16be();
    out.x = r.u16be();
    out.y = r.u16be();
    out.z = r.u16be();
    return true;
}

bool DecodePlayMusic(PacketIn& in, PlayMusicPacket& out)
{
    out.song = in.payload.u16be();
    return true;
}

bool DecodePersonalLight(PacketIn& in, PersonalLightPacket& out)
{
    out.serial = in.payload.u32be();
    out.level = in.payload.u8();
    return true;
}

bool DecodeWeather(PacketIn& in, WeatherPacket& out)
{
    out.type = in.payload.u8();
    out.count = in.payload.u8();
    // The temperature is signed, so values below zero survive the read.
    out.temperature = in.payload.s8();
    return true;
}

bool DecodeGameTime(PacketIn& in, GameTimePacket& out)
{
    out.hour = in.payload.u8();
    out.minute = in.payload.u8();
    out.second = in.payload.u8();
    return true;
}

bool DecodeSequence(PacketIn& in, SequencePacket& out)
{
    out.value = in.payload.u8();
    return true;
}
