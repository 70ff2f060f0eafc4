/** @file Fuzz target: a stream of server packets through the decoders of effects, flying items, sound, music, light, weather, the game clock and the sequence packet. */
#include "client/net/packets_effects.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_GraphicEffect: return decoder<DecodeGraphicEffect>;
    case PKT_HuedEffect: return decoder<DecodeHuedEffect>;
    case PKT_ExtendedEffect: return decoder<DecodeParticleEffect>;
    case PKT_Id23: return decoder<DecodeItemMove>;
    case PKT_PlaySound: return decoder<DecodePlaySound>;
    case PKT_PlayMusic: return decoder<DecodePlayMusic>;
    case PKT_PersonalLight: return decoder<DecodePersonalLight>;
    case PKT_Weather: return decoder<DecodeWeather>;
    case PKT_Id5B: return decoder<DecodeGameTime>;
    case PKT_Sequence: return decoder<DecodeSequence>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return packetfuzz::run(data, size, decoderOf);
}
