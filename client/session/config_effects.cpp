/** @file What settings do beyond the data readers, in the running client. */
#include "client/session/config_effects.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/main_window.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/desktop_work_area.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/game/world_view.h"
#include "client/media/music_manager.h"
#include "client/media/sound_manager.h"
#include "client/net/net_facilities.h"
#include "client/render/draw_manager.h"
#include "client/render/graphic_manager.h"
#include "client/render/see_through_circle.h"
#include "client/world/object_manager.h"

void ClientConfigEffects::SetPlaySize(int, int)
{
    // Nothing shown changes: the login screens are 640 x 480, and the world takes the size the
    // start read as it is entered (a size read or chosen later waits for the next start).
}

void ClientConfigEffects::SetCircleRadius(int radius)
{
    SeeThroughCircle::SetRadius(radius);
}

void ClientConfigEffects::SetCircleCenter(int x, int y)
{
    SeeThroughCircle::SetCenter(x, y);
}

void ClientConfigEffects::CenterCircle()
{
    SeeThroughCircle::SetCenter(GraphicManager::GetPlayHalfWidth(), GraphicManager::GetPlayHalfHeight());
}

void ClientConfigEffects::SoundSetVolume(int volume)
{
    SoundManager::SetVolume(volume);
}

void ClientConfigEffects::MusicSetVolume(int volume)
{
    MusicManager::SetVolume(volume);
}

int ClientConfigEffects::ResolveHost(const char* host, uint32_t* addresses, int capacity)
{
    platform::HostResolver* resolver = netFacilities().resolver;
    return resolver != nullptr ? resolver->resolve(host, addresses, capacity) : 0;
}

void ClientConfigEffects::RefreshDisplayAfterReload()
{
    if (g_pInputWindow != nullptr)
        g_pInputWindow->Refresh();
    // The world's windows are not closed and the desktop not restored again here: the world
    // entry has just restored it, and a second restore would send its windows' requests twice.
    const bool edges = GameAreaEdge(0) != nullptr;
    if (edges)
        RebuildGameAreaEdgeGumps();
    if (CPlayerMobile* player = World().player)
        player->Invalidate();
    SeeThroughCircle::SetCenter(GraphicManager::GetPlayWidth() / 2, GraphicManager::GetPlayHeight() / 2 - 5);
    if (FullScreenActive != 0 && FullScreen != 0) {
        // The full-screen mode is made again for the character's settings.
        EnterWindowedMode();
        ReadConfig("kz.cfg", true);
        EnterFullScreenMode();
        DrawManager::RedrawAll();
        RebuildGameAreaEdgeGumps();
        return;
    }
    // The window may now be sized between the play area and the desktop.
    ApplyWindowSizeRules();
    CGumpManager::ResetDC();
    // With the game area's frame the window goes to the corner at the play size, unless the
    // restored desktop has just put it where the player left it.
    if (edges && !Desktop().windowPlaced)
        SetMainWindowPos(0, 0, GraphicManager::GetPlayWidth(), GraphicManager::GetPlayHeight());
    FillWorkAreaForRestoredDesktop();
    DrawManager::RedrawAll();
}
