/** @file Reading the packets of books, bulletin boards, paperdolls, signs, server-described gumps, map courses and region descriptions. */
#include "client/net/packets_windows.h"

#include "client/net/packet_fields.h"

using namespace gamepackets;

namespace {

/** A byte length and that many bytes of text (terminated within or not), cut to keep characters. */
std::string shortText(ByteReader& r, size_t keep)
{
    // The length is one byte, so at most 255 bytes are read; keep only limits what is returned.
    const uint8_t n = r.u8();
    return fixedText(r, n, keep);
}

void readBoardHead(ByteReader& r, BoardMessage& m)
{
    // The packet's order is poster, subject, then time, and each is cut after being read whole.
    m.poster = shortText(r, 31);
    m.subject = shortText(r, 79);
    m.time = shortText(r, 79);
}

/** Zero-terminated big-endian UTF-16 text that must end inside the packet; cut to keep units. */
std::u16string wideText0(ByteReader& r, size_t keep)
{
    std::u16string text;
    // The loop stops at a zero unit or when the reader fails. A packet that ends without a zero
    // leaves the reader failed for the caller to check.
    while (r.ok()) {
        const uint16_t unit = r.u16be();
        if (!r.ok() || unit == 0)
            break;
        // Units past keep are read and dropped, so the reader still ends after the terminator. For
        // example, with keep 1023 and 1500 units sent, the first 1023 are kept and the next text
        // starts after the 1500th unit's terminator.
        if (text.size() < keep)
            text.push_back(static_cast<char16_t>(unit));
    }
    return text;
}

} // namespace

bool DecodeBookHeader(PacketIn& in, BookHeaderPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.allPages = r.u8() != 0;
    out.writable = r.u8() != 0;
    out.pages = r.u16be();
    // The title field is 60 bytes and the author field 30, each always read in full; one byte of
    // each is left for the terminator.
    out.title = fixedText(r, 60, 59);
    out.author = fixedText(r, 30, 29);
    // The page count is clamped, not refused, so a header with 60000 pages becomes kMaxBookPages.
    if (out.pages > kMaxBookPages)
        out.pages = kMaxBookPages;
    return true;
}

bool DecodeBookPages(PacketIn& in, BookPagesPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    const uint16_t pages = r.u16be();
    if (!r.ok())
        return false;
    // Every page takes at least four bytes: a count the packet cannot hold fails at its end.
    for (uint16_t i = 0; i < pages; ++i) {
        BookPage page;
        page.number = r.u16be();
        const uint16_t count = r.u16be();
        // Lines past kBookPageLines are read and dropped, which keeps the next page's number and
        // count at their right offsets.
        for (uint16_t n = 0; n < count && r.ok(); ++n) {
            std::string line = text0(r, kBookLineChars);
            if (n < kBookPageLines)
                page.lines.push_back(std::move(line));
        }
        // Checked after each page, so a page cut by the packet's end is never pushed, and the
        // whole packet is refused.
        if (!r.ok())
            return in.refuse("page past the packet");
        out.pages.push_back(std::move(page));
    }
    return true;
}

bool DecodeBulletinBoard(PacketIn& in, BulletinBoardPacket& out)
{
    ByteReader& r = in.payload;
    out.sub = r.u8();
    BoardMessage& m = out.message;
    // The board's serial comes before the sub-command's own fields in every layout, so it is read
    // before the switch.
    m.board = r.u32be();
    if (!r.ok())
        return false;
    switch (out.sub) {
    case kBoardOpen:
        out.name = text0(r, 29);
        if (!r.ok())
            return in.refuse("unterminated name");
        return true;
    case kBoardMessageLine:
        m.message = r.u32be();
        m.parent = r.u32be();
        readBoardHead(r, m);
        if (!r.ok())
            return in.refuse("texts past the packet");
        return true;
    case kBoardMessageBody: {
        m.message = r.u32be();
        readBoardHead(r, m);
        m.bodyGraphic = r.u16be();
        m.bodyHue = r.u16be();
        const uint8_t pairs = r.u8();
        for (uint8_t i = 0; i < pairs && r.ok(); ++i) {
            // The graphic goes into a local first because the order in which emplace_back's
            // arguments are evaluated is unspecified; reading both inside the call could swap
            // graphic and hue.
            const uint16_t graphic = r.u16be();
            m.pairs.emplace_back(graphic, r.u16be());
        }
        const uint8_t lines = r.u8();
        for (uint8_t i = 0; i < lines && r.ok(); ++i) {
            // Lines past kBoardBodyLines are still read, so the final check covers the whole body.
            std::string line = shortText(r, 79);
            if (m.lines.size() < kBoardBodyLines)
                m.lines.push_back(std::move(line));
        }
        if (!r.ok())
            return in.refuse("message past the packet");
        return true;
    }
    // Any other sub-command is dropped without a refusal.
    default: return in.ignore();
    }
}

bool DecodeProfile(PacketIn& in, ProfilePacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.title = text0(r, 255);
    // The fixed text and the profile text follow each other as zero-terminated UTF-16. A failure
    // in either, or in the title, shows up at the one check below.
    out.fixedText = wideText0(r, kProfileTextUnits);
    out.profileText = wideText0(r, kProfileTextUnits);
    if (!r.ok())
        return in.refuse("texts past the packet");
    return true;
}

bool DecodeOpenPaperdoll(PacketIn& in, OpenPaperdollPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.title = fixedText(r, 60, 59);
    out.flags = r.u8();
    return true;
}

bool DecodeSign(PacketIn& in, SignPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.art = r.u16be();
    // The first text's length is a 16-bit field read right before it.
    const uint16_t firstLength = r.u16be();
    out.first = r.fixedString(firstLength);
    // The second text's 16-bit length is read and discarded; that text is taken up to its zero
    // within whatever bytes remain.
    r.u16be();
    out.second = r.zeroTerminated(r.remaining());
    if (!r.ok())
        return in.refuse("short or unterminated");
    return true;
}

bool DecodeGenericGump(PacketIn& in, GenericGumpPacket& out)
{
    // The gump manager reads the packet whole, every count and length checked.
    out.bytes = in.bytes;
    // The pointer is to the received packet, not a copy, so it must not be kept past applying the
    // packet.
    out.length = in.length;
    return true;
}

bool DecodeMapCourse(PacketIn& in, MapCoursePacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.action = r.u8();
    out.pin = r.u8();
    out.x = r.u16be();
    out.y = r.u16be();
    return true;
}

bool DecodeRegionInfo(PacketIn& in, RegionInfoPacket&)
{
    ByteReader& r = in.payload;
    // Every field is read and discarded, 109 bytes in all: 2 bytes, a 40-byte text, 20 bytes,
    // another 40-byte text, then 7 bytes. A short packet is still accepted.
    r.skip(2);
    r.fixedString(40);
    r.skip(4 + 6 * 2 + 4);
    r.fixedString(40);
    r.skip(3 * 2 + 1);
    return true;
}
