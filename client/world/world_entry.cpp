/**
 * @file What entering the world leaves behind for the rest of the client, and the one reset of a session.
 *
 * The state one session builds lives in a few state objects, each owned by the layer its members
 * belong to, each with one reset that makes it equal to a fresh one:
 *
 * - `WorldEntryState` (world, `WorldEntry()`): the player's serial, the map's extents, the global
 *   light and the feature flag that the login confirm and the world packets leave.
 * - `GameState` (world, `Game()`): what the game packets keep: the status block, combat and follow,
 *   the party, the target request and the last target, the prompt, the name and board requests,
 *   the skills, the gold, the clock and the page target.
 * - `WalkState` (world, `Walk::State()`): the walk queue, its sequence numbers and timings.
 * - The messenger store (world, `Messenger`): the message list, the address book and the state.
 * - `MessageLineState` (net, `MessageLine()`): the message socket, the service's user number and
 *   availability and the last attempt to reach it.
 * - The world objects (world, `CObjectManager`): every object but the player, which stays.
 * - `GameWindowRegistry` (gumps/game, `OpenGameWindows()`): the game's single windows (journal,
 *   radar, party, chat, messenger, drag, target marker...). A logout closes the world's windows
 *   (`CGumpManager::CloseWorldGumps`), and each window leaves the registry as it goes.
 *
 * `ResetSessionState` below is the one place a logout resets them; the layers below the world
 * (net, data) are reset from here; the windows, above it, by the logout closing them. A shard
 * switch drops only the world (`ResetWorldState`): the objects, the map blocks, the walk's queue,
 * and the fight, targets, requests, status and party of the game state (`GameState::DropWorld`). It keeps the skills, the clock,
 * the page target, what entering the world left (the player's serial is restored from the shard
 * switched to), the messenger and its line. Program-lifetime state (settings, data files, fonts,
 * the window) is none of this and outlives sessions.
 */
#include "client/world/world_entry.h"

#include "client/core/app.h"
#include "client/data/seasonal_art.h"
#include "client/net/client_sock.h"
#include "client/world/game_state.h"
#include "client/world/map_view.h"
#include "client/world/messenger_store.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"

bool AllowSeasonFour = false;

WorldEntryState& WorldEntry()
{
    static WorldEntryState state;
    return state;
}

int32_t GetFeatureFlag()
{
    return WorldEntry().featureFlag;
}

void SetFeatureFlag(int32_t flag)
{
    WorldEntry().featureFlag = flag;
}

void ResetWorldEntryState()
{
    WorldEntry() = WorldEntryState{};
    SeasonValue = 0;
}

void ResetWorldState()
{
    GameState& game = Game();
    if (game.target.answersClicks)
        CancelTargetMode();
    PlacementPreview().Cancel();
    game.DropWorld();
    CObjectManager::DeleteAllButPlayer();
    MapView::ResetBlockWindow();
    ResetWalkState();
}

void ResetSessionState()
{
    ResetWorldState();
    ResetGameState();
    ResetWorldEntryState();
    Walk::ResetSession();
    // The message line of the next session starts anew: no line, list or address of this one.
    Messenger::Reset();
    ResetMessageLine();
}
