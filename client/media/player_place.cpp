/** @file Where the player stands, as sound and music ask for it. */
#include "client/media/player_place.h"

#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

bool PlayerPlace(MapPoint& at)
{
    const CPlayerMobile* player = World().player;
    if (player == nullptr)
        return false;
    at = MapPoint{player->locX, player->locY};
    return true;
}
