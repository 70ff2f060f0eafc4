/** @file The game screen's side of what the core and the renderer call: the frame's extras, the game tick's steps, the placement preview, the target cursor's cancel and the shared functions' redraw, speech and notices. */
#pragma once

#include "client/core/app.h"
#include "client/core/shared_functions.h"
#include "client/render/draw_manager.h"
#include "client/render/graphic_manager.h"

#include <cstdint>
#include <string>

/** What the frame shows besides the world and the gumps: the death text and the typed line. */
class FrameOfTheGameScreen final : public FrameServices {
public:
    void ShowDeathText() override;
    void RedrawSpeechInputLine() override;
};

/** The game tick's steps in the world, the windows and the renderer. */
class GameTickOfTheClient final : public GameTickServices {
public:
    void StepAlongPath() override;
    void UpdatePlayerWalk() override;
    void UpdateMovement() override;
    void WeatherUpdate() override;
    void DrawFrame() override;
    void ExpireOverheadMessages() override;
};

/** The placement preview of 0x99 and 0xB4: placed under the pointer over the world view for each flush, then taken away. */
class PlacementPreviewOfTheWorld final : public PlacementPreviewServices {
public:
    bool Active() override;
    void Place() override;
    void Clear() override;
};

/** Escape while the cursor picks a target: the cancel answer goes to the shard. */
class TargetCursorOfTheWindows final : public TargetCursorServices {
public:
    void SendCancel() override;
};

/** The core's full-screen switch redraws the view; its speech goes out as 0xAD; its notices show in the game screen. */
class SharedFunctionsOfTheClient final : public SharedFunctionServices {
public:
    void RedrawAll() override;
    void SendUnicodeSpeech(const WideChar* text, int32_t length, int mode) override;
    void ShowSystemText(const std::string& text) override;
};
