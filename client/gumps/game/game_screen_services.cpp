/** @file The game screen's side of what the core and the renderer call. */
#include "client/gumps/game/game_screen_services.h"

#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/speech_sender.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/target_answers.h"
#include "client/gumps/game/weather_display.h"
#include "client/gumps/game/world_view.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"

#include <algorithm>

void FrameOfTheGameScreen::ShowDeathText()
{
    // The bark gets no speaker and no parent, and its size is only known once it is built, so it
    // is centred afterwards. Its rectangle is marked dirty both where it was made and where it
    // ends up, so both spots repaint.
    auto* text = new CBarkGump(nullptr, "You are dead.", 0, 3, nullptr, 0);
    CGumpManager::AddDirty(text->ScreenRect());
    // Centring in the play area: with a play width of 640 and a text 120 wide, x = 320 - 60 = 260.
    text->x = GraphicManager::GetPlayWidth() / 2 - text->width / 2;
    text->y = GraphicManager::GetPlayHeight() / 2 - text->height / 2;
    CGumpManager::AddDirty(text->ScreenRect());
}

void FrameOfTheGameScreen::RedrawSpeechInputLine()
{
    // With the frame counter on, the line shows the frame rate and is redrawn every frame.
    if (FrameCounter != 0 && g_pInputWindow != nullptr)
        g_pInputWindow->Refresh();
}

// Each tick step forwards to the global function of the same name. The :: prefix is needed, since
// an unqualified call inside the member would call the member itself.
void GameTickOfTheClient::StepAlongPath()
{
    ::StepAlongPath();
}

void GameTickOfTheClient::UpdatePlayerWalk()
{
    ::UpdatePlayerWalk();
}

void GameTickOfTheClient::UpdateMovement()
{
    CObjectManager::UpdateMovement();
}

void GameTickOfTheClient::WeatherUpdate()
{
    UpdateWeatherDisplay();
}

void GameTickOfTheClient::DrawFrame()
{
    GraphicManager::DrawFrame();
}

void GameTickOfTheClient::ExpireOverheadMessages()
{
    ExpireSavedOverheadMessages();
}

bool PlacementPreviewOfTheWorld::Active()
{
    return PlacementPreview().active;
}

void PlacementPreviewOfTheWorld::Place()
{
    // The preview is placed only when the pointer is over the world view, no other gump lies on
    // top of it there, and a tile is found under the point. Otherwise nothing is placed this time.
    int x = 0, y = 0;
    MouseManager::GetPosition(x, y);
    CMapGump* view = MapGump();
    int cellX = -1, cellY = -1;
    if (view != nullptr && CGumpManager::GetGumpAt(x, y, nullptr, 0) == view &&
        MouseManager::GetTileUnderPoint(x, y, cellX, cellY))
        PlacementPreview().PlaceAt(cellX, cellY);
}

void PlacementPreviewOfTheWorld::Clear()
{
    ClearPreviewObjects();
}

void TargetCursorOfTheWindows::SendCancel()
{
    SendTargetCancel();
}

void SharedFunctionsOfTheClient::RedrawAll()
{
    DrawManager::RedrawAll();
}

void SharedFunctionsOfTheClient::SendUnicodeSpeech(const WideChar* text, int32_t length, int mode)
{
    // A negative length gives an empty text. The mode is narrowed to a byte, so a mode of 256 goes
    // out as 0.
    SendUnicodeSpeechText(std::u16string(text, static_cast<size_t>(std::max(length, 0))), static_cast<uint8_t>(mode));
}

void SharedFunctionsOfTheClient::ShowSystemText(const std::string& text)
{
    ShowSystemNotice(text);
}
