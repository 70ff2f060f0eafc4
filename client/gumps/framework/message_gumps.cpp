/** @file The message gump, the plain picture gump and the sign gump. */
#include "client/gumps/framework/message_gumps.h"

#include "client/core/app.h"
#include "client/data/art_image.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/hue_manager.h"
#include "client/data/span_routines.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"

#include <algorithm>
#include <cstring>

namespace {

// Wraps a gump bitmap's pixel buffer, stride and size for the font routines to draw into. The
// surface points into the bitmap's vector, so it is only usable while that storage is not
// reallocated.
PixelSurface surfaceOf(GumpBitmap& bitmap)
{
    return PixelSurface{bitmap.pixels.data(), bitmap.stride(), bitmap.width, bitmap.height};
}

} // namespace

// Takes word 30 of the hue's colour table, or 0x7FFF when the hue is missing. A result of 0
// becomes 1, because this code treats a zero pixel as empty: hit tests skip it and transparent
// copies leave it out.
uint16_t HueTextColour(int hue)
{
    const HueEntry* entry = HueManager::GetHue(hue);
    const uint16_t colour = entry != nullptr ? entry->colors[30] : 0x7FFF;
    return colour != 0 ? colour : 1;
}

// ---- Shared handlers ------------------------------------------------------------------------

namespace gumpdrag {

// The grab point is in gump coordinates, because the mouse manager converts every press to the
// captured gump's own coordinates. A modal gump is not raised.
void PressToDrag(CGump& gump, bool& dragging, int x, int y)
{
    if (CGumpManager::Modal() != &gump)
        gump.BringToFront(false);
    dragging = true;
    gump.grabX = x;
    gump.grabY = y;
}

// The pointer also arrives in gump coordinates, so the offset from the grab point is the distance
// to move. For example, grabbed at (10,5) and now at (14,5) gives MoveBy(4,0). After the move the
// pointer is back at (10,5) relative to the gump, so the next tick moves nothing.
void DragMove(CGump& gump, bool dragging, int x, int y)
{
    if (dragging && (x != gump.grabX || y != gump.grabY))
        gump.MoveBy(x - gump.grabX, y - gump.grabY, true, nullptr, true);
}

// The capture is only released when this gump holds it, so another gump's capture is left alone.
void DragEnd(CGump& gump, bool& dragging)
{
    dragging = false;
    if (MouseManager::Capture() == &gump)
        MouseManager::SetCapture(nullptr);
}

// The capture is released before the gump is destroyed, so the mouse manager never keeps it as the
// target of later button events.
void CloseOnRightClick(CGump& gump)
{
    if (MouseManager::Capture() == &gump)
        MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(&gump);
}

} // namespace gumpdrag

// ---- The message gump -----------------------------------------------------------------------

int CWaitingGump::messageFont = 1;

// The slot whose installed handler every message gump's Ok runs; the default below only destroys
// the message and ignores the owner and value.
KZ_SERVICE_SLOT(MessageGumpOk, messageGumpOkSlot, "message gump ok")

void MessageGumpOk::Ok(CGump* message, CGump*, int)
{
    CGumpManager::DestroyGump(message);
}

CWaitingGump::CWaitingGump(int, int, const char* text, CGump* owner, int buttonKind, int isBlocking, int value,
                           int isUnicode)
    : blocking(isBlocking), callbackValue(value), unicode(isUnicode), text_(text != nullptr ? text : ""), owner_(owner)
{
    // Unicode text is widened one byte per UTF-16 unit, so each byte is taken as one character.
    name = "waiting gump";
    if (unicode != 0)
        for (unsigned char c : text_)
            wideText_.push_back(static_cast<char16_t>(c));

    // The focus holder is saved before this gump takes the focus, so the destructor can hand it
    // back.
    previousFocus_ = CGumpManager::Focus();
    // A message that closes at the end of this pass hands on the focus it was keeping.
    if (auto* closingMessage = dynamic_cast<CWaitingGump*>(previousFocus_.get()); closingMessage && closingMessage->closing)
        previousFocus_ = closingMessage->previousFocus_;
    // The old focus is dropped before this gump is set, so only one gump holds the focus.
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);

    // The size is the frame art's corners plus an inner area. With corners w by h, a blocking gump
    // is 2w+268 by 2h+124 and a small one 2w+115 by 2h+33. The inner widths are the text wrap
    // widths used in drawText.
    const ArtSize corner = GumpArtExtent(kFrameArt);
    width = 2 * corner.w + (blocking != 0 ? 268 : 115);
    height = 2 * corner.h + (blocking != 0 ? 124 : 33);
    // In game the gump centres in the game area; otherwise it centres on the point 320, 240.
    if (g_bInGame) {
        const GumpRect area = CGumpManager::GameArea();
        x = (area.width() - width) / 2;
        y = (area.height() - height) / 2;
    } else {
        x = 320 - width / 2;
        y = 240 - height / 2;
    }

    // Frame 1 keeps the bare frame art. Frame 0 is a copy with the text drawn on it, and it is
    // what HitTest reads.
    SetFrameCount(2);
    GumpBitmap* background = MakeFrame(1, width, height);
    DrawGumpArtFrame(kFrameArt, *background, 0);
    GumpBitmap* shown = MakeFrame(0, width, height);
    shown->pixels = background->pixels;
    drawText(*shown);

    // Kind 0 uses the OK art 1153, 1155 and 1154 for hover; any other kind uses 1150, 1152 and
    // 1151. The button row is always placed from art 1150's height, and the button is centred
    // horizontally.
    const bool ok = buttonKind == 0;
    const ArtSize buttonSize = GumpArtExtent(ok ? 1153 : 1150);
    const int buttonY = height - 2 * GumpArtExtent(1150).h;
    button_ = new CButtonGump((width - buttonSize.w) / 2, buttonY, this, CButtonGump::Push, 0,
                              static_cast<ButtonCallback>(&CWaitingGump::Ok), ok ? 1153 : 1150, ok ? 1155 : 1152, 0);
    button_->hoverArt = ok ? 1154 : 1151;
    // Only a blocking progress gump holds a wait count. While the count is above zero, SetCursor
    // turns any request into the wait cursor, so the call here just refreshes the request.
    if (!ok && blocking != 0) {
        waitMode = 1;
        MouseManager::BeginWait();
        MouseManager::SetCursor(MouseManager::kNormalCursor);
    }
}

void CWaitingGump::drawText(GumpBitmap& bitmap)
{
    // The clip starts at 44,44 and is bounded by the inner area's right and bottom edges, clamped
    // to the bitmap.
    const int right = blocking != 0 ? 312 : 159;
    const int bottom = blocking != 0 ? 168 : 77;
    const int wrap = blocking != 0 ? 268 : 115;
    const BlitRect clip{44, 44, std::min<int>(right, bitmap.width), std::min<int>(bottom, bitmap.height)};
    if (unicode != 0) {
        // The Unicode space width is set to 6 only for this string and restored afterwards, so
        // other Unicode text keeps its own spacing.
        const int32_t space = UnicodeGetSpaceWidth();
        UnicodeSetSpaceWidth(6);
        UnicodeDrawStringWrapped(surfaceOf(bitmap), wrap, wideText_.c_str(), 44, 44, HueTextColour(kTextHue), clip,
                                 false);
        UnicodeSetSpaceWidth(space);
        return;
    }
    // Only blocking gumps use the configurable messageFont; small ones always use font 1.
    FontManager::DrawstringBuf(44, 44, blocking != 0 ? messageFont : 1, kTextHue, text_.c_str(), wrap,
                               surfaceOf(bitmap), clip, 0, 0, 0);
}

CWaitingGump::~CWaitingGump()
{
    // This EndWait balances the BeginWait in the constructor. The cursor request is renewed so it
    // can leave the wait cursor once the count reaches zero.
    if (waitMode != 0) {
        MouseManager::EndWait();
        MouseManager::SetCursor(MouseManager::kNormalCursor);
    }
    // A modal pointer to this gump is cleared so the manager never keeps a destroyed gump as
    // modal.
    if (CGumpManager::Modal() == this)
        CGumpManager::SetModal(nullptr);
    // The focus goes back to the gump that had it, unless that one died meanwhile; a focus
    // another gump took in between stays where it is.
    if (CGumpManager::Focus() == this) {
        CGump* previous = previousFocus_;
        // A previous holder that is itself closing gets no focus; the focus is dropped instead.
        if (previous != nullptr && !previous->closing) {
            CGumpManager::SetFocus(previous);
            // A text field shows its caret again.
            if (auto* field = dynamic_cast<CInputControlGump*>(previous))
                field->Redraw();
            // The regained gump's area is marked dirty so its focus look is repainted.
            CGumpManager::AddDirty(previous->ScreenRect());
        } else {
            CGumpManager::KillFocus();
        }
    }
}

// A blocking gump claims every point once visible, which is how it takes all clicks. A small one
// claims only the non-zero pixels of frame 0.
bool CWaitingGump::HitTest(int px, int py)
{
    if (visible == 0)
        return false;
    if (blocking != 0)
        return true;
    const GumpBitmap* frame = Frame(0);
    return frame != nullptr && px >= 0 && py >= 0 && px < frame->width && py < frame->height &&
           frame->pixel(px, py) != 0;
}

void CWaitingGump::OnLButtonDown(int px, int py)
{
    // A blocking gump ignores presses here, so it never moves.
    if (blocking == 0)
        gumpdrag::PressToDrag(*this, dragging, px, py);
}

void CWaitingGump::OnLButtonUp(int, int)
{
    gumpdrag::DragEnd(*this, dragging);
}

void CWaitingGump::OnDrag(int px, int py)
{
    gumpdrag::DragMove(*this, dragging, px, py);
}

void CWaitingGump::OnChar(uint16_t character)
{
    // Character 13 (Enter) runs the same OK as the button.
    if (character == 13)
        Ok();
}

void CWaitingGump::Ok()
{
    // A message already closing ignores further OKs, so the handler runs at most once for it.
    if (closing)
        return;
    messageGumpOkSlot().get().Ok(this, owner_, callbackValue);
}

namespace {

class WaitingGumpMaker final : public MessageGumpMaker {
public:
    CGump* MakeMessageGump(const char* text, CGump* owner, int okButton, int flag, int unicode) override
    {
        // okButton maps to button kind 0 (OK) when non-zero and kind 1 otherwise. Every gump made
        // here is blocking, and flag becomes the callback value. The -1 position is unused because
        // the gump centres itself.
        return new CWaitingGump(-1, -1, text, owner, okButton != 0 ? 0 : 1, 1, flag, unicode);
    }
};

} // namespace

MessageGumpMaker& WaitingMessageGumps()
{
    // One maker is shared for the program's life.
    static WaitingGumpMaker maker;
    return maker;
}

// ---- The plain picture ----------------------------------------------------------------------

CDumbGump::CDumbGump(int x0, int y0, int, int w, int h, int artImage, const uint16_t* pixels, int gumpArt)
    : art(artImage)
{
    name = "dumb gump";
    x = x0;
    y = y0;
    // Negative sizes become 0, giving an empty frame that skips the art below.
    width = std::max(w, 0);
    height = std::max(h, 0);
    SetFrameCount(1);
    GumpBitmap* frame = MakeFrame(0, width, height);
    // The source pixels are tightly packed rows of width pixels. They are copied row by row
    // because the frame's stride may differ.
    if (pixels != nullptr)
        for (int row = 0; row < height; ++row)
            std::memcpy(frame->row(row), pixels + static_cast<size_t>(row) * width, sizeof(uint16_t) * width);
    // Gump art is drawn over any copied pixels, clipped to the frame.
    if (gumpArt != -1 && width > 0 && height > 0)
        DrawGumpArtClipped(CopySpan, gumpArt, ClipRect{0, 0, width, height}, 0, 0, frame->pixels.data(),
                           frame->stride(), height);
}

void CDumbGump::Draw(const GumpCanvas& canvas)
{
    // Hidden or closing gumps, and those outside the canvas clip, draw nothing.
    if (visible == 0 || closing || ScreenRect().intersect(canvas.clip).empty())
        return;
    int left = 0, top = 0;
    GumpToScreenCoords(left, top);
    // In art mode the frame is not used. The art image is unpacked and drawn at the gump's screen
    // position each time.
    if (artMode != 0) {
        const ArtImage* image = GetArtImage(art);
        if (image == nullptr || image->width <= 0 || image->height <= 0)
            return;
        // The image's runs go into a scratch frame first; the gaps between them stay untouched.
        std::vector<uint16_t> scratch(static_cast<size_t>(image->width) * image->height, 0);
        // rowStart has one more entry than there are rows: the runs of row r are rowStart[r] up to
        // rowStart[r+1]. For example, {0,2,3} gives row 0 runs 0 and 1, and row 1 run 2. Pixels no
        // run covers stay 0, which the transparent copy skips.
        for (int row = 0; row < image->height; ++row)
            for (uint32_t i = image->rowStart[static_cast<size_t>(row)]; i < image->rowStart[static_cast<size_t>(row) + 1]; ++i) {
                const ArtRun& run = image->runs[i];
                std::copy_n(image->pixels.begin() + run.pixel, run.count,
                            scratch.begin() + static_cast<ptrdiff_t>(row) * image->width + run.x);
            }
        canvas.drawImage(CopySpanTransparent, scratch.data(), image->width, image->height, image->width, left, top);
        return;
    }
    const GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    // With blend set, the frame is half-blended with the canvas; otherwise zero pixels are
    // skipped.
    canvas.drawImage(blend != 0 ? BlendSpanHalf : CopySpanTransparent, frame->pixels.data(), frame->width,
                     frame->height, frame->stride(), left, top);
}

// ---- The sign -------------------------------------------------------------------------------

CSignGump::CSignGump(int x0, int y0, int gumpArt, int, const char* text, CObj* shown)
{
    name = "sign gump";
    x = x0;
    y = y0;
    object = shown;
    // The gump takes exactly the art's size.
    const ArtSize size = GumpArtExtent(gumpArt);
    width = size.w;
    height = size.h;
    SetFrameCount(1);
    GumpBitmap* frame = MakeFrame(0, width, height);
    // A zero-sized art leaves an empty frame with no art or text.
    if (width <= 0 || height <= 0)
        return;
    DrawGumpArtClipped(CopySpan, gumpArt, ClipRect{0, 0, width, height}, 0, 0, frame->pixels.data(), frame->stride(),
                       height);
    // The content rectangle's right and bottom are inclusive, hence the +1. The clip is clamped to
    // the frame. The text wraps at the rectangle's full width: for example, left 20 and right 219
    // give 200.
    const GumpRect content = CGumpManager::GetContainerContentRect(gumpArt);
    const BlitRect clip{std::max(content.left, 0), std::max(content.top, 0), std::min(content.right + 1, width),
                        std::min(content.bottom + 1, height)};
    if (text != nullptr && clip.right > clip.left && clip.bottom > clip.top)
        FontManager::DrawstringBuf(content.left, content.top, 1, CWaitingGump::kTextHue, text,
                                   content.right - content.left + 1, surfaceOf(*frame), clip, 0, 0, 0);
}

bool CSignGump::HitTest(int px, int py)
{
    const GumpBitmap* frame = Frame(0);
    // Only the sign's non-zero pixels are hit, so clicks on its transparent parts reach what lies
    // beneath.
    return visible != 0 && frame != nullptr && px >= 0 && py >= 0 && px < frame->width && py < frame->height &&
           frame->pixel(px, py) != 0;
}

void CSignGump::OnLButtonDown(int px, int py)
{
    gumpdrag::PressToDrag(*this, dragging, px, py);
}

void CSignGump::OnLButtonUp(int, int)
{
    gumpdrag::DragEnd(*this, dragging);
}

void CSignGump::OnRButtonUp(int, int)
{
    gumpdrag::CloseOnRightClick(*this);
}

void CSignGump::OnDrag(int px, int py)
{
    gumpdrag::DragMove(*this, dragging, px, py);
}
