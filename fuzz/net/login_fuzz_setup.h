/** @file Fuzz support for the login packet targets: each selected packet through its decoder, nothing applied. */
#pragma once

#include "fuzz/net/net_fuzz_setup.h"

#include "client/net/packets_login.h"

#include <cstddef>
#include <cstdint>

namespace loginfuzz {

template <class T>
void decode(PacketDecoder<T> decoder, const uint8_t* packet, size_t length)
{
    T decoded{};
    DecodePacket<T>(decoder, packet, length, decoded);
}

/** Runs the decoder of the packet's id (the login packets only). */
inline void decodeLoginPacket(const uint8_t* packet, size_t length)
{
    switch (packet[0]) {
    case 0xA8: decode(DecodeServerList, packet, length); break;
    case 0xA9: decode(DecodeCharacterList, packet, length); break;
    case 0x81: decode(DecodeCharacterAndServerList, packet, length); break;
    case 0x86: decode(DecodeCharacterListUpdate, packet, length); break;
    case 0x82: decode(DecodeLoginRejected, packet, length); break;
    case 0x85: decode(DecodeCharacterError, packet, length); break;
    case 0x53: decode(DecodePopupMessage, packet, length); break;
    case 0x8C: decode(DecodeRelay, packet, length); break;
    case 0x55: decode(DecodeLoginComplete, packet, length); break;
    case 0xC6: decode(DecodeMapReportRequest, packet, length); break;
    case 0xA5: decode(DecodeOpenWebPage, packet, length); break;
    case 0xA6: decode(DecodeTipNotice, packet, length); break;
    default: break;
    }
}

/**
 * One input to the login decoders of `ids`. Byte 0 is kept for the seeds' sake (it once chose the
 * screens' answers) and not read; the packets follow (see forEachSelectedPacket).
 */
template <size_t N>
void readLoginInput(const uint8_t* data, size_t size, const uint8_t (&ids)[N])
{
    if (size == 0)
        return;
    netfuzz::installQuietWorld();
    netfuzz::forEachSelectedPacket(data + 1, size - 1, ids, decodeLoginPacket);
}

} // namespace loginfuzz
