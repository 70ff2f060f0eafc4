/** @file Target requests, placement previews, pickers, prompts, text queries, name answers and walk-to requests as decoded values; the target answer. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstdint>
#include <string>
#include <vector>

/** 0x6C: the server asks for a target. */
struct TargetRequestPacket {
    uint8_t cursorType = 0;
    uint32_t targetId = 0;
    uint8_t cursorFlag = 0;
};
bool DecodeTargetRequest(PacketIn& in, TargetRequestPacket& out);

/** 0x99: a target that places a multi, shown as a preview at the offsets. */
struct MultiPlacementPacket {
    uint8_t cursorType = 0;
    uint32_t targetId = 0;
    uint16_t multi = 0;
    int16_t dx = 0, dy = 0, dz = 0;
};
bool DecodeMultiPlacement(PacketIn& in, MultiPlacementPacket& out);

/** 0xB4: a target with a preview of objects, five words a record. */
struct TargetWithPreviewPacket {
    uint8_t cursorType = 0;
    uint32_t targetId = 0;
    int16_t dx = 0, dy = 0, dz = 0;
    uint16_t count = 0;
    /** count * 5 values. */
    std::vector<int32_t> records;
};
bool DecodeTargetWithPreview(PacketIn& in, TargetWithPreviewPacket& out);

/** 0x7C: an object or string picker (a menu without entries is a string picker). */
struct PickerMenuPacket {
    uint32_t serial = 0;
    uint16_t menuId = 0;
    std::string question;
    struct Entry {
        uint16_t graphic = 0;
        uint16_t hue = 0;
        std::string text;
    };
    std::vector<Entry> entries;
    /** An object picker when the first entry has a graphic, else a string picker. */
    bool objects = false;
};
bool DecodePickerMenu(PacketIn& in, PickerMenuPacket& out);

/** 0x95: a hue picker for an item. */
struct HuePickerPacket {
    uint32_t serial = 0;
    uint16_t value = 0;
    uint16_t graphic = 0;
};
bool DecodeHuePicker(PacketIn& in, HuePickerPacket& out);

/** 0x9A and 0xC2: a prompt for a line of text. */
struct PromptPacket {
    bool unicode = false;
    uint32_t serial = 0;
    uint32_t promptId = 0;
};
bool DecodePrompt(PacketIn& in, PromptPacket& out);
bool DecodeUnicodePrompt(PacketIn& in, PromptPacket& out);

/** 0xAB: a text query window. */
struct StringQueryPacket {
    uint32_t serial = 0;
    uint16_t queryId = 0;
    std::string question;
    uint8_t buttons = 0;
    uint8_t entryKind = 0;
    uint32_t editLimit = 0;
    std::string description;
};
bool DecodeStringQuery(PacketIn& in, StringQueryPacket& out);

/** 0x98: the name of a mobile the client asked for. */
struct MobileNamePacket {
    uint32_t serial = 0;
    std::string name;
};
bool DecodeMobileName(PacketIn& in, MobileNamePacket& out);

/** 0x38: the player walks to a location. */
struct WalkToLocationPacket {
    uint16_t x = 0, y = 0, z = 0;
};
bool DecodeWalkToLocation(PacketIn& in, WalkToLocationPacket& out);

/**
 * Sends the target answer (0x6C) on the main connection (nothing without one): type 0 an object,
 * 1 a location; x = y = 0xFFFF cancels.
 */
void SendTargetAnswer(uint8_t type, uint32_t targetId, uint8_t cursorFlag, uint32_t serial, uint16_t x, uint16_t y,
                      uint16_t z, uint16_t graphic);
