/**
 * @file The state one session builds, as a list of owned parts with one reset each.
 *
 * Each part is a state object owned by the layer its members belong to (the world's objects, the
 * game state the packets keep, the connections, the windows...). The list is installed once, by
 * the wiring, in the order the resets run; a log-out and a test's start reset every part
 * (`ResetSession`), a switch to another shard drops the world of each part that has one
 * (`DropSessionWorld`). Program-lifetime state (settings, data files, fonts, the window) is none of
 * this and outlives sessions.
 */
#pragma once

#include <string>
#include <vector>

/** One owned part of a session's state. */
struct SessionStatePart {
    /** A short name, for reports and tests. */
    const char* name = "";
    /** Makes the part equal to a fresh one. */
    void (*reset)() = nullptr;
    /** Drops what belongs to the world of one shard and keeps the rest; null when nothing does. */
    void (*dropWorld)() = nullptr;
    /** Whether the part equals a fresh one. */
    bool (*isFresh)() = nullptr;
};

/** Installs the session's parts in the order their resets run; replaces an earlier list. */
void InstallSessionState(std::vector<SessionStatePart> parts);

/** The installed parts. */
const std::vector<SessionStatePart>& InstalledSessionState();

/** A log-out or a test's start: every part back to a fresh one, in order. */
void ResetSession();

/** A switch to another shard: every part drops the world it holds, in order. */
void DropSessionWorld();

/** The names of the parts that are not equal to fresh ones, in order. */
std::vector<std::string> StaleSessionState();
