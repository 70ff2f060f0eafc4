/** @file What the player's walk takes from the pointer and the sound, in the running client. */
#pragma once

#include "client/session/walk_services.h"

#include <cstdint>

/** The player's walk: running by the pointer's distance from the centre, and the fall sound. */
class WalkClientOfTheMouseAndSound final : public WalkClient {
public:
    bool PointerNearCenter() override;
    void PlaySoundIfOn(int32_t sound) override;
};
