/** @file The main window of a restored desktop that did not put it back: it fills the desktop's work area. */
#include "client/gumps/framework/desktop_work_area.h"

#include "client/core/display_mode.h"
#include "client/core/main_window.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/render/graphic_manager.h"
#include "platform/window/window.h"

#include <vector>

// Returns before changing anything unless the desktop was restored, did not place the window
// itself, a main window exists and full screen is off.
void FillWorkAreaForRestoredDesktop()
{
    constexpr int kTitleBarRows = 30;
    constexpr int kWindowsMoved = 2;
    const DesktopState& desktop = Desktop();
    platform::Window* window = MainWindow();
    if (!desktop.restored || desktop.windowPlaced || window == nullptr || FullScreenActive != 0)
        return;
    const platform::DesktopInfo info = window->desktop();
    platform::DesktopRect area = info.workArea;
    // An empty work area falls back to the whole desktop from its origin, so a desktop reporting
    // 1920 by 1080 gives a window 1920 wide and 1050 high.
    if (area.empty())
        area = {0, 0, info.width, info.height};
    const int width = area.right - area.left, height = area.bottom - area.top - kTitleBarRows;
    // A work area smaller than the play area leaves the window as it is.
    if (width < GraphicManager::GetPlayWidth() || height < GraphicManager::GetPlayHeight())
        return;
    SetMainWindowPos(area.left, area.top, width, height);
    // The screen takes the new size now, so the windows below find the room.
    platform::WindowMessage size = platform::WindowMessage::of(platform::WindowMessage::Kind::Size);
    // The synthesized size message carries the new client size, so the game area read next already
    // has its new extent.
    window->clientSize(size.width, size.height);
    MainWndProc(size);
    const GumpRect game = CGumpManager::GameArea();
    std::vector<CGump*> over;
    // Collects at most kWindowsMoved top-level gumps, in sibling order, that are open, closable,
    // not bark gumps, not placed relative to the game area, and overlapping it.
    for (CGump* g = CGumpManager::First(); g != nullptr && over.size() < kWindowsMoved; g = g->NextSibling())
        if (!g->closing && g->IsClosable() != 0 && g->IsBarkGump() == 0 && g->IsGameAreaRelative() == 0 &&
            !g->ScreenRect().intersect(game).empty())
            over.push_back(g);
    for (CGump* g : over) {
        // The old rectangle is marked dirty before the move, so the place the window leaves is
        // repainted.
        CGumpManager::AddDirty(g->ScreenRect());
        g->PlaceBesideGameArea();
    }
}
