/** @file Shared pieces of the game-phase handlers. */
#include "client/net/game_handlers_common.h"

#include "client/core/kz_report.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"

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

} // namespace gamepackets
