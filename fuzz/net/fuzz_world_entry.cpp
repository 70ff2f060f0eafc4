/** @file Fuzz target: the decoders of entering the world and moving the player (login confirm, player update, walk answers, map change, season, light, feature flags, pointer arrow, versions) on a stream of packets. */
#include "fuzz/net/world_decoders_fuzz.h"

#include "client/net/packets_world.h"

#include <cstddef>
#include <cstdint>

namespace {

// The ids of the decoders under test; the selector byte picks one.
const uint8_t kIds[] = {0x1B, 0x20, 0x21, 0x22, 0x97, 0x76, 0xBC, 0x4F, 0xB9, 0xBA, 0xBD, 0xBE, 0x28, 0x29};

void decodeOne(const uint8_t* packet, size_t length)
{
    using worlddecoders::decode;
    switch (packet[0]) {
    case 0x1B: return decode(DecodeLoginConfirm, packet, length);
    case 0x20: return decode(DecodePlayerUpdate, packet, length);
    case 0x21: return decode(DecodeMoveReject, packet, length);
    case 0x22: return decode(DecodeMoveAck, packet, length);
    case 0x97: return decode(DecodeMovePlayer, packet, length);
    case 0x76: return decode(DecodeId76, packet, length);
    case 0xBC: return decode(DecodeSeason, packet, length);
    case 0x4F: return decode(DecodeGlobalLight, packet, length);
    case 0xB9: return decode(DecodeFeatureFlags, packet, length);
    case 0xBA: return decode(DecodePointerArrow, packet, length);
    case 0xBD: return decode(DecodeClientVersionRequest, packet, length);
    case 0xBE: return decode(DecodeVersionQuery, packet, length);
    default: return decode(DecodeSharedReferenceClear, packet, length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0 set up the world for the handlers; the decoders take none, so it is skipped and the
    // seeds keep their packets.
    if (size > 0)
        worlddecoders::forEachPacket(data + 1, size - 1, kIds, decodeOne);
    return 0;
}
