/** @file A switch between open shard connections: the world dropped, the player's state kept per connection, the connection menu. */
#pragma once

class CServerSession;

/**
 * Releases the world for a switch: the container windows close, the player's worn items and
 * every other object go (the player stays, redrawn), the map blocks and the walk start over.
 */
void DropWorldForSwitch();
/** Copies the player's state (serial, position, direction, notoriety) into a connection's entry. */
void SavePlayerStateInto(CServerSession& session);
/** Puts a connection's saved player state back onto the player (serial, notoriety, position and the view on it). */
void RestorePlayerStateFrom(const CServerSession& session);
