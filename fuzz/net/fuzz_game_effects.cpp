/** @file Fuzz target: a stream of server packets through the decoders of effects, flying items, sound, music, light, weather, the game clock and the sequence packet. */
#include "client/core/kz_report.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/net/packets_effects.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

template <auto Decode>
void decode(const uint8_t* packet, size_t length)
{
    typename packetdispatch::DecodedOf<decltype(Decode)>::type out{};
    DecodePacket(Decode, packet, length, out);
}

PacketHandler decoderOf(uint8_t id)
{
    switch (id) {
    case PKT_GraphicEffect: return decode<DecodeGraphicEffect>;
    case PKT_HuedEffect: return decode<DecodeHuedEffect>;
    case PKT_ExtendedEffect: return decode<DecodeParticleEffect>;
    case PKT_Id23: return decode<DecodeItemMove>;
    case PKT_PlaySound: return decode<DecodePlaySound>;
    case PKT_PlayMusic: return decode<DecodePlayMusic>;
    case PKT_PersonalLight: return decode<DecodePersonalLight>;
    case PKT_Weather: return decode<DecodeWeather>;
    case PKT_Id5B: return decode<DecodeGameTime>;
    case PKT_Sequence: return decode<DecodeSequence>;
    default: return nullptr;
    }
}

} // namespace

/**
 * Packets back to back: the id, then for a variable id its big-endian length; a packet is cut at
 * the input's end, as a damaged stream would give it. Each is decoded from a copy of exactly its
 * size; ids outside the group are passed over by their length.
 */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Drops are reported but not written: a log line per packet would cost more than the decoding.
    static const bool quiet = (KZReport::setStateForTests(true, false), true);
    (void)quiet;
    size_t at = 0;
    while (at < size) {
        const uint8_t id = data[at];
        size_t length = PacketTableLength(id);
        if (IsVariableLengthId(id))
            length = at + 2 < size ? static_cast<size_t>(data[at + 1] << 8 | data[at + 2]) : 1;
        if (length == 0)
            length = 1;
        if (length > size - at)
            length = size - at;
        if (const PacketHandler decoder = decoderOf(id)) {
            const std::vector<uint8_t> packet(data + at, data + at + length);
            decoder(packet.data(), length);
        }
        at += length;
    }
    return 0;
}
