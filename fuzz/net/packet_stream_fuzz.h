/** @file Fuzz support for decoder targets: a stream of server packets cut into packets, each packet of a target's group decoded from a buffer of exactly its size. */
#pragma once

#include "client/core/kz_report.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace packetfuzz {

/** A decoder as a packet handler: decodes the packet and keeps nothing. */
template <auto Decode>
void decoder(const uint8_t* packet, size_t length)
{
    typename packetdispatch::DecodedOf<decltype(Decode)>::type out{};
    DecodePacket(Decode, packet, length, out);
}

/** The decoder of an id in a target's group; null for the ids outside it. */
using DecoderOf = PacketHandler (*)(uint8_t id);

/**
 * Packets back to back: the id, then for a variable id its big-endian length; a packet is cut at
 * the input's end, as a damaged stream would give it. Each packet of the group is decoded from a
 * copy of exactly its size, so a read past its end is caught; the other ids are passed over by
 * their length.
 */
inline int run(const uint8_t* data, size_t size, DecoderOf decoderOf)
{
    // Reports are made but not written: a log line per dropped packet would cost more than the reading.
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
        if (const PacketHandler decode = decoderOf(id)) {
            const std::vector<uint8_t> packet(data + at, data + at + length);
            decode(packet.data(), packet.size());
        }
        at += length;
    }
    return 0;
}

} // namespace packetfuzz
