/** @file Speech from the server as plain values, and the player's Unicode speech request. */
#include "client/net/packets_speech.h"

#include "client/net/packet_buffer.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_table.h"

namespace {

/** The fields every speech packet starts with. */
template <class Packet>
void readSpeaker(ByteReader& in, Packet& out)
{
    out.serial = in.u32be();
    out.graphic = in.u16be();
    out.type = in.u8();
    out.hue = in.u16be();
    out.font = in.u16be();
}

/** Big-endian units up to a zero unit or the end, at most `limit` of them kept. */
std::u16string readUnits(ByteReader& in, size_t limit)
{
    std::u16string text;
    while (in.remaining() >= 2) {
        const char16_t unit = in.u16be();
        if (unit == 0)
            break;
        if (text.size() < limit)
            text.push_back(unit);
    }
    return text;
}

} // namespace

bool DecodeSpeech(PacketIn& in, SpeechPacket& out)
{
    ByteReader& r = in.payload;
    readSpeaker(r, out);
    out.name = r.fixedString(30);
    if (r.failed())
        return false;
    // The text runs to its terminator or to the packet's end, and is cut as Unicode speech is:
    // a text over a speaker shows a few lines, and the layout of a whole packet's takes seconds.
    while (r.remaining() > 0) {
        const char c = static_cast<char>(r.u8());
        if (c == 0)
            break;
        if (out.text.size() < kMaxSpeechUnits)
            out.text.push_back(c);
    }
    return true;
}

bool DecodeUnicodeSpeech(PacketIn& in, UnicodeSpeechPacket& out)
{
    ByteReader& r = in.payload;
    readSpeaker(r, out);
    r.copy(out.language, 4);
    out.language[4] = 0;
    out.name = r.fixedString(30);
    if (r.failed())
        return false;
    out.text = readUnits(r, kMaxSpeechUnits);
    return true;
}

bool DecodeLocalizedMessage(PacketIn& in, LocalizedMessagePacket& out)
{
    ByteReader& r = in.payload;
    readSpeaker(r, out);
    out.number = r.u32be();
    out.name = r.fixedString(30);
    if (r.failed())
        return false;
    out.arguments = readUnits(r, kMaxMessageArgumentUnits);
    return true;
}

bool DecodeLocalizedMessageAffix(PacketIn& in, LocalizedMessageAffixPacket& out)
{
    ByteReader& r = in.payload;
    readSpeaker(r, out);
    out.number = r.u32be();
    out.flags = r.u8();
    out.name = r.fixedString(30);
    out.affix = r.fixedString(1024);
    if (r.failed())
        return false;
    out.arguments = readUnits(r, kMaxMessageArgumentUnits);
    return true;
}

std::vector<uint8_t> BuildUnicodeSpeechRequest(uint8_t mode, uint16_t hue, uint16_t font, const char language[4],
                                               const std::u16string& text)
{
    std::vector<uint8_t> packet(16 + 2 * text.size() + 2);
    if (packet.size() > kMaxPacketSize)
        return {};
    StartPacket(packet.data(), PKT_UnicodeSpeechRequest);
    WritePacketU8(packet.data(), mode);
    WritePacketU16(packet.data(), hue);
    WritePacketU16(packet.data(), font);
    WritePacketBytes(packet.data(), language, 4);
    for (char16_t unit : text)
        WritePacketU16(packet.data(), unit);
    WritePacketU16(packet.data(), 0);
    return packet;
}
