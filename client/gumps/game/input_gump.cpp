/** @file The speech input line gump: the line the player types, shown at the bottom of the game area. */
#include "client/gumps/game/input_gump.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/data/font_manager.h"
#include "client/data/unicode_font.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// One pixel buffer is shared by every input line. It grows to the largest line drawn and never
// shrinks.
std::vector<uint16_t> g_pixelFrameMemory;

} // namespace

CInputGump::CInputGump(const char* text, int32_t hue, int32_t font)
{
    // A single frame. The line always starts at the left edge.
    SetFrameCount(1);
    x = 0;
    AttachToParent(nullptr);
    Redraw(text, hue, font);
}

CInputGump::CInputGump(const char16_t* text, int32_t hue)
{
    SetFrameCount(1);
    x = 0;
    AttachToParent(nullptr);
    RedrawUnicode(text, hue);
}

const std::vector<uint16_t>& CInputGump::PixelFrameMemory()
{
    return g_pixelFrameMemory;
}

uint16_t* CInputGump::Prepare(int w, int h, bool unicode)
{
    // The old rectangle is marked dirty before the size changes and the new one after, so a line
    // that shrinks leaves nothing behind.
    CGumpManager::AddDirty(ScreenRect());
    int playWidth = 640, playHeight = 480;
    GetPlaySize(playWidth, playHeight);
    width = w;
    height = h;
    x = 0;
    y = playHeight - h;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The buffer is only resized, with two spare pixels, when the new line needs more. The report
    // is written only when it grows.
    if (g_pixelFrameMemory.size() < pixels + 2) {
        g_pixelFrameMemory.resize(pixels + 2);
        const int bytes = static_cast<int>(g_pixelFrameMemory.size() * 2);
        void* address = static_cast<void*>(g_pixelFrameMemory.data());
        if (unicode)
            KZReport::message("CInputGump::RedrawUnicode: %d bytes of pixelFrameMemory at address %p\n", bytes, address);
        else
            KZReport::message("CInputGump::Redraw: %d bytes of pixelFrameMemory at address %p\n", bytes, address);
    }
    // Only the w * h pixels this line uses are cleared. Pixels beyond them keep old contents.
    std::fill(g_pixelFrameMemory.begin(), g_pixelFrameMemory.begin() + static_cast<std::ptrdiff_t>(pixels),
              uint16_t{0});
    CGumpManager::AddDirty(ScreenRect());
    return g_pixelFrameMemory.data();
}

void CInputGump::Redraw(const char* text, int32_t hue, int32_t font)
{
    BringToFront(true);
    std::string shown = text != nullptr ? text : "";
    if (FrameCounter != 0) {
        const uint32_t now = platform::current().clock->tickCount();
        // Unsigned subtraction stays right when the tick count wraps. 25 ms since the last redraw
        // shows 40 fps, and a redraw on the same tick shows 0.
        const uint32_t passed = now - lastRedraw_;
        lastRedraw_ = now;
        char line[320];
        // The fps prefix and the text are cut to 319 characters.
        std::snprintf(line, sizeof line, "%3d fps %s", passed != 0 ? static_cast<int>(1000 / passed) : 0,
                      shown.c_str());
        shown = line;
    }
    int32_t w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, shown.c_str(), &w, &h, &baseline);
    // A pixel on every side for the outline that keeps the line readable over the world.
    w = std::max(w + 2, 2);
    h = std::max(h + 2, 1);
    uint16_t* pixels = Prepare(w, h, false);
    const PixelSurface surface{pixels, w, w, h};
    // The text is drawn 1 pixel in from the corner, leaving room for the outline on every side.
    FontManager::DrawString(1, 1, font, hue, shown.c_str(), surface, BlitRect{0, 0, w, h});
    OutlineTextPixels(pixels, w, h, w, OutlineFor(surface, FontManager::use565()));
}

void CInputGump::RedrawUnicode(const char16_t* text, int32_t hue)
{
    BringToFront(true);
    const char16_t* shown = text != nullptr ? text : u"";
    // The current Unicode font is saved and put back after drawing, so switching to the bark font
    // does not affect other Unicode text.
    const int32_t saved = UnicodeGetFont();
    UnicodeSetFont(BarkUnicodeFont());
    int32_t w = 0, h = 0, baseline = 0;
    UnicodeCalcInfo(shown, &w, &h, &baseline);
    w = std::max(w + 2, 2);
    h = std::max(h + 2, 1);
    uint16_t* pixels = Prepare(w, h, true);
    const PixelSurface surface{pixels, w, w, h};
    // Unicode text is placed by its baseline, so y is baseline + 1 rather than 1.
    UnicodeDrawString(surface, shown, 1, baseline + 1, UnicodeTextColour(hue), BlitRect{0, 0, w, h});
    UnicodeSetFont(saved);
    OutlineTextPixels(pixels, w, h, w, 1);
}

void CInputGump::Draw(const GumpCanvas& canvas)
{
    // Nothing is drawn when the shared buffer is smaller than this line's size, for instance
    // before any redraw has filled it.
    if (visible == 0 || closing || g_pixelFrameMemory.size() < static_cast<size_t>(width) * height)
        return;
    const GumpRect screen = ScreenRect();
    if (screen.intersect(canvas.clip).empty())
        return;
    canvas.drawImage(CopySpanTransparent, g_pixelFrameMemory.data(), width, height, width, screen.left, screen.top);
}

// Any button press or release on the line drops the capture when the line holds it. The line takes
// no mouse input of its own.
void CInputGump::ReleaseCapture()
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CInputGump::OnLButtonDown(int, int) { ReleaseCapture(); }
void CInputGump::OnLButtonUp(int, int) { ReleaseCapture(); }
void CInputGump::OnRButtonDown(int, int) { ReleaseCapture(); }
void CInputGump::OnRButtonUp(int, int) { ReleaseCapture(); }
