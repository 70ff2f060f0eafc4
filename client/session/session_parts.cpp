/**
 * @file The client's session parts.
 *
 * What a log-out resets and a shard switch keeps: a shard switch drops the world only (the
 * objects but the player (her bank box too) and what the world remembers of them, the map blocks, the walk's queue,
 * every window of the world with the pointer arrow, the weapons the hands put away, a command
 * waiting for a pick, the speech the rate limit holds back, a macro running, the desktop restore's
 * use requests, the weather, a death's fade (ended in its world), and the fight, targets, requests, status and party of the game
 * state). It keeps the skills, the clock, the page target, what entering the world left (the
 * player's serial is restored from the shard switched to), the connections, the messenger and its
 * line, the scene and the view, the rest of the windows' requests, the speech display and the
 * chat's translations, the skills' names, the rest of what the macros remember, the typed line,
 * the rest of the desktop's state and the journal.
 */
#include "client/session/session_parts.h"

#include "client/core/app.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/generic_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/chat_translation.h"
#include "client/gumps/game/macro_host.h"
#include "client/gumps/game/open_windows.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/target_answers.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/gumps/game/view_session.h"
#include "client/gumps/game/window_requests.h"
#include "client/net/client_sock.h"
#include "client/render/graphic_manager.h"
#include "client/render/scene_state.h"
#include "client/render/text_manager.h"
#include "client/world/game_state.h"
#include "client/world/map_view.h"
#include "client/world/messenger_store.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/path_manager.h"
#include "client/world/walk.h"
#include "client/world/weather_manager.h"
#include "client/world/world_entry.h"

namespace {

void cancelTargetRequest()
{
    if (Game().target.answersClicks)
        CancelTargetMode();
}

} // namespace

void CloseSessionWindows()
{
    CGumpManager::CloseWorldGumps();
    if (CPointerGump* arrow = OpenGameWindows().targetMarker)
        CGumpManager::DestroyGump(arrow);
}

std::vector<SessionStatePart> ClientSessionParts()
{
    return {
        // The target cursor goes first, before the game state's target request is dropped.
        {"target mode", ResetTargetMode, nullptr, [] { return TargetMode().IsFresh(); }},
        {"world target", ResetWorldTarget, nullptr, [] { return WorldTarget().IsFresh(); }},
        {"game", [] { cancelTargetRequest(), ResetGameState(); }, [] { cancelTargetRequest(), Game().DropWorld(); },
         [] { return Game().IsFresh(); }},
        {"skill names", ResetSkillNames, nullptr, [] { return !SkillNames().fromServer; }},
        {"placement", [] { PlacementPreview().Cancel(), PlacementPreview() = CPlacementPreview{}; },
         [] { PlacementPreview().Cancel(); }, [] { return PlacementPreview().IsFresh(); }},
        {"objects", CObjectManager::ResetSession, CObjectManager::DropWorld, CObjectManager::SessionIsFresh},
        {"map", MapView::ResetSession, MapView::ResetBlockWindow, MapView::IsFresh},
        {"walk", Walk::ResetSession, ResetWalkState, [] { return Walk::State().IsFresh(); }},
        {"app", ResetAppSession, DropQueuedSpeech, [] { return AppSession().IsFresh(); }},
        {"path", PathManager::ResetSession, nullptr, PathManager::IsFresh},
        {"weather", WeatherManager::Reset, WeatherManager::Reset, [] { return WeatherManager::State().IsFresh(); }},
        {"marks", MarkedMobileList::Clear, nullptr, [] { return MarkedMobileList::Count() == 0; }},
        {"entry", ResetWorldEntryState, nullptr, [] { return WorldEntry().IsFresh(); }},
        // The windows close while the connections and the message line stand: what they send on
        // closing goes to this session's server, never to the next one's.
        {"windows", CloseSessionWindows, CloseSessionWindows, [] { return OpenGameWindows().IsFresh(); }},
        // Closing windows remember their places (the chat's): the desktop goes after them.
        // The restore's use requests name objects of the world left (written back at the switch
        // with the desktop of the character left); the places stay.
        {"desktop", ResetDesktopState, CGumpManager::ClearDesktopQueue, [] { return Desktop().IsFresh(); }},
        {"journal", TextManager::ResetSession, nullptr, TextManager::SessionIsFresh},
        {"messenger", Messenger::Reset, nullptr, Messenger::IsFresh},
        {"connections", ResetConnectionState, nullptr, [] { return Connections().IsFresh(); }},
        {"line", ResetMessageLine, nullptr, [] { return MessageLine().IsFresh(); }},
        {"scene", ResetScene, nullptr, [] { return Scene().IsFresh(); }},
        // A death's fade darkens the world it happened in and ends by telling that world's server:
        // a switch ends it there, while the connection left is still the active one.
        {"death fade", [] { GraphicManager::SetDeathFadeStep(0); }, GraphicManager::EndDeathFade,
         [] { return !GraphicManager::DeathFadeRunning(); }},
        {"view", ResetViewSession, nullptr, [] { return ViewSession().IsFresh(); }},
        {"server gumps", ForgetOpenServerGumps, nullptr, [] { return OpenServerGumps().empty(); }},
        {"container cascade", CGumpManager::ResetContainerCascade, nullptr, CGumpManager::ContainerCascadeFresh},
        {"macro wait", [] { MacroWait() = {}; }, nullptr, [] { return MacroWait().IsFresh(); }},
        {"running macro", StopRunningMacro, StopRunningMacro, [] { return Macros().running == nullptr; }},
        {"macro host", ResetMacroHostSession, ForgetPutAwayWeapons, [] { return MacroHostSession().IsFresh(); }},
        {"input line", [] { if (g_pInputWindow != nullptr) g_pInputWindow->ResetSession(); }, nullptr,
         [] { return g_pInputWindow == nullptr || g_pInputWindow->SessionIsFresh(); }},
        {"window requests", ResetGameWindowRequests, DropTargetedCommand, [] { return GameWindowRequestState().IsFresh(); }},
        {"speech", ResetSpeechState, nullptr, [] { return SpeechDisplay().IsFresh(); }},
        {"chat translation", ResetChatTranslations, nullptr, ChatTranslationsFresh},
    };
}
