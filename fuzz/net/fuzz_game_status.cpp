/** @file Fuzz target: a stream of server packets through the mobile status and combat decoders: status, attributes, the three bars, death, worn items, attack and war mode, animations and follow. */
#include "client/core/kz_report.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/net/packets_status.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>

namespace {

template <class T>
void decode(PacketDecoder<T> decoder, const uint8_t* packet, size_t length)
{
    T out{};
    DecodePacket<T>(decoder, packet, length, out);
}

void decodeById(const uint8_t* packet, size_t length)
{
    switch (packet[0]) {
    case PKT_MobileStatus: return decode(DecodeMobileStatus, packet, length);
    case PKT_MobileAttributes: return decode(DecodeMobileAttributes, packet, length);
    case PKT_StatBarA1: return decode(DecodeHitsUpdate, packet, length);
    case PKT_StatBarA2: return decode(DecodeManaUpdate, packet, length);
    case PKT_StatBarA3: return decode(DecodeStaminaUpdate, packet, length);
    case PKT_DeathStatus: return decode(DecodeDeathStatus, packet, length);
    case PKT_WornItem: return decode(DecodeWornItem, packet, length);
    case PKT_Id2F: return decode(DecodeFacingTarget, packet, length);
    case PKT_SetPlayerTarget: return decode(DecodeAttackTarget, packet, length);
    case PKT_ClearPlayerTarget: return decode(DecodeAttackTargetClear, packet, length);
    case PKT_WarMode: return decode(DecodeWarMode, packet, length);
    case PKT_CombatTarget: return decode(DecodeCombatant, packet, length);
    case PKT_DeathAnimation: return decode(DecodeDeathAnimation, packet, length);
    case PKT_MobileAnimation: return decode(DecodeMobileAnimation, packet, length);
    case PKT_Follow: return decode(DecodeFollow, packet, length);
    default: return;
    }
}

} // namespace

/**
 * Packets back to back: the id, then for a variable id its big-endian length; a packet is cut at
 * the input's end, as a damaged stream would give it. Each is decoded from a copy of exactly its
 * size, so a read past its end is caught.
 */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
        const auto packet = std::make_unique<uint8_t[]>(length);
        std::copy(data + at, data + at + length, packet.get());
        decodeById(packet.get(), length);
        at += length;
    }
    return 0;
}
