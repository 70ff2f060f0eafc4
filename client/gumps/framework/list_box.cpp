/** @file The drop-down list box and the yes/no question window. */
#include "client/gumps/framework/list_box.h"

#include "client/core/display_mode.h"
#include "client/data/font_manager.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"

#include <algorithm>

namespace {

constexpr int kHighlightArt = 5109;
constexpr int kMoreAboveArt = 2435;
constexpr int kMoreBelowArt = 2437;
constexpr int kHoverHue = 33;

} // namespace

// ---- The list box -----------------------------------------------------------------------------

CListBoxControlGump::CListBoxControlGump(int x0, int y0, int art, int, int, int font0, int colour0, int visibleRows0)
{
    name = "ListBoxControl gump";
    x = x0;
    y = y0;
    artId = art;
    font = font0;
    colour = colour0;
    // A negative row count is taken as 0, which turns scrolling off: every item is then shown and
    // the box grows for each one.
    visibleRows = std::max(visibleRows0, 0);
    scrolling = visibleRows > 0 ? 1 : 0;
    // HitTest answers false while visible stays 0, so the box takes no clicks until it is made
    // visible.
    visible = 0;
    // The empty art box is the top piece stacked on the bottom piece (art + 4), and AddItem adds
    // kRowHeight per row between them. The width comes from the top piece alone, and both sizes
    // are at least 1.
    const ArtSize top = GumpArtExtent(art), bottom = GumpArtExtent(art + 4);
    width = std::max(top.w, 1);
    height = std::max(top.h + bottom.h, 1);
    SetFrameCount(1);
    Redraw();
}

// In the sized variant the given size is the starting size, rows begin at y 0 and AddItem still
// adds kRowHeight per row. The box attaches to the owner only when one is given.
CListBoxControlGump::CListBoxControlGump(int x0, int y0, int art, int w, int h, CGump* owner, int font0, int colour0,
                                         int visibleRows0)
{
    name = "ListBoxControl gump";
    x = x0;
    y = y0;
    artId = art;
    sized = 1;
    font = font0;
    colour = colour0;
    visibleRows = std::max(visibleRows0, 0);
    scrolling = visibleRows > 0 ? 1 : 0;
    visible = 0;
    width = std::max(w, 1);
    height = std::max(h, 1);
    SetFrameCount(1);
    Redraw();
    if (owner != nullptr)
        AttachToParent(owner);
}

// An index outside 0 .. count - 1 gets a reference to a static empty string, so the reference
// stays valid after the call.
const std::string& CListBoxControlGump::ItemText(int index) const
{
    static const std::string none;
    return index >= 0 && index < count ? texts[static_cast<size_t>(index)] : none;
}

// In the art variant the first row sits just under the top piece.
int CListBoxControlGump::itemTop() const
{
    return sized != 0 ? 0 : GumpArtExtent(artId).h;
}

// In the art variant the item area ends where the bottom piece (art + 4) begins.
int CListBoxControlGump::itemBottom() const
{
    return sized != 0 ? height : height - GumpArtExtent(artId + 4).h;
}

// While scrolling, this gives at most visibleRows rows counted from firstShown. For example, 12
// items, 5 visible rows and firstShown 9 give min(5, 3) = 3 rows.
int CListBoxControlGump::shownRows() const
{
    return scrolling != 0 ? std::min(visibleRows, count - firstShown) : count;
}

// Text starts 6 pixels inside the middle piece (art + 1), which is centred in the box. For
// example, width 200 and middle 160 give 20 + 6 = 26. A middle piece as wide as the box, or wider,
// gives 6.
int CListBoxControlGump::textX() const
{
    const int middle = GumpArtExtent(artId + 1).w;
    return middle >= width ? 6 : (width - middle) / 2 + 6;
}

void CListBoxControlGump::AddItem(int id, const char* text)
{
    // From the 101st item on the call does nothing. A longer text is cut to 40 characters before
    // it is stored.
    if (count >= kMaxItems)
        return;
    std::string item = text != nullptr ? text : "";
    if (item.size() > static_cast<size_t>(kMaxItemText))
        item.resize(static_cast<size_t>(kMaxItemText));
    ids[static_cast<size_t>(count)] = id;
    texts[static_cast<size_t>(count)] = item;
    ++count;
    // While scrolling, the box stops growing once visibleRows items are in. With 5 visible rows
    // the sixth item leaves the height as it is and is reached only by scrolling.
    if (scrolling == 0 || count <= visibleRows)
        height += kRowHeight;
    // The box is pushed up so that its bottom stays on the limit, which is 460 while scrolling and
    // 480 otherwise. The top is then clamped to 0, so a box taller than the limit runs past the
    // bottom.
    const int screenBottom = scrolling != 0 ? 460 : 480;
    if (y + height > screenBottom)
        y = screenBottom - height;
    y = std::max(y, 0);
    const int textWidth = FontManager::GetStringWidthN(font, static_cast<int32_t>(item.size()), item.c_str());
    // Text wider than width - 12 (6 pixels each side) widens the box by the difference, with half
    // of it taken on the left so the box stays centred. For example, width 100 and text 110 give
    // growth 22, width 122 and x moved 11 to the left.
    if (textWidth > width - 12) {
        const int growth = textWidth + 12 - width;
        width += growth;
        x -= growth / 2;
    }
    Redraw();
}

void CListBoxControlGump::Redraw()
{
    // The whole frame is repainted on every change of items, hover or scroll, and the box's screen
    // rectangle is then marked dirty.
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    if (bitmap == nullptr)
        return;
    const PixelSurface surface = BitmapSurface(*bitmap);
    const int top = itemTop();
    const int rows = shownRows();
    // The sized variant shows the hovered row by painting its text in kHoverHue instead of drawing
    // a bar under it.
    if (sized != 0) {
        DrawGumpArtFrame(artId, *bitmap, 0);
        const BlitRect clip{0, 0, width, height};
        for (int i = 0; i < rows; ++i) {
            const int item = firstShown + i;
            const int hue = item == hoveredItem ? kHoverHue : colour;
            FontManager::DrawStringBufEllips(6, i * kRowHeight, font, hue, texts[static_cast<size_t>(item)].c_str(),
                                             surface, clip);
        }
    } else {
        // The art variant paints its column of pieces, then a highlight bar under the hovered row,
        // but only while that row is among the shown ones.
        DrawTiledColumnArt(artId, 3, *bitmap, 0, 0);
        const int tx = textX();
        if (hoveredItem >= firstShown && hoveredItem < firstShown + rows)
            DrawHighlightBar(tx, top + (hoveredItem - firstShown) * kRowHeight, width - 2 * tx, kHighlightArt, *bitmap);
        const BlitRect clip{tx, top, width - 6, itemBottom()};
        for (int i = 0; i < rows; ++i)
            FontManager::DrawStringBufEllips(tx, top + i * kRowHeight, font, colour,
                                             texts[static_cast<size_t>(firstShown + i)].c_str(), surface, clip);
        // The arrows appear at the right-hand edge only when items are hidden above or below the
        // shown rows.
        if (scrolling != 0) {
            if (firstShown > 0)
                DrawGumpArtAt(kMoreAboveArt, *bitmap, width - 6 - GumpArtExtent(kMoreAboveArt).w, top);
            if (firstShown + rows < count)
                DrawGumpArtAt(kMoreBelowArt, *bitmap, width - 6 - GumpArtExtent(kMoreBelowArt).w,
                          itemBottom() - GumpArtExtent(kMoreBelowArt).h);
        }
    }
    CGumpManager::AddDirty(ScreenRect());
}

void CListBoxControlGump::Draw(const GumpCanvas& canvas)
{
    // The box shows its painted column with the items: the base would draw the bare art of
    // artId (the top piece) instead.
    const int art = artId;
    // Art is hidden from the base only while a painted frame exists. artId is put back straight
    // after, because itemTop, itemBottom, textX and Redraw all read it.
    if (Frame(0) != nullptr)
        artId = -1;
    CGump::Draw(canvas);
    artId = art;
}

bool CListBoxControlGump::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

// Points are in gump coordinates. A point outside the item area gives -1, and the box repaints
// only when the hovered row changes.
void CListBoxControlGump::OnDrag(int px, int py)
{
    const int before = hoveredItem;
    int hovered = -1;
    const int top = itemTop();
    if (px >= 0 && px < width && py >= top && py < itemBottom()) {
        // For example, top 20 and py 50 give (50 - 20) / 14 = 2, so the row is firstShown + 2. In
        // the sized variant a point below the last item hovers the last item (-1 when the box is
        // empty).
        hovered = firstShown + (py - top) / kRowHeight;
        // Only rows that hold an item can be chosen (a release below the last one chooses nothing).
        if (sized != 0)
            hovered = std::min(hovered, count - 1);
        else if (hovered >= firstShown + shownRows())
            hovered = -1;
    }
    hoveredItem = hovered;
    if (hoveredItem != before)
        Redraw();
}

void CListBoxControlGump::OnMouseTick()
{
    // The box scrolls one row per mouse tick while the pointer is above the box (py < 0) or at or
    // below its bottom edge, and stops at either end. No repaint happens when nothing moved.
    if (scrolling == 0)
        return;
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    ScreenToGumpCoords(px, py);
    if (py < 0 && firstShown > 0)
        --firstShown;
    else if (py >= height && firstShown + visibleRows < count)
        ++firstShown;
    else
        return;
    Redraw();
}

void CListBoxControlGump::choose()
{
    // The box gives up the mouse capture if it holds it. Then it copies the hovered item's id and
    // text into the target field and tells the field's parent. The sized variant skips this when
    // the field already holds that id. The box destroys itself in every case, also when no row is
    // hovered or the field is gone.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    CInputControlGump* target = targetField;
    if (hoveredItem >= 0 && hoveredItem < count && target != nullptr) {
        const int id = ids[static_cast<size_t>(hoveredItem)];
        if (sized == 0 || id != target->value) {
            target->value = id;
            target->SetText(texts[static_cast<size_t>(hoveredItem)]);
            if (CGump* owner = target->Parent())
                owner->OnChildChanged(target);
        }
    }
    CGumpManager::DestroyGump(this);
}

void CListBoxControlGump::OnLButtonDown(int, int)
{
    if (sized != 0)
        choose();
}

void CListBoxControlGump::OnLButtonUp(int, int)
{
    if (sized == 0)
        choose();
}

// ---- The yes/no question ----------------------------------------------------------------------

CYesNoGump::CYesNoGump(const char* text, Action first, Action second, int callerValue0)
    : question(text != nullptr ? text : ""), callerValue(callerValue0), first_(std::move(first)),
      second_(std::move(second))
{
    name = "YesNo gump";
    artId = 2070;
    const ArtSize size = GumpArtExtent(artId);
    width = std::max(size.w, 1);
    height = std::max(size.h, 1);
    CentreOnGameArea();
    SetFrameCount(1);
    // Without a frame artId stays 2070, and the bare art is shown without the question.
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    if (bitmap != nullptr) {
        DrawGumpArtAt(artId, *bitmap, 0, 0);
        // question is const, so the text painted here once never goes stale.
        const BlitRect clip{33, 30, 148, 63};
        FontManager::DrawstringBuf(33, 30, 1, 902, question.c_str(), 115, BitmapSurface(*bitmap), clip,
                                   0, 0, 0);
        artId = -1; // the picture, art and question, is what shows
    }
    // The buttons are children of this gump. The gump itself is then attached at the top level and
    // made modal.
    auto* yes = new CButtonGump(100, 75, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CYesNoGump::RunFirst),
                                2074, 2075, 0);
    yes->hoverArt = 2076;
    auto* no = new CButtonGump(37, 75, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CYesNoGump::RunSecond),
                               2071, 2072, 0);
    no->hoverArt = 2073;
    AttachToParent(nullptr);
    CGumpManager::SetModal(this);
}

CYesNoGump::~CYesNoGump()
{
    // The modal slot is cleared only while it still holds this gump, so a modal gump set later is
    // left alone.
    if (CGumpManager::Modal() == this)
        CGumpManager::SetModal(nullptr);
}

void CYesNoGump::RunFirst()
{
    // An empty action does nothing. The action receives the gump itself, with its callerValue.
    // Neither method closes the window.
    if (first_)
        first_(*this);
}

void CYesNoGump::RunSecond()
{
    if (second_)
        second_(*this);
}

void CYesNoGump::Draw(const GumpCanvas& canvas)
{
    CGump::Draw(canvas);
}

void CYesNoGump::OnLButtonDown(int px, int py)
{
    // The press point is remembered in gump coordinates. Each drag moves the window by the
    // pointer's distance from it: a grab at (10, 10) and a drag reported at (15, 12) move it 5
    // right and 2 down.
    BringToFront(false);
    dragging = 1;
    grabX = px;
    grabY = py;
}

void CYesNoGump::OnDrag(int px, int py)
{
    if (dragging != 0 && (px != grabX || py != grabY))
        MoveBy(px - grabX, py - grabY, true, nullptr, true);
}

void CYesNoGump::OnLButtonUp(int, int)
{
    // A release ends the drag and drops the mouse capture if this gump holds it.
    dragging = 0;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CYesNoGump::OnRButtonUp(int, int)
{
    // A right release only drops the capture; it does not close the window.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}
