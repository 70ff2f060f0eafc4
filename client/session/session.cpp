/** @file The handler table of the session. */
#include "client/session/session.h"

#include "client/net/game_handlers.h"
#include "client/session/login.h"
#include "client/net/world_handlers.h"

void InstallSessionHandlers()
{
    InstallLoginHandlers();
    InstallWorldHandlers();
    InstallGameHandlers();
}
