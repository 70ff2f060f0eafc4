/** @file The game-phase handlers put into the dispatch table. */
#include "client/net/game_handlers.h"

#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"

void InstallGameHandlers()
{
    static constexpr struct {
        uint8_t id;
        PacketHandler handler;
    } kHandlers[] = {
        {PKT_MobileStatus, HandleMobileStatus},
        {PKT_MobileAttributes, HandleMobileAttributes},
        {PKT_StatBarA1, HandleHitsUpdate},
        {PKT_StatBarA2, HandleManaUpdate},
        {PKT_StatBarA3, HandleStaminaUpdate},
        {PKT_DeathStatus, HandleDeathStatus},
        {PKT_WornItem, HandleWornItem},
        {PKT_Id2F, HandleFacingTarget},
        {PKT_SetPlayerTarget, HandleAttackTarget},
        {PKT_ClearPlayerTarget, HandleAttackTargetClear},
        {PKT_WarMode, HandleWarMode},
        {PKT_CombatTarget, HandleCombatant},
        {PKT_DeathAnimation, HandleDeathAnimation},
        {PKT_MobileAnimation, HandleMobileAnimation},
        {PKT_Follow, HandleFollow},
    };
    for (const auto& entry : kHandlers)
        SetPacketHandler(entry.id, entry.handler);
}
