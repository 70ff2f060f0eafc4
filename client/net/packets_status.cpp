/** @file Reading the mobile status and combat packets. */
#include "client/net/packets_status.h"

#include "client/net/packet_fields.h"

using namespace gamepackets;

namespace {

// Turns the payloads of the mobile status and combat packets into plain values, each decoder
// reading its fields in wire order off in.payload, mostly as big-endian words. The four bar
// packets share decodePair, which is told which pairs the packet holds: all three are read as
// maximum and current in turn, or one pair is routed by kind into its fields while the other
// fields keep what out held, zero in a fresh packet. Only the status block and the worn item check
// the reader and refuse through in.refuse; every other decoder returns true whatever was read.
bool decodePair(PacketIn& in, StatusPairsPacket& out, StatusPairKind kind)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.kind = kind;
    StatusPairs& p = out.pairs;
    if (kind == StatusPairKind::All) {
        p.maxHits = r.u16be();
        p.hits = r.u16be();
        p.maxMana = r.u16be();
        p.mana = r.u16be();
        p.maxStamina = r.u16be();
        p.stamina = r.u16be();
        return true;
    }
    // A one-pair packet also sends the maximum before the current value, matching the order of the
    // full block above.
    const uint16_t maximum = r.u16be();
    const uint16_t current = r.u16be();
    // All has already returned, so any kind other than Hits or Mana can only be Stamina here.
    uint16_t& max = kind == StatusPairKind::Hits ? p.maxHits : kind == StatusPairKind::Mana ? p.maxMana : p.maxStamina;
    uint16_t& cur = kind == StatusPairKind::Hits ? p.hits : kind == StatusPairKind::Mana ? p.mana : p.stamina;
    max = maximum;
    cur = current;
    return true;
}

} // namespace

bool DecodeMobileStatus(PacketIn& in, MobileStatusPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    // The name takes a 30-byte field, and at most 29 characters of it are kept.
    out.name = fixedText(r, 30, 29);
    out.hits = r.u16be();
    out.maxHits = r.u16be();
    out.rename = r.u8() != 0;
    out.kind = r.u8();
    // Kind 0 carries no statistics: the block ends after the kind byte, and the statistic fields
    // keep their prior values.
    if (out.kind == 0)
        return true;
    out.extra = r.u8();
    out.strength = r.u16be();
    out.dexterity = r.u16be();
    out.intelligence = r.u16be();
    out.stamina = r.u16be();
    out.maxStamina = r.u16be();
    out.mana = r.u16be();
    out.maxMana = r.u16be();
    out.gold = r.u32be();
    out.armour = r.u16be();
    out.weight = r.u16be();
    // One check covers every read above, the name and bars included.
    if (!r.ok())
        return in.refuse("shorter than its statistics");
    return true;
}

bool DecodeMobileAttributes(PacketIn& in, StatusPairsPacket& out)
{
    return decodePair(in, out, StatusPairKind::All);
}

bool DecodeHitsUpdate(PacketIn& in, StatusPairsPacket& out)
{
    return decodePair(in, out, StatusPairKind::Hits);
}

bool DecodeManaUpdate(PacketIn& in, StatusPairsPacket& out)
{
    return decodePair(in, out, StatusPairKind::Mana);
}

bool DecodeStaminaUpdate(PacketIn& in, StatusPairsPacket& out)
{
    return decodePair(in, out, StatusPairKind::Stamina);
}

bool DecodeDeathStatus(PacketIn& in, DeathStatusPacket& out)
{
    out.value = in.payload.u8();
    return true;
}

bool DecodeWornItem(PacketIn& in, WornItemPacket& out)
{
    ByteReader& r = in.payload;
    out.itemSerial = r.u32be();
    // The top two bits of the field are dropped: 0xC123 gives graphic 0x0123.
    out.graphic = static_cast<uint16_t>(r.u16be() & 0x3FFF);
    out.offset = r.s8();
    out.layer = r.u8();
    out.wearerSerial = r.u32be();
    out.hue = r.u16be();
    // The packet is kept as a pointer and a length, not as a copy, so it is only as good as the
    // buffer it points into.
    out.bytes = in.bytes;
    out.length = in.length;
    // Valid layers run from 0 to 29. The layer is tested only when every field was read.
    if (r.ok() && out.layer >= kWornItemLayers)
        return in.refuse("layer outside the mobile's slots");
    return true;
}

bool DecodeFacingTarget(PacketIn& in, FacingTargetPacket& out)
{
    // The first u32 is read and discarded; the serial is the second one.
    in.payload.u32be();
    out.serial = in.payload.u32be();
    return true;
}

bool DecodeAttackTarget(PacketIn& in, AttackTargetPacket& out)
{
    out.serial = in.payload.u32be();
    return true;
}

bool DecodeAttackTargetClear(PacketIn&, AttackTargetClearPacket&)
{
    return true;
}

bool DecodeWarMode(PacketIn& in, WarModePacket& out)
{
    ByteReader& r = in.payload;
    out.war = r.u8() != 0;
    // The three bytes after the flag are kept as received, in order.
    for (uint8_t& b : out.bytes)
        b = r.u8();
    return true;
}

bool DecodeCombatant(PacketIn& in, CombatantPacket& out)
{
    out.serial = in.payload.u32be();
    return true;
}

bool DecodeDeathAnimation(PacketIn& in, DeathAnimationPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.corpse = r.u32be();
    out.second = r.u32be();
    return true;
}

bool DecodeMobileAnimation(PacketIn& in, MobileAnimationPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.action = r.u16be();
    out.frames = r.u16be();
    out.repeats = r.u16be();
    out.backwards = r.u8();
    out.repeat = r.u8();
    out.delay = r.u8();
    return true;
}

bool DecodeFollow(PacketIn& in, FollowPacket& out)
{
    out.follower = in.payload.u32be();
    out.followed = in.payload.u32be();
    return true;
}
