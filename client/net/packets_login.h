/** @file The login packets: the shard and character lists, the refusals and notices, the relay; their decoders and the map block report. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** A character slot of a character list: an empty name marks a free slot. */
struct CharacterSlot {
    std::string name;     // at most 29 characters
    std::string password; // at most 29 characters
};

/** One start city: its index byte as received and "city: area". */
struct StartCity {
    uint8_t index = 0;
    std::string city; // at most 30 characters
    std::string area; // at most 30 characters
    std::string text; // "city: area"
};

/** One shard as a list packet gives it. */
struct ShardRecord {
    /** The index the select-server request sends back (0xA8: the entry's u16; 0x81: its value byte). */
    uint16_t index = 0;
    /** At most 15 characters; empty when the server gave none. */
    std::string name;
    /** The byte kept per shard (0xA8) or the value byte (0x81). */
    uint8_t value = 0;
    /** Hours from UTC (0x81: from the name's tail, when the list carries them). */
    int8_t timeZone = 0;
    /** The u32 kept per shard (0xA8; 0 for 0x81). */
    uint32_t extra = 0;
};

using CharacterSlots = std::array<CharacterSlot, 5>;

/** 0xA8: the shard list. */
struct ServerListPacket {
    uint8_t key = 0;
    /** At most 127 shards, never more than the packet holds. */
    std::vector<ShardRecord> shards;
};

/** 0xA9: the character list and the start cities. */
struct CharacterListPacket {
    /** The count byte the server sent (not checked against the named slots). */
    uint8_t count = 0;
    CharacterSlots slots{};
    std::vector<StartCity> cities;
};

/** 0x81: characters, shards and cities in one list. */
struct CharacterAndServerListPacket {
    uint8_t count = 0;
    uint8_t key = 0;
    CharacterSlots slots{};
    std::vector<ShardRecord> shards;
    std::vector<StartCity> cities;
};

/** 0x86: the character list after a delete. */
struct CharacterListUpdatePacket {
    uint8_t count = 0;
    CharacterSlots slots{};
};

/** 0x82, 0x85 and 0x53: one reason byte each. */
struct LoginRejectedPacket {
    uint8_t reason = 0;
};
struct CharacterErrorPacket {
    uint8_t reason = 0;
};
struct PopupMessagePacket {
    uint8_t reason = 0;
};

/** 0x8C: relay to the game server (address 0: the shard is full). */
struct RelayPacket {
    uint32_t address = 0;
    uint16_t port = 0;
    uint32_t key = 0;
};

/** 0x55 and 0xC6 carry nothing. */
struct LoginCompletePacket {};
struct MapReportRequestPacket {};

/** 0xA5: the address up to its terminator or the packet's end. */
struct OpenWebPagePacket {
    std::string address;
};

/** 0xA6: a tip (kind 0), a version notice (kind 1) or another notice. */
struct TipNoticePacket {
    uint8_t kind = 0;
    uint32_t number = 0;
    /** What the packet holds of the text, however long its length field says it is, up to a zero. */
    std::string text;
};

bool DecodeServerList(PacketIn& in, ServerListPacket& out);
bool DecodeCharacterList(PacketIn& in, CharacterListPacket& out);
bool DecodeCharacterAndServerList(PacketIn& in, CharacterAndServerListPacket& out);
bool DecodeCharacterListUpdate(PacketIn& in, CharacterListUpdatePacket& out);
bool DecodeLoginRejected(PacketIn& in, LoginRejectedPacket& out);
bool DecodeCharacterError(PacketIn& in, CharacterErrorPacket& out);
bool DecodePopupMessage(PacketIn& in, PopupMessagePacket& out);
bool DecodeRelay(PacketIn& in, RelayPacket& out);
bool DecodeLoginComplete(PacketIn& in, LoginCompletePacket& out);
bool DecodeMapReportRequest(PacketIn& in, MapReportRequestPacket& out);
bool DecodeOpenWebPage(PacketIn& in, OpenWebPagePacket& out);
bool DecodeTipNotice(PacketIn& in, TipNoticePacket& out);

/** The texts of the refusals, by reason. */
const char* LoginRejectedText(uint8_t reason);  // 0x82; null for 254
const char* CharacterErrorText(uint8_t reason); // 0x85

/** A map block whose digest disagrees with the table: packet 0xC5 on the main connection (none: nothing). */
void SendMapBlockReport(int32_t block, const uint8_t* data196);
