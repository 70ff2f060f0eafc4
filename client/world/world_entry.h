/** @file What entering the world leaves behind for the rest of the client: the player's serial, the map's extents, the global light, the season rule and the feature flag; and the one reset of a session's state. */
#pragma once

#include <array>
#include <cstdint>

/** What the login confirm and the world packets after it leave: one instance, main thread only. */
struct WorldEntryState {
    /** The player's serial (login confirm). */
    uint32_t playerSerial = 0;
    /** The four map-extent values of the login confirm and 0x76. */
    std::array<uint16_t, 4> mapExtents{};
    /** The global light level (0x4F). */
    uint8_t globalLightLevel = 0;
    /** While set, the stored global light level is 0. */
    bool globalLightOverride = false;
    /** The world was entered (login confirm on the active connection). */
    bool entered = false;
    /** The feature flag of 0xB9 (bit 0: the chat button). */
    int32_t featureFlag = 0;

    bool operator==(const WorldEntryState&) const = default;
    bool IsFresh() const { return *this == WorldEntryState{}; }
};
WorldEntryState& WorldEntry();

/** Allows season 4 to be taken (the season itself is the seasonal art's SeasonValue). */
extern bool AllowSeasonFour;

int32_t GetFeatureFlag();
void SetFeatureFlag(int32_t flag);

/** Forgets the values above and the season (tests; a new login). */
void ResetWorldEntryState();

/**
 * Leaving a world (a logout, or a switch to another shard): nothing of that world stays. Every world
 * object but the player goes; the combat and follow state, the open target request (its cursor
 * and placement preview) with the last target, the prompt, the name and board requests, the last
 * status block and the party are cleared; the map blocks and the walk start over.
 */
void ResetWorldState();

/**
 * A logout: nothing of the session stays. The world is left (ResetWorldState), then every state
 * object of the session below the windows is reset to a fresh one (see world_entry.cpp). The one
 * place the logout empties the session's tables.
 */
void ResetSessionState();
