/** @file The chat packets: decoding what the server sends, building the chat command. */
#include "client/net/packets_chat.h"

#include <algorithm>

namespace {

/**
 * Zero-terminated big-endian UTF-16 text: read up to its zero unit (or the packet's end, when the
 * terminator is missing), keeping the first `keep` units.
 */
std::u16string cutU16(ByteReader& r, size_t keep)
{
    // Units past `keep` are still read and dropped, so the reader always stops just after the
    // terminator and the next string starts in the right place. For example, with keep 1023 and
    // 1500 units sent, 1023 are kept and all 1500 plus the zero are consumed.
    std::u16string text;
    // A lone trailing byte fails has(2) and is left unread.
    while (r.has(2)) {
        const char16_t unit = static_cast<char16_t>(r.u16be());
        if (unit == 0)
            break;
        if (text.size() < keep)
            text.push_back(unit);
    }
    return text;
}

// The four bytes are copied as sent, zero bytes included. The fifth byte always terminates, so the
// field can be read as a C string.
void readLanguage(ByteReader& r, char (&language)[5])
{
    for (size_t i = 0; i < 4; ++i)
        language[i] = static_cast<char>(r.u8());
    language[4] = '\0';
}

} // namespace

// The type comes before the language here, while a 0xB3 from the server puts the language first.
// Two strings follow, each read up to its own terminator.
bool DecodeChatMessage(PacketIn& in, ChatMessagePacket& out)
{
    ByteReader& r = in.payload;
    out.type = r.u16be();
    readLanguage(r, out.language);
    // The strings are read only after a whole header.
    if (r.failed())
        return true;
    // Reading the first string through its zero unit leaves the reader at the start of the second.
    out.first = cutU16(r, kChatStringUnits);
    out.second = cutU16(r, kChatStringUnits);
    return true;
}

// The ranges are tested before the switch. For example, 40 gives Notice, 38 gives UserLine, and 0
// or 1002 give Other because no case names them.
ChatMessageKind ChatMessageKindOf(uint16_t type)
{
    if ((type >= 1 && type <= 36) || type == 40 || type == 41)
        return ChatMessageKind::Notice;
    switch (type) {
    case 37:
    case 38:
    case 39: return ChatMessageKind::UserLine;
    case 1000: return ChatMessageKind::ConferenceAdded;
    case 1001: return ChatMessageKind::ConferenceRemoved;
    case 1003: return ChatMessageKind::NamePrompt;
    case 1004: return ChatMessageKind::Close;
    case 1005: return ChatMessageKind::Open;
    case 1006: return ChatMessageKind::SetUser;
    case 1007: return ChatMessageKind::UserLeft;
    case 1008: return ChatMessageKind::UsersCleared;
    case 1009: return ChatMessageKind::ConferenceJoined;
    default: return ChatMessageKind::Other;
    }
}

// The single string is read only when the language and type were both present.
bool DecodeChatLine(PacketIn& in, ChatLinePacket& out)
{
    ByteReader& r = in.payload;
    readLanguage(r, out.language);
    out.type = r.u16be();
    if (r.failed())
        return true;
    out.text = cutU16(r, kChatStringUnits);
    return true;
}

// Only the first byte is kept; the rest of the payload stays unread.
bool DecodeOpenChatReply(PacketIn& in, OpenChatReplyPacket& out)
{
    out.first = in.payload.u8();
    return true;
}

// The length counts the whole packet: one id byte, two length bytes and four language bytes, then
// two bytes each for the letter, the argument units and the terminator. For example, a two-unit
// argument gives 7 + 2*(2+2) = 15 bytes.
std::vector<uint8_t> BuildChatCommandPacket(const char language[4], char16_t letter, const std::u16string& argument)
{
    // The cap of 2047 units limits the packet to 7 + 2*2049 = 4105 bytes, which fits the 16-bit
    // length field.
    const size_t units = std::min(argument.size(), kChatArgumentUnits);
    const size_t length = 7 + 2 * (units + 2);
    std::vector<uint8_t> packet;
    packet.reserve(length);
    packet.push_back(0xB3);
    packet.push_back(static_cast<uint8_t>(length >> 8));
    packet.push_back(static_cast<uint8_t>(length));
    for (size_t i = 0; i < 4; ++i)
        packet.push_back(language != nullptr ? static_cast<uint8_t>(language[i]) : 0);
    auto unit = [&packet](char16_t c) {
        packet.push_back(static_cast<uint8_t>(c >> 8));
        packet.push_back(static_cast<uint8_t>(c));
    };
    unit(letter);
    for (size_t i = 0; i < units; ++i)
        unit(argument[i]);
    unit(0);
    return packet;
}
