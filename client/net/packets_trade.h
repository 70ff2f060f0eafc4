/** @file Secure trading, vendor buy and sell lists, purchase results and the skill list as decoded values; the trade cancel. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/** Rows of the player's skill table. */
constexpr size_t kSkillRows = 50;

/** 0x6F: a trade opens (action 0), closes (1) or changes its checks (2). */
struct SecureTradePacket {
    uint8_t action = 0;
    /** The partner (action 0) or the trade's container. */
    uint32_t serial = 0;
    /** The two containers (action 0) or the two checks. */
    uint32_t first = 0, second = 0;
    /** The partner's name (action 0), at most 29 characters. */
    std::string name;
};
bool DecodeSecureTrade(PacketIn& in, SecureTradePacket& out);

/** 0x74: prices and texts for a vendor container's items, in the container's order. */
struct BuyListPacket {
    uint32_t container = 0;
    std::vector<std::pair<uint32_t, std::string>> entries;
};
bool DecodeBuyList(PacketIn& in, BuyListPacket& out);

/** One entry of a vendor's sell list as sent. */
struct SellRecord {
    uint32_t serial = 0;
    uint16_t graphic = 0, hue = 0, amount = 0, price = 0;
    std::string name;
};

/** 0x9E: what a vendor buys from the player; never for vendor 0 or without entries. */
struct SellListPacket {
    uint32_t vendor = 0;
    std::vector<SellRecord> records;
};
bool DecodeSellList(PacketIn& in, SellListPacket& out);

/** 0x3B: the vendor took the purchase (flag 1) or closes its shop (flag 0). */
struct BuyResultPacket {
    uint32_t vendor = 0;
    uint8_t flag = 0;
};
bool DecodeBuyResult(PacketIn& in, BuyResultPacket& out);

/** 0x3A: skill names (kind 0xFE), one changed skill (0xFF), or a list of skill rows (any other kind). */
struct SkillsPacket {
    struct Name {
        uint8_t used = 0;
        /** At most 79 characters. */
        std::string name;
    };
    struct Row {
        /** 1-based; rows past the table stay in the list. */
        uint16_t number = 0;
        uint16_t value = 0, base = 0;
        uint8_t lock = 0;
    };
    uint8_t kind = 0;
    /** Kind 0xFE: at most kSkillRows names. */
    std::vector<Name> names;
    /** Kind 0xFF: the 0-based index (inside the table) and its row (number unused). */
    uint16_t index = 0;
    Row change;
    /** Other kinds: at most 50 rows, up to the first number 0. */
    std::vector<Row> rows;
};
bool DecodeSkills(PacketIn& in, SkillsPacket& out);

/** What the client does with a 0x3A by its kind. */
enum class SkillsKind : uint8_t {
    List,       // 0: the player's values
    OthersList, // 1: another character's, in a window of its own
    Names,      // 0xFE: the skills' names
    OneChange,  // 0xFF: one of the player's skills changed
    Other,      // any other kind: a list, read and not applied
    Count,
};
SkillsKind SkillsKindOf(uint8_t kind);

/** Sends the trade cancel (0x6F action 1) for the trade's first container. */
void SendSecureTradeCancel(uint32_t firstContainer);
