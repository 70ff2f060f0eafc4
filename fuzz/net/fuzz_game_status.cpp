/** @file Fuzz target: a stream of server packets through the mobile status and combat decoders: status, attributes, the three bars, death, worn items, attack and war mode, animations and follow. */
#include "client/net/packets_status.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_MobileStatus: return decoder<DecodeMobileStatus>;
    case PKT_MobileAttributes: return decoder<DecodeMobileAttributes>;
    case PKT_StatBarA1: return decoder<DecodeHitsUpdate>;
    case PKT_StatBarA2: return decoder<DecodeManaUpdate>;
    case PKT_StatBarA3: return decoder<DecodeStaminaUpdate>;
    case PKT_DeathStatus: return decoder<DecodeDeathStatus>;
    case PKT_WornItem: return decoder<DecodeWornItem>;
    case PKT_Id2F: return decoder<DecodeFacingTarget>;
    case PKT_SetPlayerTarget: return decoder<DecodeAttackTarget>;
    case PKT_ClearPlayerTarget: return decoder<DecodeAttackTargetClear>;
    case PKT_WarMode: return decoder<DecodeWarMode>;
    case PKT_CombatTarget: return decoder<DecodeCombatant>;
    case PKT_DeathAnimation: return decoder<DecodeDeathAnimation>;
    case PKT_MobileAnimation: return decoder<DecodeMobileAnimation>;
    case PKT_Follow: return decoder<DecodeFollow>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return packetfuzz::run(data, size, decoderOf);
}
