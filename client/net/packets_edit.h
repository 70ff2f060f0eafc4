/** @file Server packets of the edit server, decoded: multi layouts, skill texts, tile data groups, art, and the edit records the client only reads. */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** 0x92: a multi's part records, already in the little-endian layout of the multi data file. */
struct MultiDataPacket {
    uint32_t multi = 0;
    uint32_t extra = 0;
    std::vector<uint8_t> records;
};

/** 0x94: a skill's text as sent (points into the packet). */
struct SkillDataPacket {
    uint8_t skill = 0;
    uint32_t extra = 0;
    const uint8_t* text = nullptr;
    size_t length = 0;
};

/**
 * 0x41: one group of 32 tile data entries, in the little-endian layout of the tile data file.
 * Decoded only with an edit server; without one the packet is passed over in silence.
 */
struct TileDataPacket {
    uint32_t group = 0;
    /** Groups from 512 on hold item entries, the ones below land entries. */
    bool items = false;
    std::vector<uint8_t> data;
};

/** 0x42: an art image (points into the packet), or none: the entry is emptied. */
struct ArtUpdatePacket {
    uint32_t id = 0;
    uint32_t extra = 0;
    bool none = false;
    const uint8_t* image = nullptr;
    uint32_t length = 0;
};

/** 0x3E, 0x3F, 0x40, 0x43, 0x44 and 0x45: read and checked; two of their values go to the edit hook. */
struct EditRecordPacket {
    uint32_t first = 0;
    uint32_t second = 0;
};

bool DecodeMultiData(PacketIn& in, MultiDataPacket& out);
bool DecodeSkillData(PacketIn& in, SkillDataPacket& out);
bool DecodeTileDataUpdate(PacketIn& in, TileDataPacket& out);
bool DecodeArtUpdate(PacketIn& in, ArtUpdatePacket& out);
/** The first two of eight values after a skipped u32. */
bool DecodeEditData3E(PacketIn& in, EditRecordPacket& out);
/** The first value and the count of 7-byte records, which must lie within the packet. */
bool DecodeEditData3F(PacketIn& in, EditRecordPacket& out);
/** The values before and after 64 three-byte records. */
bool DecodeEditData40(PacketIn& in, EditRecordPacket& out);
/** Two values, then 544 bytes. */
bool DecodeEditData43(PacketIn& in, EditRecordPacket& out);
/** Two values, then eight blocks of 34 u16 and 20 bytes. */
bool DecodeEditData44(PacketIn& in, EditRecordPacket& out);
/** One value (the second stays 0). */
bool DecodeEditData45(PacketIn& in, EditRecordPacket& out);
