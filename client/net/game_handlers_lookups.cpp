/**
 * @file The object look-ups of the game-phase handlers, in a unit of their own: a program that
 * links the session takes the session's look-ups, and this unit is left out of it.
 */
#include "client/net/game_handlers_common.h"

#include "client/core/app.h"
#include "client/world/object_manager.h"

namespace gamepackets {

CDynamicObj* findObject(uint32_t serial)
{
    return CObjectManager::FindObject(serial);
}

CMobile* findMobile(uint32_t serial)
{
    CDynamicObj* object = CObjectManager::FindObject(serial);
    return object != nullptr && object->IsMobile() != 0 ? dynamic_cast<CMobile*>(object) : nullptr;
}

bool isPlayerSerial(uint32_t serial)
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && player->serial == serial;
}

} // namespace gamepackets
