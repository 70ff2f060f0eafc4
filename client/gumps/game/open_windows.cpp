/** @file The registry of the game's single windows. */
#include "client/gumps/game/open_windows.h"

GameWindowRegistry& OpenGameWindows()
{
    static GameWindowRegistry registry;
    return registry;
}
