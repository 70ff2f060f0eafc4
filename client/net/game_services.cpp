/** @file The installed game window and render services. */
#include "client/net/game_services.h"

// Defines the two slot accessors the header declares; the installers and getters below go only
// through them.
KZ_SERVICE_SLOT(GameWindowServices, gameWindowServicesSlot, "game windows")
KZ_SERVICE_SLOT(GameRenderServices, gameRenderServicesSlot, "game render")

void SetGameWindowServices(GameWindowServices* services)
{
    gameWindowServicesSlot().install(services);
}

GameWindowServices& gameWindows()
{
    // Reads the slot on each call, so the next call sees a later install.
    return gameWindowServicesSlot().get();
}

void SetGameRenderServices(GameRenderServices* services)
{
    gameRenderServicesSlot().install(services);
}

GameRenderServices& gameRender()
{
    return gameRenderServicesSlot().get();
}
