/** @file The page target: the customer of the page-queue call a game master works on, marked in the world drawing. */
#pragma once

#include <cstdint>

/** No page target. */
inline constexpr uint32_t kNoPageTarget = 0xFFFFFFFF;

/* The page target itself is the game state's pageTarget (game_state.h). */
