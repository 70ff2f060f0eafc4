/** @file Fuzz support for the world decoder targets: packets cut from the input, each run through the decoder of its id. */
#pragma once

#include "client/core/kz_report.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace worlddecoders {

/** Decodes the packet into a struct that is thrown away. */
template <class T>
void decode(PacketDecoder<T> decoder, const uint8_t* packet, size_t length)
{
    T out{};
    (void)DecodePacket<T>(decoder, packet, length, out);
}

/**
 * Each packet of the input: a selector byte (its id is ids[selector % N]), a 16-bit body length
 * (cut to what is left) and the body. A variable-length id gets its length field; the packet lies
 * in a buffer of exactly its size, so a read past its end is caught. `run` gets the packet.
 */
template <size_t N, typename Run>
void forEachPacket(const uint8_t* data, size_t size, const uint8_t (&ids)[N], Run&& run)
{
    // Reports are made but not written: a log line per dropped packet would cost more than the decoding.
    static const bool quiet = (KZReport::setStateForTests(true, false), true);
    (void)quiet;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t id = ids[data[at] % N];
        size_t length = std::min<size_t>(static_cast<size_t>(data[at + 1] << 8 | data[at + 2]), size - at - 3);
        at += 3;
        const size_t header = IsVariableLengthId(id) ? 3 : 1;
        length = std::min<size_t>(length, 0xFFFF - header);
        std::vector<uint8_t> packet(header + length);
        packet[0] = id;
        if (header == 3) {
            packet[1] = static_cast<uint8_t>(packet.size() >> 8);
            packet[2] = static_cast<uint8_t>(packet.size());
        }
        std::copy(data + at, data + at + length, packet.begin() + static_cast<std::ptrdiff_t>(header));
        at += length;
        run(packet.data(), packet.size());
    }
}

} // namespace worlddecoders
