/** @file The chat packets as decoded values (0xB2 messages, 0xB3 lines, the server's 0xB5) and the chat command the client sends. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** A chat string from the server keeps at most this many units (its buffer holds one more, the terminator). */
constexpr size_t kChatStringUnits = 1023;

/** 0xB2: a numbered notice, a user's line, a list change or a window command, with two strings. */
struct ChatMessagePacket {
    uint16_t type = 0;
    /** The four language bytes as sent, terminated. */
    char language[5] = {};
    std::u16string first;
    std::u16string second;
};
bool DecodeChatMessage(PacketIn& in, ChatMessagePacket& out);

/** What the client does with a 0xB2 by its type: each kind its own action, every other type an error line. */
enum class ChatMessageKind : uint8_t {
    Notice,            // 1-36, 40, 41: a numbered notice with the two strings
    UserLine,          // 37-39: a user's line
    ConferenceAdded,   // 1000
    ConferenceRemoved, // 1001
    NamePrompt,        // 1003
    Close,             // 1004
    Open,              // 1005
    SetUser,           // 1006
    UserLeft,          // 1007
    UsersCleared,      // 1008
    ConferenceJoined,  // 1009
    Other,             // any other type
    Count,
};
ChatMessageKind ChatMessageKindOf(uint16_t type);

/** 0xB3 from the server: a plain line for the chat window in the colours of its type. */
struct ChatLinePacket {
    char language[5] = {};
    uint16_t type = 0;
    std::u16string text;
};
bool DecodeChatLine(PacketIn& in, ChatLinePacket& out);

/** 0xB5 from the server: read and ignored (its first byte is kept). */
struct OpenChatReplyPacket {
    uint8_t first = 0;
};
bool DecodeOpenChatReply(PacketIn& in, OpenChatReplyPacket& out);

/** A chat command's argument is cut to this many units. */
constexpr size_t kChatArgumentUnits = 2047;

/**
 * 0xB3 to the server: the four language bytes, the command letter and its argument as UTF-16,
 * then a zero unit.
 */
std::vector<uint8_t> BuildChatCommandPacket(const char language[4], char16_t letter, const std::u16string& argument);
