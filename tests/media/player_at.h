/** @file The world's player standing on a cell for one test: sound and music ask where it stands. */
#pragma once

#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tests/support/slot_check.h"

#include <cstdint>

namespace mediatest {

/**
 * Makes the world's player and stands it on (x, y); the world is emptied again after (the player
 * goes without game windows to close).
 */
class PlayerAt {
public:
    PlayerAt(int16_t x, int16_t y)
    {
        testsupport::ExpectDefault("world gumps");
        CPlayerMobile* player = CObjectManager::CreatePlayer(1, 400);
        player->locX = x;
        player->locY = y;
    }
    ~PlayerAt() { CObjectManager::shutdown(); }
    PlayerAt(const PlayerAt&) = delete;
    PlayerAt& operator=(const PlayerAt&) = delete;
};

} // namespace mediatest
