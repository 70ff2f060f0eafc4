/** @file What entering the world leaves behind for the rest of the client: the player's serial, the map's extents, the global light, the season rule and the feature flag. */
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
