/** @file Speech from the server (8-bit and Unicode speech, numbered messages with and without an affix) as plain values, and the player's Unicode speech request. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** 0x1C: 8-bit speech; the text runs to its terminator or the packet's end, cut at kMaxSpeechUnits. */
struct SpeechPacket {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t type = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
    std::string name;
    std::string text;
};
bool DecodeSpeech(PacketIn& in, SpeechPacket& out);

/** The most units of Unicode speech kept. */
inline constexpr size_t kMaxSpeechUnits = 2047;
/** The most units of a numbered message's arguments kept. */
inline constexpr size_t kMaxMessageArgumentUnits = 1024;

/** 0xAE: Unicode speech, cut at kMaxSpeechUnits units. */
struct UnicodeSpeechPacket {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t type = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
    /** Three letters and a terminator as sent (the fifth byte always zero). */
    char language[5] = {};
    std::string name;
    std::u16string text;
};
bool DecodeUnicodeSpeech(PacketIn& in, UnicodeSpeechPacket& out);

/** 0xC1: a numbered message and its tab-separated arguments. */
struct LocalizedMessagePacket {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t type = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
    uint32_t number = 0;
    std::string name;
    std::u16string arguments;
};
bool DecodeLocalizedMessage(PacketIn& in, LocalizedMessagePacket& out);

/** 0xCC: a numbered message with an 8-bit affix; flags bit 0 puts the affix first, 2 and 3 speak as the system. */
struct LocalizedMessageAffixPacket {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t type = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
    uint32_t number = 0;
    uint8_t flags = 0;
    std::string name;
    std::string affix;
    std::u16string arguments;
};
bool DecodeLocalizedMessageAffix(PacketIn& in, LocalizedMessageAffixPacket& out);

/**
 * Builds 0xAD in its plain UTF-16 form: mode, hue, font, the four bytes of the language and the
 * terminated text, its length left for CClientSock::SendPacket to set as with every builder. Empty
 * when the text would not fit a packet.
 */
std::vector<uint8_t> BuildUnicodeSpeechRequest(uint8_t mode, uint16_t hue, uint16_t font, const char language[4],
                                               const std::u16string& text);
