/** @file What the apply halves share. */
#include "client/session/apply_common.h"

#include "client/core/app.h"
#include "client/gumps/framework/gump_manager.h"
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

bool askedByPlayer(uint32_t serial)
{
    const CPlayerMobile* player = World().player;
    if (player == nullptr || serial == 0)
        return false;
    if (serial == player->serial || serial == World().lastUsedSerial)
        return true;
    const CDynamicObj* object = CObjectManager::FindObject(serial);
    return object != nullptr && object->Outermost() == player;
}

bool roomForWindow(const char* what, bool playersOwn)
{
    return CGumpManager::RoomForAnotherWindow(what, playersOwn);
}

} // namespace gamepackets
