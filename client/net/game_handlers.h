/** @file Handlers of the game-phase server packets (status and combat, extended commands, effects, targets, windows, trade, edit data) and the client answers they own. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** Puts every handler of this file into the dispatch table. */
void InstallGameHandlers();

// Each handler takes the packet as received (byte 0 the id) and its length, reads it through the
// bounds-checked payload reader and drops what does not fit with a log line.

// Mobile status and combat.
void HandleMobileStatus(const uint8_t* packet, size_t length);
void HandleMobileAttributes(const uint8_t* packet, size_t length);
void HandleHitsUpdate(const uint8_t* packet, size_t length);
void HandleManaUpdate(const uint8_t* packet, size_t length);
void HandleStaminaUpdate(const uint8_t* packet, size_t length);
void HandleDeathStatus(const uint8_t* packet, size_t length);
void HandleWornItem(const uint8_t* packet, size_t length);
void HandleFacingTarget(const uint8_t* packet, size_t length);
void HandleAttackTarget(const uint8_t* packet, size_t length);
void HandleAttackTargetClear(const uint8_t* packet, size_t length);
void HandleWarMode(const uint8_t* packet, size_t length);
void HandleCombatant(const uint8_t* packet, size_t length);
void HandleDeathAnimation(const uint8_t* packet, size_t length);
void HandleMobileAnimation(const uint8_t* packet, size_t length);
void HandleFollow(const uint8_t* packet, size_t length);


// Client answers, each sent on the main connection (nothing without one).

