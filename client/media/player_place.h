/** @file Where the player stands, as sound and music ask for it. */
#pragma once

#include "client/data/map_manager.h"

/** The world's player's cell; false (leaving at as it was) while there is no player. */
bool PlayerPlace(MapPoint& at);
