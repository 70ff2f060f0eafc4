/** @file What the apply halves share. */
#include "client/session/apply_common.h"

#include "client/core/app.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/world/object_manager.h"

namespace gamepackets {

namespace {

constexpr size_t kBackpackLayer = 21, kBankBoxLayer = 29;

} // namespace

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
    // His backpack and bank box, not all he carries: the server fills his pack with as many
    // objects as it likes, and a window on each would take the room kept for his own. These
    // few serials hold one window of each kind apiece, far inside the reserve.
    const CDynamicObj* object = CObjectManager::FindObject(serial);
    return object != nullptr && (object == player->layers[kBackpackLayer] || object == player->layers[kBankBoxLayer]);
}

bool roomForWindow(const char* what, bool playersOwn)
{
    return CGumpManager::RoomForAnotherWindow(what, playersOwn);
}

} // namespace gamepackets
