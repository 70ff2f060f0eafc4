/** @file Decoders of target requests, placement previews, pickers, prompts, text queries, name answers and walk-to requests; the target answer. */
#include "client/net/packets_targets.h"

#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"

#include <algorithm>

namespace {

// Decodes the target, placement, picker, prompt, query, name and walk-to packets into plain
// values, and sends the target answer. Each decoder reads its fields in wire order from
// in.payload. The decoders whose size comes from a count or a length (preview records, picker
// entries, the string query and the mobile name) check the reader and refuse a packet that is too
// short. The fixed-size decoders return true regardless. Both prompt packets share decodePrompt,
// and the Unicode form differs only in skipping four more bytes. SendTargetAnswer builds its
// packet into a stack buffer and hands that buffer to gamepackets::sendBuilt.
bool decodePrompt(PacketIn& in, PromptPacket& out, bool unicode)
{
    ByteReader& r = in.payload;
    out.unicode = unicode;
    out.serial = r.u32be();
    out.promptId = r.u32be();
    // The third u32 is read and discarded. No prompt text is read in either form; the Unicode form
    // only skips four more bytes.
    r.u32be();
    if (unicode)
        r.skip(4);
    return true;
}

} // namespace

bool DecodeTargetRequest(PacketIn& in, TargetRequestPacket& out)
{
    ByteReader& r = in.payload;
    out.cursorType = r.u8();
    out.targetId = r.u32be();
    out.cursorFlag = r.u8();
    return true;
}

bool DecodeMultiPlacement(PacketIn& in, MultiPlacementPacket& out)
{
    ByteReader& r = in.payload;
    out.cursorType = r.u8();
    out.targetId = r.u32be();
    // The twelve bytes between the target id and the multi's graphic are skipped unread.
    r.skip(12);
    out.multi = r.u16be();
    out.dx = r.s16be();
    out.dy = r.s16be();
    out.dz = r.s16be();
    return true;
}

bool DecodeTargetWithPreview(PacketIn& in, TargetWithPreviewPacket& out)
{
    ByteReader& r = in.payload;
    out.cursorType = r.u8();
    out.targetId = r.u32be();
    out.dx = r.s16be();
    out.dy = r.s16be();
    out.dz = r.s16be();
    out.count = r.u16be();
    // Five words a record: a count the packet cannot hold is refused before anything is reserved for it.
    const size_t values = static_cast<size_t>(out.count) * 5;
    if (!r.has(values * 2))
        return in.refuse("record count past the packet");
    out.records.reserve(values);
    // The records are stored flat, five words each: a count of 3 gives 15 words, with record i
    // starting at records[5 * i].
    for (size_t i = 0; i < values; ++i)
        out.records.push_back(r.u16be());
    return true;
}

bool DecodePickerMenu(PacketIn& in, PickerMenuPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.menuId = r.u16be();
    const uint8_t questionLength = r.u8();
    // The question's length is the single byte before it, so the question holds at most 255 bytes.
    out.question = r.fixedString(questionLength);
    const uint8_t count = r.u8();
    // The loop stops once a read has failed, so an overstated count byte of up to 255 adds at most
    // one partial entry before the refusal below.
    for (size_t i = 0; i < count && r.ok(); ++i) {
        PickerMenuPacket::Entry entry;
        entry.graphic = r.u16be();
        entry.hue = r.u16be();
        const uint8_t n = r.u8();
        entry.text = r.fixedString(n);
        out.entries.push_back(std::move(entry));
    }
    if (!r.ok())
        return in.refuse("entries past the packet");
    // A menu without entries is a string picker with nothing to tick.
    out.objects = !out.entries.empty() && out.entries[0].graphic != 0;
    return true;
}

bool DecodeHuePicker(PacketIn& in, HuePickerPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.value = r.u16be();
    out.graphic = r.u16be();
    return true;
}

bool DecodePrompt(PacketIn& in, PromptPacket& out)
{
    return decodePrompt(in, out, false);
}

bool DecodeUnicodePrompt(PacketIn& in, PromptPacket& out)
{
    return decodePrompt(in, out, true);
}

bool DecodeStringQuery(PacketIn& in, StringQueryPacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    out.queryId = r.u16be();
    const uint16_t questionLength = r.u16be();
    // Here the question's length is a u16 word, unlike the picker's single byte.
    out.question = r.fixedString(questionLength);
    out.buttons = r.u8();
    out.entryKind = r.u8();
    out.editLimit = r.u32be();
    const uint16_t descriptionLength = r.u16be();
    if (!r.ok())
        return in.refuse("short");
    // The description ends the packet: its terminator may be missing and its length may overstate it.
    out.description = r.fixedString(std::min<size_t>(descriptionLength, r.remaining()));
    return true;
}

bool DecodeMobileName(PacketIn& in, MobileNamePacket& out)
{
    ByteReader& r = in.payload;
    out.serial = r.u32be();
    // The name is looked for in all that remains after the serial.
    out.name = r.zeroTerminated(r.remaining());
    if (!r.ok())
        return in.refuse("short or unterminated");
    return true;
}

bool DecodeWalkToLocation(PacketIn& in, WalkToLocationPacket& out)
{
    ByteReader& r = in.payload;
    out.x = r.u16be();
    out.y = r.u16be();
    out.z = r.u16be();
    return true;
}

void SendTargetAnswer(uint8_t type, uint32_t targetId, uint8_t cursorFlag, uint32_t serial, uint16_t x, uint16_t y,
                      uint16_t z, uint16_t graphic)
{
    uint8_t buffer[32];
    // The builder is not told the buffer's size, so the 32 bytes must hold the whole target
    // response it writes.
    BuildTargetResponsePacket(buffer, type, targetId, cursorFlag, serial, x, y, z, graphic);
    gamepackets::sendBuilt(buffer);
}
