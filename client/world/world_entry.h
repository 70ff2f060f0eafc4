/** @file What entering the world leaves behind for the rest of the client: the player's serial, the map's extents, the global light, the season rule and the feature flag. */
#pragma once

#include <cstdint>

/** The player's serial (login confirm). */
extern uint32_t PlayerSerial;
/** The four map-extent values of the login confirm and 0x76. */
extern uint16_t MapExtents[4];
/** The global light level (0x4F). */
extern uint8_t GlobalLightLevel;
/** While set, the stored global light level is 0. */
extern bool GlobalLightOverride;
/** Allows season 4 to be taken (the season itself is the seasonal art's SeasonValue). */
extern bool AllowSeasonFour;
/** The world was entered (login confirm on the active connection). */
extern bool WorldEntered;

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
 * A logout: nothing of the session stays. The world is left (ResetWorldState), then the whole game
 * state (skills, clock...), what entering the world left, the page target and the messenger's
 * messages and address book start over, and a message socket is made anew. The one place the
 * logout empties the session's tables.
 */
void ResetSessionState();
