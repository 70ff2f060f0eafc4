/** @file The fighting style window: a mode of two exclusive toggles and two percentage sliders, sent to the server inside the war-mode request. */
#pragma once

#include "client/gumps/framework/draggable_gump.h"

class CButtonGump;
class CThumbGump;

/** The fighting settings: kept for the whole run, they seed every new window. */
struct FightingSettings {
    int mode = 0;
    int value1 = 0;
    int value2 = 0;
};
FightingSettings& CurrentFightingSettings();

/** Sends the war-mode request (0x72) with the player's war flag, the mode and the two values. */
void SendFightingStyle(int mode, int value1, int value2);

/**
 * The fighting style window (one at a time). The first toggle sets mode 1, which enables both
 * sliders and their step spots; the second sets mode 0. Apply stores and sends the settings.
 */
class CFightingGump : public CDraggableGump {
public:
    static constexpr int kArt = 2110, kMinimizedArt = 2131;
    static constexpr int kSliderX = 92, kSlider1Y = 107, kSlider2Y = 150, kTrackLength = 197;

    CFightingGump(int x, int y);
    ~CFightingGump() override;

    /** The open window, or null. */
    static CFightingGump* Current();

    /** Stores the toggle and the sliders' values and sends them. */
    void Apply();
    /** Moves a slider (0 or 1) one pixel toward its start (-1) or its end (+1) while it is enabled and not there. */
    void Step(int slider, int direction);
    /** The value (0-100) a slider's place stands for. */
    int SliderValue(int slider) const;
    bool SlidersEnabled() const;
    /** Minimizes the window (its sliders hidden with it). */
    void MinimizeWindow();

    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    void OnDoubleClick(int x, int y) override;
    void OnChildChanged(CGump* child) override;
    GumpTraits Traits() const override { return {GumpKind::Fighting}; }

    CButtonGump* modeOneToggle() const { return toggles_[0]; }
    CButtonGump* modeZeroToggle() const { return toggles_[1]; }
    CThumbGump* slider(int index) const { return sliders_[index]; }

private:
    /** Shows the sliders exactly when the first toggle is on (and the window is not minimized). */
    void enableSliders();
    void pressClose();
    void pressApply() { Apply(); }
    void pressModeZero();
    void pressApplyAndClose();
    void pressMinimize() { MinimizeWindow(); }
    void step1Down() { Step(0, -1); }
    void step1Up() { Step(0, 1); }
    void step2Down() { Step(1, -1); }
    void step2Up() { Step(1, 1); }

    CThumbGump* sliders_[2] = {};
    CButtonGump* toggles_[2] = {};
};

/** Opens the fighting style window at (x, y) (raises the open one instead), minimized when asked. */
CGump* OpenFightingStyleGump(int x, int y, bool minimized);
