/** @file Mobile status and combat packets as read off the wire: status blocks, bars, deaths, worn items, war mode, combatant, animations and following. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstdint>
#include <string>

/** 0x11: a mobile's status block; the statistics only when `kind` is nonzero (zero otherwise). */
struct MobileStatusPacket {
    uint32_t serial = 0;
    /** At most 29 characters. */
    std::string name;
    uint16_t hits = 0, maxHits = 0;
    /** The status bar opens its name field. */
    bool rename = false;
    uint8_t kind = 0;
    uint8_t extra = 0;
    uint16_t strength = 0, dexterity = 0, intelligence = 0;
    uint16_t stamina = 0, maxStamina = 0, mana = 0, maxMana = 0;
    uint32_t gold = 0;
    uint16_t armour = 0;
    uint16_t weight = 0;
};

/** The six values of a mobile's three bars. */
struct StatusPairs {
    uint16_t hits = 0, maxHits = 0, mana = 0, maxMana = 0, stamina = 0, maxStamina = 0;
};
/** Which pairs a packet carried: all three (0x2D) or one (0xA1, 0xA2, 0xA3). */
enum class StatusPairKind : uint8_t { All, Hits, Mana, Stamina };

/** 0x2D, 0xA1, 0xA2, 0xA3: a mobile's bars; the pairs a packet does not carry stay zero. */
struct StatusPairsPacket {
    uint32_t serial = 0;
    StatusPairKind kind = StatusPairKind::All;
    StatusPairs pairs;
};

/** 0x2C: 1 is the resurrection menu's answer, anything else the player's death. */
struct DeathStatusPacket {
    uint8_t value = 0;
};

/** The layers a mobile wears items on. */
inline constexpr uint8_t kWornItemLayers = 30;

/** 0x2E: an item worn on a mobile's layer (below kWornItemLayers). */
struct WornItemPacket {
    uint32_t itemSerial = 0;
    /** The low 14 bits of the graphic field. */
    uint16_t graphic = 0;
    int8_t offset = 0;
    uint8_t layer = 0;
    uint32_t wearerSerial = 0;
    uint16_t hue = 0;
    /** The packet as received, for the drop line of a wearer that cannot take the item. */
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

/** 0x2F: the mobile the player turns to face. */
struct FacingTargetPacket {
    uint32_t serial = 0;
};

/** 0x30: the player's attack target. */
struct AttackTargetPacket {
    uint32_t serial = 0;
};

/** 0x31: the attack target is cleared. */
struct AttackTargetClearPacket {};

/** 0x72: the server's war mode and the three bytes it sends with it. */
struct WarModePacket {
    bool war = false;
    uint8_t bytes[3] = {};
};

/** 0xAA: the mobile the player fights (0 none). */
struct CombatantPacket {
    uint32_t serial = 0;
};

/** 0xAF: a mobile dies, leaving its corpse. */
struct DeathAnimationPacket {
    uint32_t serial = 0;
    uint32_t corpse = 0;
    uint32_t second = 0;
};

/** 0x6E: an animation a mobile plays. */
struct MobileAnimationPacket {
    uint32_t serial = 0;
    uint16_t action = 0;
    uint16_t frames = 0;
    uint16_t repeats = 0;
    uint8_t backwards = 0;
    uint8_t repeat = 0;
    uint8_t delay = 0;
};

/** 0x15: a mobile follows another; a zero serial ends the following. */
struct FollowPacket {
    uint32_t follower = 0;
    uint32_t followed = 0;
};

bool DecodeMobileStatus(PacketIn& in, MobileStatusPacket& out);
bool DecodeMobileAttributes(PacketIn& in, StatusPairsPacket& out);
bool DecodeHitsUpdate(PacketIn& in, StatusPairsPacket& out);
bool DecodeManaUpdate(PacketIn& in, StatusPairsPacket& out);
bool DecodeStaminaUpdate(PacketIn& in, StatusPairsPacket& out);
bool DecodeDeathStatus(PacketIn& in, DeathStatusPacket& out);
bool DecodeWornItem(PacketIn& in, WornItemPacket& out);
bool DecodeFacingTarget(PacketIn& in, FacingTargetPacket& out);
bool DecodeAttackTarget(PacketIn& in, AttackTargetPacket& out);
bool DecodeAttackTargetClear(PacketIn& in, AttackTargetClearPacket& out);
bool DecodeWarMode(PacketIn& in, WarModePacket& out);
bool DecodeCombatant(PacketIn& in, CombatantPacket& out);
bool DecodeDeathAnimation(PacketIn& in, DeathAnimationPacket& out);
bool DecodeMobileAnimation(PacketIn& in, MobileAnimationPacket& out);
bool DecodeFollow(PacketIn& in, FollowPacket& out);
