/** @file Fuzz target: the decoders of the world's objects from the server (items, mobiles and what they wear, containers, corpses, deletes, pick-up refusals, groups, map details, help texts, marks) on a stream of packets. */
#include "fuzz/net/world_decoders_fuzz.h"

#include "client/net/packets_world.h"

#include <cstddef>
#include <cstdint>

namespace {

// The ids of the decoders under test; the selector byte picks one.
const uint8_t kIds[] = {0x1A, 0x1D, 0x24, 0x25, 0x3C, 0x77, 0x78, 0x89, 0x27, 0x39, 0x90, 0xC4, 0xB7};

void decodeOne(const uint8_t* packet, size_t length)
{
    using worlddecoders::decode;
    switch (packet[0]) {
    case 0x1A: return decode(DecodeObjectInfo, packet, length);
    case 0x1D: return decode(DecodeDeleteObject, packet, length);
    case 0x24: return decode(DecodeOpenContainer, packet, length);
    case 0x25: return decode(DecodeContainerItem, packet, length);
    case 0x3C: return decode(DecodeContainerContents, packet, length);
    case 0x77: return decode(DecodeMobileMoving, packet, length);
    case 0x78: return decode(DecodeMobileIncoming, packet, length);
    case 0x89: return decode(DecodeCorpseEquipment, packet, length);
    case 0x27: return decode(DecodePickUpRejected, packet, length);
    case 0x39: return decode(DecodeGroup, packet, length);
    case 0x90: return decode(DecodeMapDetails, packet, length);
    case 0xC4: return decode(DecodeIdC4, packet, length);
    default: return decode(DecodeHelpText, packet, length);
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
