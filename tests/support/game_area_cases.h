/** @file The game area inside a window larger than it, for checks of where a window opens. */
#pragma once

#include "client/core/display_mode.h"
#include "client/gumps/framework/gump_manager.h"

namespace testsupport {

/**
 * Runs check once for each place of the 640 x 480 game area in a window larger than it (a
 * restored desktop's 1024 x 738: the area at the top left, and moved in from both edges) with
 * that area set; the window's size and the game area are given back afterwards.
 */
template <class Check>
void ForEachGameAreaInALargerWindow(Check check)
{
    const int width = ScreenWidth, height = ScreenHeight;
    const GumpRect before = CGumpManager::GameArea();
    ScreenWidth = 1024;
    ScreenHeight = 738;
    for (const GumpRect& area : {GumpRect{0, 0, 640, 480}, GumpRect{100, 50, 740, 530}}) {
        CGumpManager::SetGameArea(area);
        check(area);
    }
    CGumpManager::SetGameArea(before);
    ScreenWidth = width;
    ScreenHeight = height;
}

} // namespace testsupport
