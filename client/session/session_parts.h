/** @file The client's session parts: every owned state object one session builds, in the order their resets run. */
#pragma once

#include "client/core/session_state.h"

#include <vector>

/**
 * The parts, in the order their resets run: the target cursor and the world's target first, then
 * what a world holds (the game state, the placement preview, the objects, the map view, the walk,
 * the application's war mode and speech pacing, the path search, the weather, the marked mobiles,
 * the world entry), the windows (with the pointer arrow), the desktop's state and the journal,
 * the messenger's store, the connections and the message line, the renderer's scene and the world
 * view's values, and last what the windows leave (the server's windows, the containers' cascade,
 * the macro pause, the windows' requests, the speech display and the chat's translations). The
 * windows close before the connections go, so that what they send on closing reaches this
 * session's server and nothing of it waits for the next one.
 */
std::vector<SessionStatePart> ClientSessionParts();

/**
 * Every window of the world, the pointer arrow too: the next session, or the shard switched to,
 * was never pointed anywhere. What the windows send on closing goes to the active connection.
 */
void CloseSessionWindows();
