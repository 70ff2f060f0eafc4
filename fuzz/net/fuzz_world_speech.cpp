/** @file Fuzz target: the speech decoders (plain, Unicode and numbered messages with their arguments and affixes) over a stream of packets. */
#include "client/core/kz_report.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/net/packets_speech.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The ids of the decoders under test; the selector byte picks one.
const uint8_t kIds[] = {0x1C, 0xAE, 0xC1, 0xCC};

template <class T>
void decode(PacketDecoder<T> decoder, const uint8_t* packet, size_t length)
{
    T out{};
    (void)DecodePacket<T>(decoder, packet, length, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        // Drop lines are made but not written: a log line per refused packet would cost more than the reading.
        KZReport::setStateForTests(true, false);
        return true;
    }();
    (void)once;
    // Byte 0 is left for set-up flags (none are read); then packets of a selector byte, a 16-bit
    // length and the payload, each in a buffer of exactly its size.
    size_t at = size > 0 ? 1 : 0;
    while (at + 3 <= size) {
        const uint8_t id = kIds[data[at] % (sizeof kIds)];
        size_t length = std::min<size_t>(static_cast<size_t>(data[at + 1] << 8 | data[at + 2]), size - at - 3);
        at += 3;
        // Every id here is variable-length: its 16-bit length field counts its own three bytes.
        length = std::min<size_t>(length, 0xFFFF - 3);
        const size_t total = length + 3;
        // A buffer of exactly the packet's size, so a read past its end is caught.
        const std::unique_ptr<uint8_t[]> packet(new uint8_t[total]);
        packet[0] = id;
        packet[1] = static_cast<uint8_t>(total >> 8);
        packet[2] = static_cast<uint8_t>(total);
        std::copy(data + at, data + at + length, packet.get() + 3);
        at += length;
        switch (id) {
        case 0x1C: decode<SpeechPacket>(DecodeSpeech, packet.get(), total); break;
        case 0xAE: decode<UnicodeSpeechPacket>(DecodeUnicodeSpeech, packet.get(), total); break;
        case 0xC1: decode<LocalizedMessagePacket>(DecodeLocalizedMessage, packet.get(), total); break;
        default: decode<LocalizedMessageAffixPacket>(DecodeLocalizedMessageAffix, packet.get(), total); break;
        }
    }
    return 0;
}
