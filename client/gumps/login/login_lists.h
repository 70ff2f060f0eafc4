/** @file The login lists the login server sent (shards, characters, start cities), the shard sort and the relay flag. */
#pragma once

#include "client/net/packets_login.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Plain tables rebuilt by each list packet and read by the login screens. Every text is cut to
// its field and ends at its end (no padding). Main thread only.

/** One shard of the last shard list. */
struct ShardEntry {
    /** At most 15 characters; empty when the server gave none (the screens show "Unknown Server"). */
    std::string name;
    /** The index the select-server request sends back (0xA8: the entry's u16; 0x81: its value byte). */
    uint16_t index = 0;
    /** The byte kept per shard (0xA8) or the value byte (0x81). */
    uint8_t value = 0;
    /** Hours from UTC; 50 marks a shard the sort never moves forward. */
    int8_t timeZone = 0;
    /** The u32 kept per shard (0xA8; 0 for 0x81). */
    uint32_t extra = 0;
    /** Distance in hours from the local time zone (the sort key). */
    uint8_t distance = 0;
    /**
     * The (id, value) pair of the shard's item in the list window: (index, 0); when the index's
     * low byte is negative as a signed byte, (minus that byte, 995).
     */
    int32_t listId = 0;
    int32_t listValue = 0;
};

struct LoginLists {
    /** The shards as received. */
    std::vector<ShardEntry> shards;
    /** The order the shard window lists them in: positions in `shards`, nearest time zone first. */
    std::vector<size_t> shardOrder;
    /** The shard window is the sorted choice list of 0x81 (caption kShardChoiceCaption) rather than the shard map. */
    bool shardChoice = false;
    std::array<CharacterSlot, 5> characters{};
    /** The count byte the server sent (not checked against the named slots). */
    uint8_t characterCount = 0;
    /** The start cities in the order the creation screen offers them. */
    std::vector<StartCity> cities;
    /** False until a city list arrived: the start location sent is then 255. */
    bool cityListArrived = false;
    /** Time zones of the last 0xA8 list (the skip test of the 0x81 sort reads them), and whether one came. */
    std::vector<int8_t> lastShardListZones;
    bool shardListSeen = false;
};
LoginLists& TheLoginLists();
/** Empties the lists. */
void ResetLoginLists();

inline constexpr const char* kShardChoiceCaption = "Sorted by time zone.  Best service likely with first selection.";

/** The shard's distance in hours from the local time zone (both in hours from UTC), kept as a byte. */
uint8_t ShardDistance(int32_t shardTimeZone, int32_t localTimeZone);
/**
 * Sorts `order` (positions into shards) by distance: for each position from the first, the
 * remaining shard nearest in time swaps into it; ties keep the earlier shard; a shard whose
 * `skip` flag is set (time zone 50) is never picked.
 */
void SortShardOrder(const std::vector<ShardEntry>& shards, const std::vector<bool>& skip, std::vector<size_t>& order);
