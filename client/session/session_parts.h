/** @file The client's session parts: every owned state object one session builds, in the order their resets run. */
#pragma once

#include "client/core/session_state.h"

#include <vector>

/**
 * The parts, lowest first within what a world holds, the windows last: the game state (its target
 * request cancelled first), the placement preview, the world's objects, the map blocks, the walk,
 * the world entry, the messenger's store, the message line and the game's windows.
 */
std::vector<SessionStatePart> ClientSessionParts();
