/** @file What the game's windows wait for or remember between their openings. */
#include "client/gumps/game/window_requests.h"

GameWindowRequests& GameWindowRequestState()
{
    static GameWindowRequests requests;
    return requests;
}

void ResetGameWindowRequests()
{
    GameWindowRequestState() = GameWindowRequests{};
}
