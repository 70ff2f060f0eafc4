/** @file A vendor's good put into the client's world as the server's packets put it. */
#pragma once

#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <cstdint>

namespace testsupport {

/** An item put into a container (as a container item packet puts it) with its price and its text. */
inline CDynamicObj* PutPricedItem(uint32_t serial, uint16_t graphic, uint32_t container, uint16_t amount, uint32_t price,
                                  const char* text)
{
    ContainerItemRecord r;
    r.serial = serial;
    r.graphic = graphic;
    r.amount = amount;
    r.container = container;
    CDynamicObj* item = CObjectManager::HandleContainerItem(r);
    item->price = price;
    item->priceText = text;
    return item;
}

} // namespace testsupport
