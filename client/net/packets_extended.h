/** @file The extended command packet (0xBF): its sub-commands read into one struct, and the client's own 0xBF answers. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/** The sub-commands of 0xBF, from the server and from the client. */
enum : uint16_t {
    kExtendedWalkKeys = 1,
    kExtendedWalkKey = 2,
    kExtendedMail = 3,
    kExtendedCloseGumps = 4,
    kExtendedParty = 6,
    kExtendedPointerReply = 7,
    kExtendedMap = 8,
    kExtendedMacro9 = 9,
    kExtendedMacro10 = 10,
    kExtendedStatusBarClosed = 12,
    kExtendedItemProperties = 0x10,
};

/** The party operations of sub-command 6 the server sends. */
enum : uint8_t {
    kPartyMemberList = 1,
    kPartyMemberLeft = 2,
    kPartyTell = 3,
    kPartyTellAll = 4,
    kPartyTellOther = 5,
    kPartyInvitation = 7,
};

/**
 * The sub-commands from the server the client reads and acts on, and the party operations among
 * them: the decoder passes over any other before it reads further, so a sub-command is taken
 * only once it is named here.
 */
inline constexpr uint16_t kExtendedSubsRead[] = {
    kExtendedWalkKeys, kExtendedWalkKey, kExtendedMail, kExtendedCloseGumps, kExtendedParty, kExtendedMap,
    kExtendedItemProperties,
};
inline constexpr uint8_t kPartyOperationsRead[] = {
    kPartyMemberList, kPartyMemberLeft, kPartyTell, kPartyTellAll, kPartyTellOther, kPartyInvitation,
};

/** Sub-command 6. */
struct PartyCommand {
    uint8_t operation = 0;
    /** List and left: the members as the server lists them (every one the count names). */
    std::vector<uint32_t> members;
    /** Left: who left; a message: its sender; the invitation: the inviter. */
    uint32_t serial = 0;
    /** A message's text (at most 2048 units). */
    std::u16string text;
};

/** Sub-command 0x10: an item's property list. */
struct ItemProperties {
    uint32_t serial = 0;
    uint32_t title = 0;
    /** Number and value, in the packet's order. */
    std::vector<std::pair<uint32_t, uint16_t>> properties;
    std::string crafter;
    bool hasCrafter = false;
    /** False when the list ended with the unidentified mark. */
    bool identified = true;
};

/** 0xBF as read: the sub-command and the fields of that sub-command (the others stay empty). */
struct ExtendedCommandPacket {
    uint16_t sub = 0;
    /** Walk keys: five keys; one more walk key: the key in [0]. */
    std::array<uint32_t, 5> walkKeys{};
    /** Mail: the address, the name, the subject and the body, each a 32-byte field. */
    std::array<std::string, 4> mail;
    /** Gump close: the gump id and the button it answers with. */
    uint32_t gumpId = 0;
    uint32_t button = 0;
    PartyCommand party;
    /** The map index. */
    uint8_t map = 0;
    ItemProperties item;
};

/**
 * Reads every sub-command the client acts on; any other sub-command (or party operation) is
 * dropped without a log line.
 */
bool DecodeExtendedCommand(PacketIn& in, ExtendedCommandPacket& out);

// Client answers, each sent on the main connection (nothing without one).

/** 0xBF sub-commands 9 and 10 (macro actions). */
void SendExtendedCommand9();
void SendExtendedCommand10();
void SendPartyAddMember(uint32_t serial);
void SendPartyRemoveMember(uint32_t serial);
void SendPartyMessageMember(uint32_t serial, const std::u16string& text);
void SendPartyMessageAll(const std::u16string& text);
void SendPartyLootPermission(uint8_t permission);
/** The acceptance, then the loot permission in a second packet. */
void SendPartyAcceptInvite(uint32_t inviter, uint8_t lootPermission);
void SendPartyDeclineInvite(uint32_t inviter);
/** Nothing before the game connection is past its login. */
void SendPointerGumpReply(uint8_t answer);
void SendStatusBarClosed(uint32_t serial);
