/** @file The player of the world as the core's war-mode requests see it. */
#include "client/world/player_of_the_world.h"

#include "client/world/game_state.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"

bool PlayerOfTheWorld::IsDead()
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && player->IsGhost() != 0;
}

bool PlayerOfTheWorld::InWarMode()
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && player->warMode != 0;
}

void PlayerOfTheWorld::AfterWarModeRequest()
{
    MarkedMobileList::Clear();
    if (const CDynamicObj* target = CObjectManager::FindObject(Game().attackTarget))
        target->Invalidate();
}
