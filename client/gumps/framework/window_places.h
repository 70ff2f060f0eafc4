/** @file Windows shown inside a client window too small for the places the player gave them. */
#pragma once

class CGump;

/**
 * Shows a top-level window inside the screen: a window the screen no longer holds at the place
 * the player gave it is moved in, keeping that place to take back once the screen holds it
 * again. The resize looks at every window (CGumpManager::ResetDC); the tick at each window not
 * yet looked at (a newly opened or restored one).
 */
void KeepWindowInsideTheScreen(CGump* gump);
/** The place the desktop saves: the player's, not the one a small client window shows. */
void SavedWindowPlace(const CGump& gump, int& x, int& y);
/** The player moved the window: where it stands is its place. */
void ForgetPulledInPlace(const CGump* gump);
