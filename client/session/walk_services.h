/** @file The player's walk and the world's requests over the main connection, and what the walk takes from the pointer and the sound. */
#pragma once

#include "client/core/service_slot.h"

#include <cstdint>

class WalkServices;
class WorldNetServices;

/**
 * What the player's walk takes from the pointer and the sound: whether the pointer lies inside
 * the walk ellipse around the view centre (a step asked with run -1, or one the server walks, runs
 * when it does not) and the fall sound played when sound is on. The wiring installs them; by
 * default the pointer counts as near and no fall sound plays. Main thread only.
 */
class WalkClient {
public:
    virtual ~WalkClient() = default;
    virtual bool PointerNearCenter() { return true; }
    virtual void PlaySoundIfOn(int32_t /*sound*/) {}
};
ServiceSlot<WalkClient>& walkClientSlot();

/** The walk's view of the player and the connection (the wiring installs it into the walk). */
WalkServices& ConnectionWalkServices();
/** The world's use and pick-up requests, sent over the main connection. */
WorldNetServices& ConnectionWorldRequests();
