/** @file Decoders of secure trading, vendor buy and sell lists, purchase results and the skill list; the trade cancel. */
#include "client/net/packets_trade.h"

#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"

using namespace gamepackets;

namespace {

// Each skill name is cut to at most this many characters; the bytes past it are still read, so the
// next name starts at its own offset.
constexpr size_t kSkillNameChars = 79;
// The list form reads at most this many rows, however many the packet could hold.
constexpr size_t kSkillListEntries = 50;

} // namespace

bool DecodeSecureTrade(PacketIn& in, SecureTradePacket& out)
{
    ByteReader& r = in.payload;
    out.action = r.u8();
    out.serial = r.u32be();
    out.first = r.u32be();
    out.second = r.u32be();
    // The flag byte only decides whether a name follows. It is not kept.
    const bool hasName = r.u8() != 0;
    // A single check after all five fixed fields: a packet too short for any of them fails here
    // before a name is looked for.
    if (!r.ok())
        return false;
    // A name follows only when a trade opens with the flag set, so on closes and check changes the
    // name stays empty.
    if (out.action == 0 && hasName) {
        out.name = text0(r, 29);
        // A name that reaches the packet's end without its terminator fails the reader, and the
        // packet is refused rather than kept with a cut name.
        if (!r.ok())
            return in.refuse("unterminated name");
    }
    return true;
}

bool DecodeBuyList(PacketIn& in, BuyListPacket& out)
{
    ByteReader& r = in.payload;
    out.container = r.u32be();
    // The count is one byte, so a list holds at most 255 entries.
    const uint8_t count = r.u8();
    for (uint8_t i = 0; i < count && r.ok(); ++i) {
        const uint32_t price = r.u32be();
        const uint8_t n = r.u8();
        // The last byte of each text is its terminator, whatever the server put there.
        std::string text = r.fixedString(n);
        // For example, with n = 5 and the text "abcde", it is cut to "abcd". A text already
        // shorter than n - 1 is left alone, and n = 0 is skipped because n - 1 would wrap.
        if (n > 0 && text.size() > static_cast<size_t>(n - 1))
            text.resize(n - 1u);
        out.entries.emplace_back(price, std::move(text));
    }
    if (!r.ok())
        return in.refuse("entries past the packet");
    return true;
}

bool DecodeSellList(PacketIn& in, SellListPacket& out)
{
    ByteReader& r = in.payload;
    out.vendor = r.u32be();
    const uint16_t count = r.u16be();
    if (!r.ok())
        return false;
    // A list for vendor 0, or one without entries, is dropped quietly and not refused.
    if (out.vendor == 0 || count == 0)
        return in.ignore();
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
        SellRecord s;
        s.serial = r.u32be();
        s.graphic = r.u16be();
        s.hue = r.u16be();
        s.amount = r.u16be();
        s.price = r.u16be();
        // The name's length is a 16-bit field read just before the name's bytes.
        const uint16_t n = r.u16be();
        s.name = r.fixedString(n);
        out.records.push_back(std::move(s));
    }
    if (!r.ok())
        return in.refuse("entries past the packet");
    return true;
}

bool DecodeBuyResult(PacketIn& in, BuyResultPacket& out)
{
    ByteReader& r = in.payload;
    out.vendor = r.u32be();
    out.flag = r.u8();
    return true;
}

SkillsKind SkillsKindOf(uint8_t kind)
{
    switch (kind) {
    case 0: return SkillsKind::List;
    case 1: return SkillsKind::OthersList;
    case 0xFE: return SkillsKind::Names;
    case 0xFF: return SkillsKind::OneChange;
    default: return SkillsKind::Other;
    }
}

bool DecodeSkills(PacketIn& in, SkillsPacket& out)
{
    ByteReader& r = in.payload;
    out.kind = r.u8();
    if (!r.ok())
        return false;
    // Names past kSkillRows are still read, so the reader ends at the packet's end and the length
    // check below stays meaningful; they are just not kept.
    if (SkillsKindOf(out.kind) == SkillsKind::Names) {
        const uint16_t count = r.u16be();
        for (uint16_t i = 0; i < count && r.ok(); ++i) {
            SkillsPacket::Name name;
            name.used = r.u8();
            const uint8_t n = r.u8();
            name.name = fixedText(r, n, kSkillNameChars);
            if (out.names.size() < kSkillRows)
                out.names.push_back(std::move(name));
        }
        if (!r.ok())
            return in.refuse("names past the packet");
        return true;
    }
    if (SkillsKindOf(out.kind) == SkillsKind::OneChange) {
        out.index = r.u16be();
        out.change.value = r.u16be();
        out.change.base = r.u16be();
        out.change.lock = r.u8();
        if (!r.ok())
            return false;
        // The index is 0-based. With kSkillRows = 50, index 49 is the last row taken and 50 is
        // refused.
        if (out.index >= kSkillRows)
            return in.refuse("skill index outside the table");
        return true;
    }
    // A row is 7 bytes: number, value and base at two bytes each, and one lock byte. The loop
    // stops at 50 rows, at a zero number (whose other fields are left unread), or when fewer than
    // 7 bytes remain. A trailing partial row is skipped, not refused.
    for (size_t i = 0; i < kSkillListEntries && r.remaining() >= 7; ++i) {
        SkillsPacket::Row row;
        row.number = r.u16be();
        if (row.number == 0)
            break;
        row.value = r.u16be();
        row.base = r.u16be();
        row.lock = r.u8();
        out.rows.push_back(row);
    }
    return true;
}

void SendSecureTradeCancel(uint32_t firstContainer)
{
    uint8_t buffer[32];
    // Action 1 is the close; both check values go out as zero.
    BuildSecureTradePacket(buffer, 1, firstContainer, 0, 0);
    sendBuilt(buffer);
}
