/** @file The tooltip. */
#include "client/gumps/game/tooltip_gump.h"

#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "platform/exit/exit.h"
#include "platform/message_box/message_box.h"
#include "platform/platform.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A frame art number and the width and height it must have.
struct FramePiece {
    int art;
    int w;
    int h;
};
// The pieces are the top-left corner, top edge, top-right corner, left edge, centre, right edge,
// bottom-left corner, bottom edge and bottom-right corner, as build places them.
constexpr FramePiece kFrame[9] = {{3000, 4, 4},   {3001, 245, 4}, {3002, 4, 4},   {3003, 4, 244}, {3004, 240, 240},
                                  {3005, 4, 244}, {3006, 4, 4},   {3007, 245, 4}, {3008, 4, 4}};
/** The wrap width never grows past this (a text of many short lines stops here). */
constexpr int kWidestWrap = 4096;

/** The tooltip font selected for the scope; the previous font comes back. */
class TipFontScope {
public:
    // The setting is clamped into the font range before it is selected.
    TipFontScope() : saved_(UnicodeGetFont()) { UnicodeSetFont(std::clamp<int32_t>(ToolTipFont, 0, kUnicodeFontCount - 1)); }
    ~TipFontScope() { UnicodeSetFont(saved_); }
    TipFontScope(const TipFontScope&) = delete;
    TipFontScope& operator=(const TipFontScope&) = delete;

private:
    int32_t saved_;
};

// A hue setting is stored as a negative number, and its colour comes from the Unicode font's
// table.
uint16_t textColour()
{
    // A colour setting holds a 15-bit colour, or a hue as a negative number.
    if (ToolTipTextColor < 0)
        return UnicodeTextColour(-ToolTipTextColor);
    const auto c = static_cast<uint16_t>(ToolTipTextColor & 0x7FFF);
    // A colour of 0 becomes 1, because build copies only non-zero pixels, so a black text of 0
    // would vanish.
    return c != 0 ? c : uint16_t{1};
}

// A frame art of the wrong size ends the program with code 1 after the message box.
void checkFrameArt()
{
    if (ToolTipGump::FrameArtIsRight())
        return;
    platform::showMessageBox("ToolTipGump::ToolTipGump:", "Gump Tooltip art is wrong size!");
    platform::exit(1);
}

} // namespace

bool ToolTipGump::FrameArtIsRight()
{
    for (const FramePiece& piece : kFrame) {
        const ArtSize s = GumpArtExtent(piece.art);
        if (s.w != piece.w || s.h != piece.h)
            return false;
    }
    return true;
}

bool ToolTipGump::Layout(std::u16string_view text0, int& wrapWidth, int& tw, int& th)
{
    if (text0.empty())
        return false;
    const std::u16string text(text0);
    TipFontScope scope;
    int wrap = 0;
    // The width of the word starting at each offset is measured, and the largest becomes the
    // starting wrap.
    for (size_t i = 0; i < text.size(); ++i)
        wrap = std::max<int>(wrap, UnicodeGetWordWidth(text.c_str() + i));
    int32_t widest = 0, tall = 0, third = 0;
    UnicodeCalcInfoWrap(text.c_str(), std::max(wrap, 1), &widest, &tall, &third);
    if (tall <= 0)
        return false;
    // Wider by 16 pixels at a time until the box is about twice as wide as high.
    while (wrap / tall <= 1 && wrap < kWidestWrap) {
        wrap += 16;
        UnicodeCalcInfoWrap(text.c_str(), wrap, &widest, &tall, &third);
        if (tall <= 0)
            return false;
    }
    wrapWidth = std::max(wrap, 1);
    // The extra 2 pixels leave a one-pixel margin on each side for the outline.
    tw = widest + 2;
    th = tall + 2;
    return true;
}

ToolTipGump::ToolTipGump(int x0, int y0, std::u16string_view text)
{
    checkFrameArt();
    name = "tooltip gump";
    x = x0;
    y = y0;
    int wrap = 1;
    // A text that lays out as nothing still gets a 2 x 2 text box, so the window is 12 x 12.
    if (!Layout(text, wrap, textWidth, textHeight)) {
        textWidth = 2;
        textHeight = 2;
    }
    build(text, wrap);
    AttachToParent(nullptr);
}

// The art is not checked here, because MakeToolTip checks it before calling; the window is not
// attached.
ToolTipGump::ToolTipGump(std::u16string_view text, int wrapWidth, int tw, int th)
{

    name = "tooltip gump";
    textWidth = tw;
    textHeight = th;
    build(text, wrapWidth);
}

void ToolTipGump::build(std::u16string_view text0, int)
{
    // The window adds 10 pixels: a four-pixel rim on each side plus one blank pixel on each side,
    // so the inner size is the text box + 2.
    width = textWidth + 10;
    height = textHeight + 10;
    SetFrameCount(1);
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    const int tw = textWidth, th = textHeight;
    // The frame's four-pixel rim around the whole window; inside it a blank pixel on every side of
    // the text box, so that no letter or outline touches the rim.
    const int iw = width - 8, ih = height - 8;
    const auto draw = [&](int art, int px, int py, const ClipRect& clip) {
        DrawGumpArtClipped(CopySpanTransparent, art, clip, px, py, bitmap->pixels.data(), bitmap->stride(),
                           bitmap->height);
    };
    const ClipRect whole{0, 0, width, height};
    const ClipRect inside{4, 4, 4 + iw, 4 + ih};
    // The centre art is tiled in steps of 240 and clipped to the inside, so a partial tile never
    // covers the rim.
    for (int ty = 4; ty < 4 + ih; ty += 240)
        for (int tx = 4; tx < 4 + iw; tx += 240)
            draw(3004, tx, ty, inside);
    // The edges are tiled along their strips (245 across, 244 down), each clipped to its
    // four-pixel band.
    for (int tx = 4; tx < 4 + iw; tx += 245) {
        draw(3001, tx, 0, ClipRect{4, 0, 4 + iw, 4});
        draw(3007, tx, 4 + ih, ClipRect{4, 4 + ih, 4 + iw, 8 + ih});
    }
    for (int ty = 4; ty < 4 + ih; ty += 244) {
        draw(3003, 0, ty, ClipRect{0, 4, 4, 4 + ih});
        draw(3005, 4 + iw, ty, ClipRect{4 + iw, 4, 8 + iw, 4 + ih});
    }
    // The corners are drawn last, over the ends of the edge strips.
    draw(3000, 0, 0, whole);
    draw(3002, 4 + iw, 0, whole);
    draw(3006, 0, 4 + ih, whole);
    draw(3008, 4 + iw, 4 + ih, whole);

    // The text into a cleared buffer of the text box, outlined, then over the frame.
    const std::u16string text(text0);
    // The buffer is cleared to 0, which the copy below treats as empty.
    std::vector<uint16_t> buffer(static_cast<size_t>(tw) * th, 0);
    {
        TipFontScope scope;
        const PixelSurface surface{buffer.data(), tw, tw, th};
        // The text starts at (1, 1) and wraps at tw - 2, leaving the one-pixel margin for the
        // outline.
        UnicodeDrawStringWrapped(surface, std::max(tw - 2, 1), text.c_str(), 1, 1, textColour(),
                                 BlitRect{1, 1, tw - 1, th - 1}, false);
    }
    OutlineTextPixels(buffer.data(), tw, th, tw, 1);
    // The text box lands at (5, 5), inside the rim and the blank pixel. Only non-zero pixels are
    // copied, converted to 5-6-5 when the display uses it.
    for (int ty = 0; ty < th && ty + 5 < height; ++ty)
        for (int tx = 0; tx < tw && tx + 5 < width; ++tx) {
            const uint16_t p = buffer[static_cast<size_t>(ty) * tw + tx];
            if (p != 0)
                bitmap->row(ty + 5)[tx + 5] = use565 != 0 ? Convert555To565(p) : p;
        }
}

void ToolTipGump::OnLButtonDown(int, int)
{
    BringToFront(false);
}

void ToolTipGump::OnRButtonUp(int, int)
{
    // A right click or the pointer leaving closes the tooltip.
    CGumpManager::DestroyGump(this);
}

void ToolTipGump::OnMouseLeave()
{
    CGumpManager::DestroyGump(this);
}

CGump* ToolTipMakerOfTheWindows::MakeToolTip(const CUnicodeString& text)
{
    const WideChar* units = text.GetStringBuffer();
    const std::u16string_view view = units != nullptr ? std::u16string_view(units, static_cast<size_t>(text.GetLength()))
                                                      : std::u16string_view();
    int wrap = 1, tw = 0, th = 0;
    // An empty text gives no tooltip (null) before any art check or allocation.
    if (!ToolTipGump::Layout(view, wrap, tw, th))
        return nullptr;
    checkFrameArt();
    return new ToolTipGump(view, wrap, tw, th);
}

ToolTipMakerOfTheWindows& WindowToolTipMaker()
{
    // A single maker is shared by every caller.
    static ToolTipMakerOfTheWindows maker;
    return maker;
}
