/** @file Shared pieces of the game-phase handlers. */
#include "client/net/game_handlers_common.h"

#include "client/core/app.h"
#include "client/core/kz_report.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/world/object_manager.h"

#include <cstring>

namespace gamepackets {

ByteReader payload(const uint8_t* packet, size_t length)
{
    return OpenPacket(packet, length).payload;
}

void drop(const uint8_t* packet, size_t length, const char* why)
{
    DropPacket(packet, length, why);
}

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
