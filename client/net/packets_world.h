/** @file Server packets of entering the world and of the world's objects, as plain values; the version and enter-world answers the client sends. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Entering the world and the player ---------------------------------------------------------

/** 0x1B: the player's serial, body and place, the map and its extents. */
struct LoginConfirmPacket {
    uint32_t serial = 0;
    uint16_t body = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    int16_t z = 0;
    uint8_t direction = 0;
    uint8_t map = 0;
    uint16_t extents[4] = {};
};
bool DecodeLoginConfirm(PacketIn& in, LoginConfirmPacket& out);

/** 0x20: the player put somewhere by the server. */
struct PlayerUpdatePacket {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint16_t hue = 0;
    uint8_t statusFlags = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t direction = 0;
    int8_t z = 0;
};
bool DecodePlayerUpdate(PacketIn& in, PlayerUpdatePacket& out);

/** 0x21: a step the server refused, and where the player stands. */
struct MoveRejectPacket {
    uint8_t sequence = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t direction = 0;
    int8_t z = 0;
};
bool DecodeMoveReject(PacketIn& in, MoveRejectPacket& out);

/** 0x22: a step acknowledged, with the player's notoriety. */
struct MoveAckPacket {
    uint8_t sequence = 0;
    uint8_t notoriety = 0;
};
bool DecodeMoveAck(PacketIn& in, MoveAckPacket& out);

/** 0x97: a step the server walks for the player. */
struct MovePlayerPacket {
    uint8_t direction = 0;
};
bool DecodeMovePlayer(PacketIn& in, MovePlayerPacket& out);

/** 0x4F: the global light level. */
struct GlobalLightPacket {
    uint8_t level = 0;
};
bool DecodeGlobalLight(PacketIn& in, GlobalLightPacket& out);

/** 0x76: another map and its extents. */
struct Id76Packet {
    uint8_t map = 0;
    uint16_t extents[4] = {};
};
bool DecodeId76(PacketIn& in, Id76Packet& out);

/** 0xBC: the season (as sent: 5 and above are taken as 0 when applied) and whether its sound plays. */
struct SeasonPacket {
    uint8_t season = 0;
    uint8_t sound = 0;
};
bool DecodeSeason(PacketIn& in, SeasonPacket& out);

/** 0xB9: the feature flags. */
struct FeatureFlagsPacket {
    uint16_t flags = 0;
};
bool DecodeFeatureFlags(PacketIn& in, FeatureFlagsPacket& out);

/** 0xBA: the pointer arrow shown at (x, y) or hidden. */
struct PointerArrowPacket {
    bool show = false;
    uint16_t x = 0;
    uint16_t y = 0;
};
bool DecodePointerArrow(PacketIn& in, PointerArrowPacket& out);

/** 0xBD: the server asks for the client's version (no fields). */
struct ClientVersionRequestPacket {};
bool DecodeClientVersionRequest(PacketIn& in, ClientVersionRequestPacket& out);

/** 0xBE: the server asks for the version with a value to echo. */
struct VersionQueryPacket {
    uint32_t value = 0;
};
bool DecodeVersionQuery(PacketIn& in, VersionQueryPacket& out);

/** 0x28 and 0x29: no fields; the client takes them and does nothing. */
struct SharedReferenceClearPacket {};
bool DecodeSharedReferenceClear(PacketIn& in, SharedReferenceClearPacket& out);

// ---- Objects ----------------------------------------------------------------------------------

/** 0x1A: an item or multi in the world; the optional fields as their flag bits say. */
struct ObjectInfoPacket {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint16_t amount = 1;
    int8_t graphicOffset = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t direction = 0;
    int8_t z = 0;
    uint16_t hue = 0;
    uint8_t statusFlags = 0;
};
bool DecodeObjectInfo(PacketIn& in, ObjectInfoPacket& out);

/** 0x1D: an object goes. */
struct DeleteObjectPacket {
    uint32_t serial = 0;
};
bool DecodeDeleteObject(PacketIn& in, DeleteObjectPacket& out);

/** 0x24: a container's gump (serial 0xFFFFFFFF: a gump of its own). */
struct OpenContainerPacket {
    uint32_t serial = 0;
    uint16_t gumpId = 0;
};
bool DecodeOpenContainer(PacketIn& in, OpenContainerPacket& out);

/** An item inside a container (0x25, and each of 0x3C's). */
struct ContainerItemFields {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    int8_t graphicOffset = 0;
    uint16_t amount = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint32_t container = 0;
    uint16_t hue = 0;
};

/** 0x25: one item put into a container. */
struct ContainerItemPacket {
    ContainerItemFields item;
};
bool DecodeContainerItem(PacketIn& in, ContainerItemPacket& out);

/** 0x3C: a container's contents; the count is cut to the whole items the packet holds. */
struct ContainerContentsPacket {
    std::vector<ContainerItemFields> items;
};
bool DecodeContainerContents(PacketIn& in, ContainerContentsPacket& out);

/** 0x27: the pick-up waiting for its answer was refused. */
struct PickUpRejectedPacket {
    uint8_t reason = 0;
};
bool DecodePickUpRejected(PacketIn& in, PickUpRejectedPacket& out);

/** 0x39: a group change (0 with 0 or 1: refused or removed; else the player and the other member). */
struct GroupPacket {
    uint32_t first = 0;
    uint32_t second = 0;
};
bool DecodeGroup(PacketIn& in, GroupPacket& out);

/** A mobile's record of 0x77 and 0x78. */
struct MobileFields {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    int8_t z = 0;
    uint8_t direction = 0;
    uint16_t hue = 0;
    uint8_t statusFlags = 0;
    uint8_t notoriety = 0;
};

/** 0x77: a mobile moved. */
struct MobileMovingPacket {
    MobileFields mobile;
};
bool DecodeMobileMoving(PacketIn& in, MobileMovingPacket& out);

/** One worn item of 0x78: the graphic without its hue bit, the hue 0 when none was sent. */
struct WornItemFields {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t layer = 0;
    uint16_t hue = 0;
};

/**
 * 0x78: a mobile in sight and what it wears, up to the zero serial or to the last whole item (a
 * cut item at the end is left out; the mobile still counts).
 */
struct MobileIncomingPacket {
    MobileFields mobile;
    std::vector<WornItemFields> worn;
};
bool DecodeMobileIncoming(PacketIn& in, MobileIncomingPacket& out);

/** One layer of 0x89 (never layer 0, which ends the list). */
struct CorpseLayerFields {
    uint8_t layer = 0;
    uint32_t item = 0;
};

/** 0x89: the items a corpse shows by layer, at most 40. */
struct CorpseEquipmentPacket {
    uint32_t serial = 0;
    std::vector<CorpseLayerFields> layers;
};
bool DecodeCorpseEquipment(PacketIn& in, CorpseEquipmentPacket& out);

/** 0x90: the details of a map item (the gump's graphic first). */
struct MapDetailsPacket {
    uint32_t serial = 0;
    uint16_t values[7] = {};
};
bool DecodeMapDetails(PacketIn& in, MapDetailsPacket& out);

/** 0xB7: a help text for an object at the pointer. */
struct HelpTextPacket {
    uint32_t serial = 0;
    std::u16string text;
};
bool DecodeHelpText(PacketIn& in, HelpTextPacket& out);

/** 0xC4: an object's mark switched on or off (serial 0xFFFFFFFF: every mark goes). */
struct IdC4Packet {
    uint32_t serial = 0;
    uint8_t on = 0;
};
bool DecodeIdC4(PacketIn& in, IdC4Packet& out);

// ---- What the client sends ----------------------------------------------------------------------

/** 0xBD with the version text, or 0xBE echoing the value when one is given. */
void BuildVersionPacket(uint8_t* packet, const char* version, const uint32_t* echo);
/** 0xBF sub 5: the play window's size. */
void BuildScreenSizePacket(uint8_t* packet, uint32_t width, uint32_t height);
/** 0xBF sub 11: the user's language code (four bytes). */
void BuildLanguagePacket(uint8_t* packet, const char language[4]);
