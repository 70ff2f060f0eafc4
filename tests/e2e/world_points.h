/** @file What the end-to-end world tests ask of the running client's screen: where objects and windows are, and how bright the play area is. */
#pragma once

#include "client/gumps/framework/gump_manager.h"
#include "tests/e2e/client_harness.h"
#include "tests/support/packet_writer.h"

#include <cstdint>

class CButtonGump;
class CContainerGump;

namespace e2e {

/** A point in the window; (-1, -1) when nothing was found. */
struct Point {
    int x = -1, y = -1;
    bool found() const { return x >= 0; }
};

/** The front-most open window of this class, null without one. */
template <typename Gump> Gump* openGump()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* found = dynamic_cast<Gump*>(g); found != nullptr && !g->closing)
            return found;
    return nullptr;
}

/** A world pixel as the window sees it. */
Point onScreen(int32_t worldX, int32_t worldY);
/**
 * A window point over the world object of this serial: the first pixel, row by row from the top
 * of its rectangle (from its middle row with `lowerHalf`), where the pick finds it.
 */
Point onWorldObject(uint32_t serial, bool lowerHalf = false);
/** A window point over the item of this serial inside the open container gump. */
Point onItemInGump(CContainerGump& gump, uint32_t serial);
/** The player's skills window's button of this id among its shown rows, null without one. */
CButtonGump* skillRowButton(int id);
/** A double click on the first row of the open shop, between its text and its amount. */
void DoubleClickFirstGood(ClientRun& client);
/** A click on the open shop's bill's accept button. */
void Accept(ClientRun& client);
/** The sum of the colour channels of the play area in the last frame shown. */
uint64_t playAreaBrightness(ClientRun& client);
/** 0x72 from the shard: its answer to a war-mode request. */
testsupport::Bytes warModeAnswer(uint8_t war);

} // namespace e2e
