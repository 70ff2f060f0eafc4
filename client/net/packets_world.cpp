/** @file Server packets of entering the world and of the world's objects, as plain values; the version and enter-world answers. */
#include "client/net/packets_world.h"

#include "client/net/packet_buffer.h"
#include "client/net/packet_table.h"

#include <algorithm>

namespace {

void readExtents(ByteReader& in, uint16_t (&extents)[4])
{
    // The four extents are big-endian 16-bit values in order, each written into the caller's
    // array.
    for (uint16_t& extent : extents)
        extent = in.u16be();
}

void readContainerItem(ByteReader& in, ContainerItemFields& item)
{
    item.serial = in.u32be();
    item.graphic = in.u16be();
    item.graphicOffset = in.s8();
    item.amount = in.u16be();
    item.x = in.u16be();
    item.y = in.u16be();
    // The container serial comes after the position and before the hue.
    item.container = in.u32be();
    item.hue = in.u16be();
}

// This must match what readContainerItem reads: 4 + 2 + 1 + 2 + 2 + 2 + 4 + 2 = 19 bytes.
// DecodeContainerContents divides by it to count the whole items.
constexpr size_t kContainerItemBytes = 19;

void readMobile(ByteReader& in, MobileFields& mobile)
{
    mobile.serial = in.u32be();
    mobile.graphic = in.u16be();
    mobile.x = in.u16be();
    mobile.y = in.u16be();
    // In this record z is one signed byte and comes before the direction, unlike in the player's
    // update.
    mobile.z = in.s8();
    mobile.direction = in.u8();
    mobile.hue = in.u16be();
    mobile.statusFlags = in.u8();
    mobile.notoriety = in.u8();
}

} // namespace

// ---- Entering the world and the player ---------------------------------------------------------

bool DecodeLoginConfirm(PacketIn& in, LoginConfirmPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    // Four bytes between the serial and the body are not kept.
    r.skip(4);
    out.body = r.u16be();
    out.x = r.u16be();
    out.y = r.u16be();
    // Here z is a signed 16-bit field, where the other packets in this file send one signed byte.
    out.z = r.s16be();
    out.direction = r.u8();
    out.map = r.u8();
    // Four more bytes are skipped before the extents.
    r.skip(4);
    readExtents(r, out.extents);
    return true;
}

bool DecodePlayerUpdate(PacketIn& in, PlayerUpdatePacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.graphic = r.u16be();
    // One byte between the graphic and the hue is not kept.
    r.skip(1);
    out.hue = r.u16be();
    out.statusFlags = r.u8();
    out.x = r.u16be();
    out.y = r.u16be();
    // Two bytes between y and the direction are not kept.
    r.skip(2);
    out.direction = r.u8();
    out.z = r.s8();
    return true;
}

bool DecodeMoveReject(PacketIn& in, MoveRejectPacket& out)
{
    ByteReader& r = in.payload;
    out.sequence = r.u8();
    out.x = r.u16be();
    out.y = r.u16be();
    out.direction = r.u8();
    out.z = r.s8();
    return true;
}

bool DecodeMoveAck(PacketIn& in, MoveAckPacket& out)
{
    out.sequence = in.payload.u8();
    out.notoriety = in.payload.u8();
    return true;
}

bool DecodeMovePlayer(PacketIn& in, MovePlayerPacket& out)
{
    out.direction = in.payload.u8();
    return true;
}

bool DecodeGlobalLight(PacketIn& in, GlobalLightPacket& out)
{
    out.level = in.payload.u8();
    return true;
}

bool DecodeId76(PacketIn& in, Id76Packet& out)
{
    // Six leading bytes are skipped before the map number.
    in.payload.skip(6);
    out.map = in.payload.u8();
    readExtents(in.payload, out.extents);
    return true;
}

bool DecodeSeason(PacketIn& in, SeasonPacket& out)
{
    out.season = in.payload.u8();
    out.sound = in.payload.u8();
    return true;
}

bool DecodeFeatureFlags(PacketIn& in, FeatureFlagsPacket& out)
{
    out.flags = in.payload.u16be();
    return true;
}

bool DecodePointerArrow(PacketIn& in, PointerArrowPacket& out)
{
    // Any nonzero byte shows the arrow.
    out.show = in.payload.u8() != 0;
    out.x = in.payload.u16be();
    out.y = in.payload.u16be();
    return true;
}

bool DecodeClientVersionRequest(PacketIn&, ClientVersionRequestPacket&)
{
    return true;
}

bool DecodeVersionQuery(PacketIn& in, VersionQueryPacket& out)
{
    out.value = in.payload.u32be();
    return true;
}

bool DecodeSharedReferenceClear(PacketIn&, SharedReferenceClearPacket&)
{
    return true;
}

// ---- Objects ----------------------------------------------------------------------------------

bool DecodeObjectInfo(PacketIn& in, ObjectInfoPacket& out)
{
    ByteReader& r = in.payload;
    const uint32_t serialField = r.u32be();
    const uint16_t graphicField = r.u16be();
    // Bit 31 of the serial and bit 15 of the graphic are flags, not value bits. For example,
    // serialField 0x80001234 gives serial 0x1234 and a 16-bit amount read next; without the bit,
    // the amount is 1.
    out.serial = serialField & 0x7FFFFFFF;
    out.graphic = graphicField & 0x7FFF;
    out.amount = (serialField & 0x80000000) != 0 ? r.u16be() : 1;
    out.graphicOffset = (graphicField & 0x8000) != 0 ? r.s8() : 0;
    const uint16_t xField = r.u16be(), yField = r.u16be();
    out.x = xField & 0x7FFF;
    // Bits 15 and 14 of y are both flags (hue and status follow), so y keeps 14 bits while x keeps
    // 15. Bit 15 of x says a direction byte follows.
    out.y = yField & 0x3FFF;
    out.direction = (xField & 0x8000) != 0 ? r.u8() : 0;
    // z is always present, read after the optional direction and before the optional hue and
    // status, so the order of these reads must match the packet.
    out.z = r.s8();
    out.hue = (yField & 0x8000) != 0 ? r.u16be() : 0;
    out.statusFlags = (yField & 0x4000) != 0 ? r.u8() : 0;
    // The optional fields decide the length: a packet longer or shorter than they make is not trusted.
    if (r.failed() || r.remaining() != 0)
        return in.refuse("its length disagrees with the fields' flags");
    return true;
}

bool DecodeDeleteObject(PacketIn& in, DeleteObjectPacket& out)
{
    out.serial = in.payload.u32be();
    return true;
}

bool DecodeOpenContainer(PacketIn& in, OpenContainerPacket& out)
{
    out.serial = in.payload.u32be();
    out.gumpId = in.payload.u16be();
    return true;
}

bool DecodeContainerItem(PacketIn& in, ContainerItemPacket& out)
{
    readContainerItem(in.payload, out.item);
    return true;
}

bool DecodeContainerContents(PacketIn& in, ContainerContentsPacket& out)
{
    ByteReader& r = in.payload;
    const size_t count = r.u16be();
    // The count is clamped to whole records. For example, a count of 10 with 100 bytes left reads
    // 100 / 19 = 5 items; the trailing 5 bytes are left unread, and nothing is refused.
    const size_t whole = std::min(count, r.remaining() / kContainerItemBytes);
    out.items.resize(whole);
    for (ContainerItemFields& item : out.items)
        readContainerItem(r, item);
    return true;
}

bool DecodePickUpRejected(PacketIn& in, PickUpRejectedPacket& out)
{
    out.reason = in.payload.u8();
    return true;
}

bool DecodeGroup(PacketIn& in, GroupPacket& out)
{
    out.first = in.payload.u32be();
    out.second = in.payload.u32be();
    return true;
}

bool DecodeMobileMoving(PacketIn& in, MobileMovingPacket& out)
{
    readMobile(in.payload, out.mobile);
    return true;
}

bool DecodeMobileIncoming(PacketIn& in, MobileIncomingPacket& out)
{
    ByteReader& r = in.payload;
    readMobile(r, out.mobile);
    // A mobile record cut by the packet's end still returns true, with an empty worn list.
    if (r.failed())
        return true;
    // The list ends at a zero serial; an item cut short by the packet's end is left out.
    while (r.has(4)) {
        WornItemFields item;
        item.serial = r.u32be();
        // A zero serial ends the list. An item needs three more bytes for its graphic and layer,
        // or it is dropped.
        if (item.serial == 0 || !r.has(3))
            break;
        const uint16_t graphicField = r.u16be();
        item.layer = r.u8();
        // The hue follows only when bit 15 of the graphic is set. If the packet ends before the
        // hue, the item is dropped, and the bit is masked off afterwards.
        if ((graphicField & 0x8000) != 0) {
            if (!r.has(2))
                break;
            item.hue = r.u16be();
        }
        item.graphic = graphicField & 0x7FFF;
        out.worn.push_back(item);
    }
    return true;
}

bool DecodeCorpseEquipment(PacketIn& in, CorpseEquipmentPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    // At most 40 entries of 5 bytes each, one layer byte then the item serial. A zero layer ends
    // the list, and its item is read but not kept.
    for (int i = 0; i < 40 && r.has(5); ++i) {
        CorpseLayerFields entry;
        entry.layer = r.u8();
        entry.item = r.u32be();
        if (entry.layer == 0)
            break;
        out.layers.push_back(entry);
    }
    return true;
}

bool DecodeMapDetails(PacketIn& in, MapDetailsPacket& out)
{
    out.serial = in.payload.u32be();
    // The seven values are read as big-endian 16-bit fields in array order.
    for (uint16_t& value : out.values)
        value = in.payload.u16be();
    return true;
}

bool DecodeHelpText(PacketIn& in, HelpTextPacket& out)
{
    out.serial = in.payload.u32be();
    // When the serial is cut short, the text stays empty.
    if (in.payload.failed())
        return true;
    // The text ends at its zero unit, or at the packet's end without one.
    while (in.payload.has(2)) {
        const char16_t unit = static_cast<char16_t>(in.payload.u16be());
        if (unit == 0)
            break;
        out.text.push_back(unit);
    }
    return true;
}

bool DecodeIdC4(PacketIn& in, IdC4Packet& out)
{
    out.serial = in.payload.u32be();
    out.on = in.payload.u8();
    return true;
}

// ---- What the client sends ----------------------------------------------------------------------

void BuildVersionPacket(uint8_t* packet, const char* version, const uint32_t* echo)
{
    // With an echo, the value is written before the version text and the packet ID becomes
    // PKT_VersionQuery. Without one, only the zero-terminated text follows PKT_ClientVersion.
    StartPacket(packet, echo != nullptr ? PKT_VersionQuery : PKT_ClientVersion);
    if (echo != nullptr)
        WritePacketU32(packet, *echo);
    WritePacketText0(packet, version);
}

void BuildScreenSizePacket(uint8_t* packet, uint32_t width, uint32_t height)
{
    StartPacket(packet, PKT_ExtendedCommand);
    // Sub-command 5 is followed by the width and the height as 32-bit fields.
    WritePacketU16(packet, 5);
    WritePacketU32(packet, width);
    WritePacketU32(packet, height);
}

void BuildLanguagePacket(uint8_t* packet, const char language[4])
{
    StartPacket(packet, PKT_ExtendedCommand);
    WritePacketU16(packet, 11);
    // Exactly four bytes of the language are copied, whatever they hold.
    WritePacketBytes(packet, language, 4);
}
