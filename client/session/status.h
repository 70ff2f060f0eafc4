/** @file Mobile status and combat packets applied to the world, the player's statistics and the death screen. */
#pragma once

struct MobileStatusPacket;
struct StatusPairsPacket;
struct DeathStatusPacket;
struct WornItemPacket;
struct FacingTargetPacket;
struct AttackTargetPacket;
struct AttackTargetClearPacket;
struct WarModePacket;
struct CombatantPacket;
struct DeathAnimationPacket;
struct MobileAnimationPacket;
struct FollowPacket;

/** Puts the handlers of the mobile status and combat packets into the dispatch table. */
void InstallStatusHandlers();

void ApplyMobileStatus(const MobileStatusPacket& p);
/** 0x2D and the three bars: the player's pairs. */
void ApplyStatusPairs(const StatusPairsPacket& p);
void ApplyDeathStatus(const DeathStatusPacket& p);
void ApplyWornItem(const WornItemPacket& p);
void ApplyFacingTarget(const FacingTargetPacket& p);
void ApplyAttackTarget(const AttackTargetPacket& p);
void ApplyAttackTargetClear(const AttackTargetClearPacket& p);
void ApplyWarMode(const WarModePacket& p);
void ApplyCombatant(const CombatantPacket& p);
void ApplyDeathAnimation(const DeathAnimationPacket& p);
void ApplyMobileAnimation(const MobileAnimationPacket& p);
void ApplyFollow(const FollowPacket& p);
