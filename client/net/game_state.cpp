/** @file The game-phase handlers' state and the installed window and render services. */
#include "client/net/game_services.h"
#include "client/net/game_state.h"

PartyMember* PartyState::find(uint32_t serial)
{
    // A serial of 0 returns no member, even if some entry of members holds serial 0, so 0 works as
    // the "no serial" value for callers.
    if (serial == 0)
        return nullptr;
    for (PartyMember& member : members)
        if (member.serial == serial)
            return &member;
    return nullptr;
}

void PartyState::clear()
{
    members = {};
}

GameState& Game()
{
    // Function-local static, built on the first call; every handler that calls Game() shares this
    // one object.
    static GameState state;
    return state;
}

void ResetGameState()
{
    // The existing object is assigned a default-built state rather than replaced, so references
    // taken from Game() earlier still refer to the live state.
    Game() = GameState{};
}

KZ_SERVICE_SLOT(GameWindowServices, gameWindowServicesSlot, "game windows")
KZ_SERVICE_SLOT(GameRenderServices, gameRenderServicesSlot, "game render")

void SetGameWindowServices(GameWindowServices* services)
{
    gameWindowServicesSlot().install(services);
}

GameWindowServices& gameWindows()
{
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
