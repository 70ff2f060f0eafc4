/** @file The scroll-column window, its resize handle and the resize outline. */
#include "client/gumps/framework/column_window.h"

#include "client/core/display_mode.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"

#include <algorithm>

namespace {

// The colour written into every edge pixel of the resize outline.
constexpr uint16_t kEdgeColour = 0x7FFF;

// Rounds an odd value up to the next even one (7 gives 8; 8 stays 8).
int evenUp(int v)
{
    return v + (v & 1);
}

// Rounds an odd value down to the next even one (7 gives 6).
int evenDown(int v)
{
    return v - (v & 1);
}

} // namespace

// Text windows and board messages keep their present width and may grow down to 20 pixels above
// the screen's bottom; a chat pane is held inside its chat window (a 400 x 300 chat gives a pane
// 44 to 340 wide and 84 to 292 high) and hands 1 back to Resize.
ResizeLimits ResizeLimitsFor(ResizeKind kind, const CGump& window)
{
    ResizeLimits l;
    switch (kind) {
    case ResizeKind::TextWindow:
    case ResizeKind::BoardMessage:
        l.minWidth = l.maxWidth = window.width;
        l.minHeight = kind == ResizeKind::TextWindow ? 220 : 260;
        // This can fall below the minimum for a window low on the screen; the outline then raises
        // the maximum to the minimum.
        l.maxHeight = ScreenHeight - window.y - 20;
        break;
    case ResizeKind::ChatWindow:
        l.minWidth = 93;
        l.minHeight = 98;
        l.maxWidth = ScreenWidth - window.x;
        l.maxHeight = ScreenHeight - window.y;
        break;
    case ResizeKind::ChatPane: {
        // A pane without a parent is limited by its own size.
        const CGump* chat = window.Parent() != nullptr ? window.Parent() : &window;
        l.minWidth = 39 + 5;
        l.minHeight = 80 + 4;
        l.maxWidth = chat->width - 60;
        l.maxHeight = chat->height - 8;
        l.value = 1;
        break;
    }
    }
    return l;
}

// The resize outline.

CResizeGump::CResizeGump(int x0, int y0, int w, int h, int minW, int minH, int maxW, int maxH, CGump* owner, int value)
{
    name = "resize gump";
    x = x0;
    y = y0;
    owner_ = owner;
    value_ = value;
    // The width range is made even at both ends, at least 4 wide, with the maximum never below the
    // minimum (a minimum of 93 becomes 94, a maximum of 541 becomes 540), so Follow always yields
    // an even width.
    minWidth = evenUp(std::max(minW, 4));
    minHeight = std::max(minH, 4);
    maxWidth = std::max(evenDown(maxW), minWidth);
    maxHeight = std::max(maxH, minHeight);
    // The size at opening is kept in previousWidth and previousHeight; only the live size follows
    // the pointer.
    width = previousWidth = w;
    height = previousHeight = h;
    SetFrameCount(1);
    AttachToParent(nullptr);
    // The first size comes from the pointer's present place in the outline's own coordinates, so
    // the width is the pointer's distance from the window's left edge.
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    ScreenToGumpCoords(px, py);
    Follow(px, py);
    // The capture sends drags and the release here even though HitTest never hits the outline.
    MouseManager::SetCapture(this);
}

CResizeGump::~CResizeGump()
{
    // The capture is let go only while this outline holds it, so another gump's capture is left in
    // place.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CResizeGump::Follow(int px, int py)
{
    // The old rectangle is united with the new one, so the area a shrinking outline leaves is
    // repainted too.
    const GumpRect before = OwnScreenRect();
    width = evenUp(std::clamp(px, minWidth, maxWidth));
    if (width > maxWidth)
        width = maxWidth;
    // The height maximum may be odd: with a maximum of 461 and the pointer at 500, clamping gives
    // 461, evenUp gives 462, and the check below brings it back to 461.
    height = evenUp(std::clamp(py, minHeight, maxHeight));
    if (height > maxHeight)
        height = maxHeight;
    drawEdges();
    CGumpManager::AddDirty(before.unite(OwnScreenRect()));
}

void CResizeGump::drawEdges()
{
    // A fresh frame of the current size is made on each move; when none can be made, nothing is
    // drawn.
    GumpBitmap* frame = MakeFrame(0, width, height);
    if (frame == nullptr)
        return;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            if (row < 2 || row >= height - 2 || col < 2 || col >= width - 2)
                frame->row(row)[col] = kEdgeColour;
}

void CResizeGump::OnDrag(int px, int py)
{
    Follow(px, py);
}

void CResizeGump::OnLButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    // owner_ is cleared before Resize runs, so the outline no longer refers to the window; a
    // window already gone reads as null and a closing one is not resized.
    CGump* owner = owner_;
    owner_ = nullptr;
    if (owner != nullptr && !owner->closing)
        owner->Resize(width, height, value_);
    CGumpManager::DestroyGump(this);
}

CResizeGump* OpenResizeGump(CGump& window, ResizeKind kind)
{
    const ResizeLimits l = ResizeLimitsFor(kind, window);
    int sx = 0, sy = 0;
    // Converts the window's origin to screen coordinates, so the outline starts at the window's
    // top-left corner.
    window.GumpToScreenCoords(sx, sy);
    return new CResizeGump(sx, sy, window.width, window.height, l.minWidth, l.minHeight, l.maxWidth, l.maxHeight,
                           &window, l.value);
}

// The handle.

CResizeHandleGump::CResizeHandleGump(int x0, int y0, CGump* owner, ResizeKind kind)
    : CButtonGump(x0, y0, owner, Push, 0, nullptr, CColumnWindow::kHandleArt, CColumnWindow::kHandlePressedArt, 0),
      kind_(kind)
{
    name = "resize handle";
    // Hovering shows the same art as pressing.
    hoverArt = CColumnWindow::kHandlePressedArt;
}

void CResizeHandleGump::OnLButtonDown(int, int)
{
    // The window comes to the front first, then the outline opens over it and takes the capture,
    // so the drag and the release go to the outline rather than to the handle.
    if (CGump* window = Parent()) {
        window->BringToFront(false);
        OpenResizeGump(*window, kind_);
    }
}

void CResizeHandleGump::OnLButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

// The column window.

int CColumnWindow::ColumnWidth()
{
    // Adding 7 and clearing the low three bits rounds up to a multiple of 8 (150 gives 152); art
    // with a negative width counts as 0.
    return (std::max(GumpArtWidth(kColumnArt), 0) + 7) & ~7;
}

namespace {

CColumnWindow::Layout withArrows(bool arrows)
{
    CColumnWindow::Layout layout;
    layout.arrows = arrows;
    return layout;
}

} // namespace

CColumnWindow::CColumnWindow(int x0, int y0, int minimizedArt, bool arrows)
    : CColumnWindow(x0, y0, minimizedArt, withArrows(arrows))
{
}

CColumnWindow::CColumnWindow(int x0, int y0, int minimizedArt, const Layout& layout)
{
    x = x0;
    y = y0;
    width = ColumnWidth();
    height = 300;
    // At least 1 x 1, so frame 1 can be made even when the art has no size.
    minimizedWidth = std::max(GumpArtWidth(minimizedArt), 1);
    minimizedHeight = std::max(GumpArtHeight(minimizedArt), 1);
    // Frame 0 holds the column and its content, frame 1 the minimized picture, which is drawn once
    // here.
    SetFrameCount(2);
    MakeFrame(0, width, height);
    if (GumpBitmap* small = MakeFrame(1, minimizedWidth, minimizedHeight))
        DrawGumpArtAt(minimizedArt, *small, 0, 0);
    const int handleHeight = std::max(GumpArtHeight(kHandleArt), 0);
    thumb_ = new CThumbGump(layout.thumbX, layout.thumbY, this, 1, height - handleHeight - layout.trackGap, layout.thumbArt);
    if (layout.minimize) {
        // The button's press is routed by buttonId through HandleButtonPress below, which switches
        // on these ids.
        minimize_ = new CButtonGump(137, 0, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, kMinimizeArt, 0, 0);
        minimize_->buttonId = kMinimizeButton;
        minimize_->reportId = 1;
    }
    // The handle and the down arrow are placed up from the bottom by the handle art's height, so
    // Resize keeps them in the lower half.
    handle_ = new CResizeHandleGump(layout.handleX, height - handleHeight - 3, this, layout.resize);
    if (layout.arrows) {
        up_ = new CButtonGump(layout.upX, layout.upY, this, CButtonGump::Repeat, 0, &CGump::ForwardButtonPress, kUpArt, 0, 0);
        up_->buttonId = kScrollUpButton;
        up_->reportId = 1;
        down_ = new CButtonGump(layout.downX, height - handleHeight - layout.downGap, this, CButtonGump::Repeat, 0,
                                &CGump::ForwardButtonPress, kDownArt, 0, 0);
        down_->buttonId = kScrollDownButton;
        down_->reportId = 1;
    }
}

int CColumnWindow::TrackLength() const
{
    // Never below 1, so a caller dividing by the track length cannot divide by zero, even without
    // a thumb.
    return thumb_ != nullptr ? std::max(thumb_->maxY - thumb_->minY, 1) : 1;
}

void CColumnWindow::DrawColumnBackground(GumpBitmap& frame) const
{
    const int top = std::max(GumpArtHeight(kMinimizeArt), 0);
    const int handleHeight = std::max(GumpArtHeight(kHandleArt), 0);
    DrawTiledColumnArt(kColumnArt, 2, frame, top - 1, handleHeight);
    DrawGumpArtAt(kRuleArt, frame, 30, top + 34);
    // The lower rule sits 48 pixels above the handle's top, so it follows the height.
    DrawGumpArtAt(kRuleArt, frame, 31, height - handleHeight - 48);
}

void CColumnWindow::Redraw()
{
    // The mark is cleared first; a failed frame still clears it.
    dirty_ = false;
    GumpBitmap* frame = Frame(0);
    // Frame 0 is reused and cleared when its size matches; after a resize it is made again at the
    // new size.
    if (frame == nullptr || frame->width != width || frame->height != height)
        frame = MakeFrame(0, width, height);
    else
        frame->clear();
    if (frame == nullptr)
        return;
    DrawColumnBackground(*frame);
    DrawContent(*frame);
    CGumpManager::AddDirty(OwnScreenRect());
}

void CColumnWindow::Draw(const GumpCanvas& canvas)
{
    // Content is drawn lazily and only while not minimized; a minimized window shows frame 1 and
    // hides the thumb.
    if (dirty_ && minimized == 0)
        Redraw();
    frameIndex = minimized != 0 ? 1 : 0;
    if (thumb_ != nullptr)
        thumb_->visible = minimized != 0 ? 0 : 1;
    CGump::Draw(canvas);
}

bool CColumnWindow::HitTest(int px, int py)
{
    // HitTest does the same set-up, so a hit before the first Draw tests the right frame and thumb
    // state.
    if (dirty_ && minimized == 0)
        Redraw();
    frameIndex = minimized != 0 ? 1 : 0;
    if (thumb_ != nullptr)
        thumb_->visible = minimized != 0 ? 0 : 1;
    if (CGump::HitTest(px, py))
        return true;
    // The minimize button and the handle stand out of the column's picture.
    for (CGump* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
        // Hidden or closing children are skipped, as are buttons whose active state differs from
        // the minimized state; coordinates are shifted into the child's own.
        if (child->visible == 0 || child->closing || (child->IsButtonGump() != 0 && child->ActiveState() != minimized))
            continue;
        if (child->HitTest(px - child->x, py - child->y))
            return true;
    }
    return false;
}

void CColumnWindow::OnDoubleClick(int, int)
{
    if (minimized != 0)
        Restore();
}

void CColumnWindow::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    case kMinimizeButton: Minimize(); break;
    case kScrollUpButton: OnScrollUp(); break;
    case kScrollDownButton: OnScrollDown(); break;
    default: break;
    }
}

void CColumnWindow::Resize(int newWidth, int newHeight, int)
{
    // The width is at least 8 and rounded up to a multiple of 8 (301 gives 304); the height is at
    // least 1.
    newWidth = (std::max(newWidth, 8) + 7) & ~7;
    newHeight = std::max(newHeight, 1);
    const int dw = newWidth - width, dh = newHeight - height;
    const GumpRect before = OwnScreenRect();
    for (CGump* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child == thumb_) {
            // The thumb stays at the top and its track follows the bottom.
            thumb_->maxY = std::max(thumb_->maxY + dh, thumb_->minY);
            thumb_->y = std::min(thumb_->y, thumb_->maxY);
            continue;
        }
        // Halves are judged on the old size and the test is strict: with an old width of 200, a
        // child at x 137 moves by the width change, one at x 100 stays.
        if (child->x > width / 2)
            child->x += dw;
        if (child->y > height / 2)
            child->y += dh;
    }
    width = newWidth;
    height = newHeight;
    MakeFrame(0, width, height);
    // A new empty frame is made now; its content is drawn at the next Draw or HitTest.
    dirty_ = true;
    CGumpManager::AddDirty(before.unite(OwnScreenRect()));
}
