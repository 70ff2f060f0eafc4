/** @file The check box. */
#include "client/gumps/framework/toggle_control_gump.h"

#include "client/data/art_blit.h"
#include "client/data/font_manager.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/mouse_manager.h"

#include <algorithm>

CToggleControlGump::CToggleControlGump(int x0, int y0, CGump* owner, int uncheckedArt, int checkedArt, int font,
                                       int labelColour, const char* label, int initiallyTicked, int disabled0,
                                       int disabledTicked)
{
    name = "ToggleControl gump";
    x = x0;
    y = y0;
    uncheckedArt_ = uncheckedArt;
    tickedArt = checkedArt;
    disabledArt = disabled0;
    disabledTickedArt = disabledTicked;
    ticked = initiallyTicked != 0 ? 1 : 0;
    GetGumpArtSize(uncheckedArt, &boxWidth_, &boxHeight_);
    int32_t textWidth = 0, textHeight = 0, baseline = 0;
    if (label != nullptr)
        FontManager::GetStringExtent(font, label, &textWidth, &textHeight, &baseline);
    // The width is the box, the label and a 4-pixel gap, rounded up to even: 19 + 30 + 4 = 53
    // becomes 54, while 52 stays 52.
    width = (boxWidth_ + textWidth + 4 + 1) & ~1;
    height = boxHeight_;
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    // The label is drawn only here; Redraw clears just the box's columns, so the label stays in
    // the frame.
    if (label != nullptr && bitmap != nullptr && bitmap->height > 0) {
        PixelSurface surface{bitmap->pixels.data(), bitmap->stride(), bitmap->width, bitmap->height};
        const BlitRect clip{0, 0, bitmap->width, bitmap->height};
        // The label's baseline sits at (box height - text height) / 2 + its baseline + 2; DrawString
        // takes the line's top, which is that less the baseline.
        FontManager::DrawString(boxWidth_ + 4, (boxHeight_ - textHeight) / 2 + 2, font, labelColour, label, surface,
                                clip);
    }
    Redraw();
    if (owner != nullptr)
        AttachToParent(owner);
}

void CToggleControlGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr)
        return;
    // Each row is cleared only across the box width, held to the bitmap, before the box art goes
    // on.
    const int boxW = std::min<int>(boxWidth_, bitmap->width);
    for (int row = 0; row < bitmap->height; ++row)
        std::fill_n(bitmap->row(row), boxW, 0);
    int art = 0;
    bool grey = false;
    // Hover art wins over the disabled look, so a hovered disabled box shows its hover art.
    if (hovered != 0 && hoverArt != 0) {
        art = ticked != 0 ? hoverTickedArt : hoverArt;
    } else if (disabled != 0) {
        art = ticked != 0 ? disabledTickedArt : disabledArt;
        // A box without disabled art of its own is drawn in the grey of a disabled button, so
        // that it does not look like one that can be ticked.
        grey = art == (ticked != 0 ? tickedArt : uncheckedArt_);
    } else {
        art = ticked != 0 ? tickedArt : uncheckedArt_;
    }
    // With no art chosen, the box stays cleared.
    if (art <= 0)
        return;
    if (!grey) {
        DrawGumpArt(CopySpanTransparent, art, 0, 0, bitmap->pixels.data(), bitmap->stride(), bitmap->height);
        return;
    }
    // The span hue is shared state, so it is set for this one draw and put back afterwards.
    const int32_t previous = spanHue();
    setSpanHue(CButtonGump::kGreyHue - 1);
    DrawGumpArt(HueSpan, art, 0, 0, bitmap->pixels.data(), bitmap->stride(), bitmap->height);
    setSpanHue(previous);
}

bool CToggleControlGump::HitTest(int px, int py)
{
    GumpBitmap* bitmap = Frame(0);
    // The whole frame takes the click, label included.
    return bitmap != nullptr && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CToggleControlGump::OnLButtonDown(int px, int py)
{
    if (CGump* owner = Parent())
        owner->BringToFront(false);
    // A press only records itself; the box toggles on release.
    pressed = 1;
    grabX = px;
    grabY = py;
}

void CToggleControlGump::OnLButtonUp(int, int)
{
    pressed = 0;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    // A disabled box still ends the press and releases the capture, but does not toggle.
    if (disabled != 0)
        return;
    ticked = ticked != 0 ? 0 : 1;
    Redraw();
    // The parent hears last, after the new state is drawn.
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

void CToggleControlGump::OnRButtonUp(int px, int py)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (CGump* owner = Parent())
        owner->OnRButtonUp(px, py);
}

void CToggleControlGump::OnMouseOver(int, int)
{
    if (hovered == 0) {
        hovered = 1;
        if (hoverArt != 0)
            Redraw();
    }
    // Only an enabled box sets the normal cursor.
    if (disabled == 0)
        MouseManager::SetCursor(MouseManager::kNormalCursor);
}

void CToggleControlGump::OnMouseLeave()
{
    hovered = 0;
    if (hoverArt != 0)
        Redraw();
}
