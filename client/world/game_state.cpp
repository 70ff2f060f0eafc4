/** @file What the game-phase packet handlers keep. */
#include "client/world/game_state.h"

PartyMember* PartyState::find(uint32_t serial)
{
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
    static GameState state;
    return state;
}

void ResetGameState()
{
    Game() = GameState{};
}
