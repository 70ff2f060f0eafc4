/** @file What entering the world leaves behind for the rest of the client. */
#include "client/world/world_entry.h"

#include "client/core/app.h"
#include "client/data/seasonal_art.h"
#include "client/net/client_sock.h"
#include "client/world/game_state.h"
#include "client/world/map_view.h"
#include "client/world/messenger_store.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/page_target.h"
#include "client/world/walk.h"

#include <algorithm>
#include <iterator>

uint32_t PlayerSerial = 0;
uint16_t MapExtents[4] = {};
uint8_t GlobalLightLevel = 0;
bool GlobalLightOverride = false;
bool AllowSeasonFour = false;
bool WorldEntered = false;

namespace {

int32_t g_featureFlag = 0;

} // namespace

int32_t GetFeatureFlag()
{
    return g_featureFlag;
}

void SetFeatureFlag(int32_t flag)
{
    g_featureFlag = flag;
}

void ResetWorldEntryState()
{
    PlayerSerial = 0;
    std::fill(std::begin(MapExtents), std::end(MapExtents), uint16_t{0});
    GlobalLightLevel = 0;
    GlobalLightOverride = false;
    SeasonValue = 0;
    WorldEntered = false;
    g_featureFlag = 0;
}

void ResetWorldState()
{
    GameState& game = Game();
    game.combatant = 0;
    game.faceSerial = 0;
    game.attackTarget = 0;
    game.following = false;
    if (game.target.answersClicks)
        CancelTargetMode();
    PlacementPreview().Cancel();
    game.target = TargetState{};
    game.prompt = PromptState{};
    game.nameRequest = 0;
    game.boardRequest = 0;
    game.boardRequestPending = false;
    game.status = StatusBlock{};
    game.party = PartyState{};
    CObjectManager::DeleteAllButPlayer();
    MapView::ResetBlockWindow();
    ResetWalkState();
}

void ResetSessionState()
{
    ResetWorldState();
    ResetGameState();
    ResetWorldEntryState();
    PageQueueSelectedSerial = kNoPageTarget;
    // The message line of the next session starts anew: no line, list or address of this one.
    Messenger::Reset();
    if (g_pGMSSock != nullptr) {
        delete g_pGMSSock;
        g_pGMSSock = new CGMSSock();
    }
    MessageServiceAvailable = 0;
}
