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

// Effects, sound and environment.
void HandleGraphicEffect(const uint8_t* packet, size_t length);
void HandleHuedEffect(const uint8_t* packet, size_t length);
/** 0x23: an item flying from a mobile or location to a mobile or location. */
void HandleItemMove(const uint8_t* packet, size_t length);
void HandleParticleEffect(const uint8_t* packet, size_t length);
void HandlePlaySound(const uint8_t* packet, size_t length);
void HandlePlayMusic(const uint8_t* packet, size_t length);
void HandlePersonalLight(const uint8_t* packet, size_t length);
void HandleWeather(const uint8_t* packet, size_t length);
void HandleGameTime(const uint8_t* packet, size_t length);
void HandleSequence(const uint8_t* packet, size_t length);


// Edit-server data.
void HandleMultiData(const uint8_t* packet, size_t length);
void HandleSkillData(const uint8_t* packet, size_t length);
void HandleTileDataUpdate(const uint8_t* packet, size_t length);
void HandleArtUpdate(const uint8_t* packet, size_t length);
void HandleEditData3E(const uint8_t* packet, size_t length);
void HandleEditData3F(const uint8_t* packet, size_t length);
void HandleEditData40(const uint8_t* packet, size_t length);
void HandleEditData43(const uint8_t* packet, size_t length);
void HandleEditData44(const uint8_t* packet, size_t length);
void HandleEditData45(const uint8_t* packet, size_t length);
/** Stands where an editing back end would take the edit packets' values; does nothing. */
void EmptyHook(uint32_t a = 0, uint32_t b = 0);

// Client answers, each sent on the main connection (nothing without one).

