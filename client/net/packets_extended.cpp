/** @file The extended command packet (0xBF): reading its sub-commands, and the client's own 0xBF answers. */
#include "client/net/packets_extended.h"

#include "client/core/app.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packet_table.h"

#include <algorithm>
#include <iterator>

using gamepackets::sendBuilt;

namespace {

// This caps a party message's text when it is read.
constexpr size_t kPartyTextUnits = 2048;

// These markers in the property list mean, in order: the end of the list, the end with the item
// unidentified, and a crafter name that follows.
constexpr uint32_t kPropertiesEnd = 0xFFFFFFFF;
constexpr uint32_t kPropertiesUnidentified = 0xFFFFFFFC;
constexpr uint32_t kPropertiesCrafter = 0xFFFFFFFD;

/** `count` serials; false when the packet does not hold them all. */
bool readSerials(ByteReader& r, size_t count, std::vector<uint32_t>& out)
{
    // The count comes from a u8 here, so at most 255 serials are reserved.
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(r.u32be());
    // A single check after all reads reports whether every serial was present.
    return r.ok();
}

bool decodeParty(PacketIn& in, PartyCommand& out)
{
    ByteReader& r = in.payload;
    out.operation = r.u8();
    if (!r.ok())
        return false;
    // An operation missing from the list is dropped before anything past its byte is read.
    if (std::find(std::begin(kPartyOperationsRead), std::end(kPartyOperationsRead), out.operation) ==
        std::end(kPartyOperationsRead))
        return in.ignore();
    switch (out.operation) {
    case kPartyMemberList: {
        const uint8_t count = r.u8();
        if (!readSerials(r, count, out.members))
            return in.refuse("member count past the packet");
        return true;
    }
    case kPartyMemberLeft: {
        const uint8_t count = r.u8();
        out.serial = r.u32be();
        if (!readSerials(r, count, out.members))
            return in.refuse("member count past the packet");
        return true;
    }
    case kPartyTell:
    case kPartyTellAll:
    case kPartyTellOther:
        out.serial = r.u32be();
        // The text is read up to its zero unit, at most 2048 units.
        out.text = r.zeroTerminatedU16be(kPartyTextUnits);
        if (!r.ok())
            return in.refuse("unterminated party text");
        return true;
    case kPartyInvitation: out.serial = r.u32be(); return true;
    default: return in.ignore();
    }
}

bool decodeItemProperties(PacketIn& in, ItemProperties& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.title = r.u32be();
    if (!r.ok())
        return false;
    // Each entry starts with a u32 number. The markers end the list or add the crafter; any other
    // number is followed by a u16 value.
    for (;;) {
        const uint32_t number = r.u32be();
        if (!r.ok())
            return in.refuse("property list without its end");
        if (number == kPropertiesEnd)
            return true;
        // The unidentified mark also ends the list, so nothing after it is read.
        if (number == kPropertiesUnidentified) {
            out.identified = false;
            return true;
        }
        if (number == kPropertiesCrafter) {
            // A crafter entry is a u16 byte count and then that many bytes; a later crafter entry
            // replaces an earlier one.
            const uint16_t n = r.u16be();
            const uint8_t* bytes = r.bytes(n);
            if (!r.ok())
                return in.refuse("crafter name past the packet");
            out.crafter.assign(reinterpret_cast<const char*>(bytes), n);
            out.hasCrafter = true;
            continue;
        }
        const uint16_t value = r.u16be();
        if (!r.ok())
            return in.refuse("property past the packet");
        out.properties.emplace_back(number, value);
    }
}

} // namespace

bool DecodeExtendedCommand(PacketIn& in, ExtendedCommandPacket& out)
{
    ByteReader& r = in.payload;
    out.sub = r.u16be();
    if (!r.ok())
        return false;
    // A sub-command missing from the list is dropped before its fields are read.
    if (std::find(std::begin(kExtendedSubsRead), std::end(kExtendedSubsRead), out.sub) == std::end(kExtendedSubsRead))
        return in.ignore();
    switch (out.sub) {
    case kExtendedWalkKeys:
        for (uint32_t& key : out.walkKeys)
            key = r.u32be();
        return true;
    // Only the first key is set; the other four keep their defaults.
    case kExtendedWalkKey: out.walkKeys[0] = r.u32be(); return true;
    case kExtendedMail:
        // These are four fixed 32-byte fields, 128 bytes in all.
        for (std::string& field : out.mail)
            field = r.fixedString(32);
        return true;
    case kExtendedCloseGumps:
        out.gumpId = r.u32be();
        out.button = r.u32be();
        return true;
    case kExtendedParty: return decodeParty(in, out.party);
    case kExtendedMap: out.map = r.u8(); return true;
    case kExtendedItemProperties: return decodeItemProperties(in, out.item);
    default: return in.ignore();
    }
}

// ---- The client's 0xBF answers --------------------------------------------------------------

namespace {

// The constructor starts a 0xBF packet and writes its sub-command, the chained writers append
// fields, and send passes the finished buffer on.
struct Extended {
    explicit Extended(uint16_t sub)
    {
        StartPacket(buffer, PKT_ExtendedCommand);
        WritePacketU16(buffer, sub);
    }
    Extended& u8(uint8_t v)
    {
        WritePacketU8(buffer, v);
        return *this;
    }
    Extended& u32(uint32_t v)
    {
        WritePacketU32(buffer, v);
        return *this;
    }
    /** Big-endian units and the zero unit. */
    Extended& text(const std::u16string& t)
    {
        // The room is the units left in the buffer, minus one for the terminator. For example,
        // with 100 bytes left, 49 units fit and then the zero. The text also stops at its first
        // zero unit.
        const size_t room = (sizeof buffer - GetPacketLength(buffer)) / 2 - 1;
        for (size_t i = 0; i < t.size() && i < room && t[i] != 0; ++i)
            WritePacketU16(buffer, t[i]);
        WritePacketU16(buffer, 0);
        return *this;
    }
    void send() { sendBuilt(buffer); }
    uint8_t buffer[kMaxPacketSize];
};

void partyOperation(uint8_t operation, uint32_t serial)
{
    // Operations 1, 2, 8 and 9 share this form: the operation byte and then a serial.
    Extended(kExtendedParty).u8(operation).u32(serial).send();
}

} // namespace

void SendExtendedCommand9()
{
    Extended(kExtendedMacro9).send();
}

void SendExtendedCommand10()
{
    Extended(kExtendedMacro10).send();
}

void SendPartyAddMember(uint32_t serial)
{
    partyOperation(1, serial);
}

void SendPartyRemoveMember(uint32_t serial)
{
    partyOperation(2, serial);
}

void SendPartyMessageMember(uint32_t serial, const std::u16string& text)
{
    Extended(kExtendedParty).u8(3).u32(serial).text(text).send();
}

void SendPartyMessageAll(const std::u16string& text)
{
    // Operation 4 carries no serial, unlike operation 3.
    Extended(kExtendedParty).u8(4).text(text).send();
}

void SendPartyLootPermission(uint8_t permission)
{
    Extended(kExtendedParty).u8(6).u8(permission).send();
}

void SendPartyAcceptInvite(uint32_t inviter, uint8_t lootPermission)
{
    // Two packets are sent, the acceptance first and then the loot permission as operation 6.
    partyOperation(8, inviter);
    SendPartyLootPermission(lootPermission);
}

void SendPartyDeclineInvite(uint32_t inviter)
{
    partyOperation(9, inviter);
}

void SendPointerGumpReply(uint8_t answer)
{
    const CPacketSink* connection = MainConnection();
    // Nothing is sent without a main connection or while it is still in its login phase.
    if (connection == nullptr || !connection->PastLoginPhase())
        return;
    Extended(kExtendedPointerReply).u8(answer).send();
}

void SendStatusBarClosed(uint32_t serial)
{
    Extended(kExtendedStatusBarClosed).u32(serial).send();
}
