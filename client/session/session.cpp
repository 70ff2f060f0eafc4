/** @file The handler table of the session. */
#include "client/session/session.h"

#include "client/net/game_handlers.h"
#include "client/net/login_lists.h"
#include "client/net/world_handlers.h"
#include "client/session/world.h"

void InstallSessionHandlers()
{
    InstallLoginHandlers();
    InstallWorldHandlers();
    InstallWorldObjectHandlers();
    InstallGameHandlers();
}
