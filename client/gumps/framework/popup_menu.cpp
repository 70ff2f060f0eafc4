/** @file A popup menu at the pointer. */
#include "client/gumps/framework/popup_menu.h"

#include "client/data/font_manager.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"

#include <algorithm>

namespace {

// A light grey menu with a dark edge, as the system's menus look: the rows are written in the
// windows' text hues, which are made to read on light art.
constexpr uint16_t kBackground = 0x6318; // (24, 24, 24), opaque
constexpr uint16_t kEdge = 0x2108;       // (8, 8, 8)

} // namespace

CPopupMenuGump::CPopupMenuGump(std::vector<PopupMenuItem> items, int atX, int atY, Chosen chosen)
    : items_(std::move(items)), chosen_(std::move(chosen))
{
    name = "popup menu gump";
    int widest = 40;
    for (const PopupMenuItem& item : items_)
        widest = std::max(widest, FontManager::GetStringWidthN(kFont, static_cast<int32_t>(item.text.size()), item.text.c_str()));
    width = widest + 2 * kPadding;
    height = static_cast<int>(items_.size()) * kRowHeight + 2 * kPadding;
    x = atX;
    y = atY;
    SetFrameCount(1);
    if (GumpBitmap* bitmap = MakeFrame(0, width, height)) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const bool edge = row == 0 || column == 0 || row == height - 1 || column == width - 1;
                bitmap->row(row)[column] = edge ? kEdge : kBackground;
            }
        const PixelSurface surface = BitmapSurface(*bitmap);
        const BlitRect clip{0, 0, width, height};
        for (size_t i = 0; i < items_.size(); ++i) {
            const int top = kPadding + static_cast<int>(i) * kRowHeight;
            const auto drawRow = [&] {
                FontManager::DrawString(kPadding, top + 2, kFont, items_[i].greyed ? kGreyedHue : kTextHue,
                                        items_[i].text.c_str(), surface, clip);
            };
            // A row that cannot be chosen is written in the pale grey of what cannot be used, which
            // the menu's light grey would swallow: a dark ring keeps its letters, hollow, readable.
            if (items_[i].greyed)
                DrawInOutline(*bitmap, 1, top, width - 1, std::min(top + kRowHeight, height - 1), drawRow);
            else
                drawRow();
        }
    }
    AttachToParent(nullptr);
    ClampToScreen();
}

int CPopupMenuGump::RowAt(int px, int py) const
{
    if (px < 0 || px >= width || py < kPadding)
        return -1;
    const int row = (py - kPadding) / kRowHeight;
    return row < static_cast<int>(items_.size()) ? row : -1;
}

GumpRect CPopupMenuGump::RowRect(int row) const
{
    const int top = y + kPadding + row * kRowHeight;
    return GumpRect{x, top, x + width, top + kRowHeight};
}

void CPopupMenuGump::OnLButtonDown(int, int)
{
    BringToFront(false);
}

void CPopupMenuGump::OnLButtonUp(int px, int py)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    const int row = RowAt(px, py);
    if (row < 0 || items_[static_cast<size_t>(row)].greyed)
        return;
    // The menu goes first: the choice may open another one or close every window.
    const Chosen chosen = std::move(chosen_);
    CGumpManager::DestroyGump(this);
    if (chosen)
        chosen(row);
}

void CPopupMenuGump::OnRButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(this);
}

bool ClosePopupMenusBeside(int sx, int sy)
{
    bool closed = false;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
        if (g->closing || dynamic_cast<CPopupMenuGump*>(g) == nullptr)
            continue;
        const GumpRect r = g->ScreenRect();
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom)
            continue;
        CGumpManager::DestroyGump(g);
        closed = true;
    }
    return closed;
}

CPopupMenuGump* ShowPopupMenuAtPointer(std::vector<PopupMenuItem> items, CPopupMenuGump::Chosen chosen)
{
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    // Beside the pointer's image, which would otherwise cover the first row's first letters.
    int hotX = 0, hotY = 0;
    MouseManager::HotSpot(MouseManager::GetCursor(), hotX, hotY);
    const int besidePointer = std::max(MouseManager::CursorWidth() - hotX, 0);
    return new CPopupMenuGump(std::move(items), px + besidePointer, py, std::move(chosen));
}
