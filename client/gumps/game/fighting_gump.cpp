/** @file The fighting style window and the war-mode request that carries its settings. */
#include "client/gumps/game/fighting_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/core/app.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"

#include <algorithm>

FightingSettings& CurrentFightingSettings()
{
    // A function-local static shared by every fighting window. It keeps the last applied settings
    // for the life of the program, starting default-constructed.
    static FightingSettings settings;
    return settings;
}

void SendFightingStyle(int mode, int value1, int value2)
{
    uint8_t packet[5];
    // The war-mode flag is read at send time. The values are cut to a byte, so the 0 to 100 from
    // SliderValue pass unchanged.
    BuildWarModePacket(packet, PlayerInWarMode() ? 1 : 0, static_cast<uint8_t>(mode), static_cast<uint8_t>(value1),
                       static_cast<uint8_t>(value2));
    gamepackets::sendBuilt(packet);
}

CFightingGump::CFightingGump(int x0, int y0)
{
    name = "fightingstyle gump";
    x = x0;
    y = y0;
    const ArtSize window = GumpArtExtent(kArt);
    const ArtSize small = GumpArtExtent(kMinimizedArt);
    // The window is kept at least 290x210 and the minimized frame at least 1x1, even when the art
    // is smaller or missing.
    width = std::max(window.w, 290);
    height = std::max(window.h, 210);
    minimizedWidth = std::max(small.w, 1);
    minimizedHeight = std::max(small.h, 1);
    // Frame 0 holds the full window and frame 1 the minimized art; Draw and HitTest choose between
    // them.
    SetFrameCount(2);
    if (GumpBitmap* frame = MakeFrame(0, width, height))
        DrawGumpArtAt(kArt, *frame, 0, 0);
    if (GumpBitmap* frame = MakeFrame(1, minimizedWidth, minimizedHeight))
        DrawGumpArtAt(kMinimizedArt, *frame, 0, 0);

    const FightingSettings& settings = CurrentFightingSettings();
    const int values[2] = {settings.value1, settings.value2};
    const int rows[2] = {kSlider1Y, kSlider2Y};
    for (int i = 0; i < 2; ++i) {
        sliders_[i] = new CThumbGump(kSliderX, rows[i], this, 0, kSliderX + kTrackLength, 2117);
        sliders_[i]->hoverArt = 2118;
        // The thumb goes to the first pixel that reads back as the kept value, so that a window
        // opened and applied again sends the same values.
        CThumbGump* s = sliders_[i];
        const int range = s->maxX - s->minX;
        // With a range of 150 and a kept value of 33, (33 * 150 + 99) / 100 = 50, which
        // SliderValue reads back as 5000 / 150 = 33.
        s->x = s->minX + std::min(range, (std::clamp(values[i], 0, 100) * range + 99) / 100);
    }
    const auto hotArea = [this](int x1, int y1, int x2, int y2, void (CFightingGump::*action)()) {
        // Buttons with no art, covering the arrow areas as invisible hot rectangles.
        new CButtonGump(x1, y1, x2, y2, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(action), 0);
    };
    hotArea(81, 108, 91, 121, &CFightingGump::step1Down);
    hotArea(198, 108, 206, 121, &CFightingGump::step1Up);
    hotArea(81, 150, 91, 164, &CFightingGump::step2Down);
    hotArea(198, 150, 206, 164, &CFightingGump::step2Up);
    hotArea(254, 20, 277, 44, &CFightingGump::pressMinimize);

    const auto button = [this](int bx, int by, int art, int mode, int state, void (CFightingGump::*action)()) {
        auto* b = new CButtonGump(bx, by, this, mode, state, action != nullptr ? static_cast<ButtonCallback>(action) : nullptr,
                                  art, art + 1, 0);
        b->hoverArt = art + 2;
        return b;
    };
    // The two toggles start as a pair: the first is on only for mode 1, the second for every other
    // mode.
    toggles_[0] = button(151, 64, 2111, CButtonGump::Toggle, settings.mode == 1, nullptr);
    toggles_[1] = button(85, 64, 2114, CButtonGump::Toggle, settings.mode != 1, nullptr);
    button(25, 177, 2119, CButtonGump::Push, 0, &CFightingGump::pressClose);
    button(88, 178, 2122, CButtonGump::Push, 0, &CFightingGump::pressApply);
    button(151, 177, 2125, CButtonGump::Push, 0, &CFightingGump::pressModeZero);
    button(213, 177, 2128, CButtonGump::Push, 0, &CFightingGump::pressApplyAndClose);
    enableSliders();
    // The window is registered as the open one before attaching; the destructor clears the slot
    // only if it still names this window.
    OpenGameWindows().fighting = this;
    AttachToParent(nullptr);
}

CFightingGump::~CFightingGump()
{
    if (OpenGameWindows().fighting == this)
        OpenGameWindows().fighting = nullptr;
}

CFightingGump* CFightingGump::Current()
{
    return OpenGameWindows().fighting;
}

bool CFightingGump::SlidersEnabled() const
{
    // Sliders work only while the first toggle is on, and that same test picks mode 1 in Apply.
    return toggles_[0] != nullptr && toggles_[0]->State() != 0;
}

void CFightingGump::enableSliders()
{
    // Sliders are hidden while the window is minimized, or while the first toggle is off.
    for (CThumbGump* s : sliders_)
        s->visible = SlidersEnabled() && minimized == 0 ? 1 : 0;
    CGumpManager::AddDirty(OwnScreenRect());
}

int CFightingGump::SliderValue(int slider) const
{
    const CThumbGump* s = sliders_[slider];
    const int range = s->maxX - s->minX;
    // The division floors, so an offset of 50 in a range of 150 gives 33. A zero range gives 0
    // rather than dividing.
    return range > 0 ? (s->x - s->minX) * 100 / range : 0;
}

void CFightingGump::Step(int slider, int direction)
{
    CThumbGump* s = sliders_[slider];
    if (!SlidersEnabled())
        return;
    // A step moves the thumb one pixel per unit of direction. A step past either end is ignored,
    // and nothing is sent until Apply.
    const int target = s->x + direction;
    if (target < s->minX || target > s->maxX)
        return;
    s->x = target;
    CGumpManager::AddDirty(OwnScreenRect());
}

void CFightingGump::Apply()
{
    FightingSettings& settings = CurrentFightingSettings();
    // The shared settings are updated before sending, so a window opened later starts from these
    // values.
    settings.mode = SlidersEnabled() ? 1 : 0;
    settings.value1 = SliderValue(0);
    settings.value2 = SliderValue(1);
    SendFightingStyle(settings.mode, settings.value1, settings.value2);
}

void CFightingGump::OnChildChanged(CGump* child)
{
    auto* changed = dynamic_cast<CButtonGump*>(child);
    // The two toggles act as a radio pair. Turning one on clears the other's frame, and turning
    // the lit one off sets it back on.
    if (changed != toggles_[0] && changed != toggles_[1])
        return;
    CButtonGump* other = changed == toggles_[0] ? toggles_[1] : toggles_[0];
    if (changed->State() != 0)
        other->frameIndex = 0;
    else
        changed->frameIndex = 1; // the toggle that is on stays on
    enableSliders();
}

void CFightingGump::pressClose()
{
    CGumpManager::DestroyGump(this);
}

void CFightingGump::pressModeZero()
{
    // The second toggle is set on by frame and then passed through the same handler, which clears
    // the first and hides the sliders. The settings are not applied or sent.
    toggles_[1]->frameIndex = 1;
    OnChildChanged(toggles_[1]);
}

void CFightingGump::pressApplyAndClose()
{
    Apply();
    CGumpManager::DestroyGump(this);
}

void CFightingGump::MinimizeWindow()
{
    Minimize();
    enableSliders();
}

void CFightingGump::OnDoubleClick(int, int)
{
    if (minimized == 0)
        return;
    Restore();
    enableSliders();
}

void CFightingGump::Draw(const GumpCanvas& canvas)
{
    // The frame is chosen again before each draw and hit test, so both follow the minimized state
    // without extra bookkeeping.
    frameIndex = minimized != 0 ? 1 : 0;
    CGump::Draw(canvas);
}

bool CFightingGump::HitTest(int px, int py)
{
    frameIndex = minimized != 0 ? 1 : 0;
    return CGump::HitTest(px, py);
}

CGump* OpenFightingStyleGump(int x, int y, bool minimized)
{
    // Only one fighting window exists at a time. A second open raises the existing one and ignores
    // the place and minimized state passed in.
    if (CFightingGump* open = CFightingGump::Current()) {
        open->BringToFront(false);
        return open;
    }
    auto* gump = new CFightingGump(x, y);
    if (minimized)
        gump->MinimizeWindow();
    return gump;
}
