/** @file The main window of a restored desktop that did not put it back: it fills the desktop's work area. */
#pragma once

/**
 * The window of a character whose restored desktop did not put it back (the new-player desktop,
 * or a saved window of a size the client does not restore) fills the desktop's work area, less
 * 30 rows for its title bar, from the work area's corner; up to two windows standing over the
 * game area then move beside it, into the room gained. A window the desktop put back stays where
 * the player left it.
 */
void FillWorkAreaForRestoredDesktop();
