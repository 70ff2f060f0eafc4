/** @file A switch between open shard connections: the world dropped, the player's state kept per connection, the connection menu. */
#pragma once

#include <functional>

class CServerSession;

/**
 * Releases the world for a switch, then runs `then` (which makes the other connection active):
 * every window of the world (the pointer arrow too) closes while the connection left behind is
 * still the active one, then the player's worn items and every other object go (the player
 * stays, redrawn), the map blocks and the walk start over. Inside an input event all of it waits
 * for the event's end.
 */
void DropWorldForSwitch(std::function<void()> then);
/** Copies the player's state (serial, position, direction, notoriety) into a connection's entry. */
void SavePlayerStateInto(CServerSession& session);
/** Puts a connection's saved player state back onto the player (serial, notoriety, position and the view on it). */
void RestorePlayerStateFrom(const CServerSession& session);
/** The played character's name kept with the connection left and taken from the one switched to. */
void SwitchPlayedCharacterName(CServerSession* left, const CServerSession& to);
