/** @file What the X library does when the display's connection is lost: a close request in the program, a quiet end in a message box's copy. */
#pragma once

namespace platform::x11guard {

/**
 * Puts this program's handler of lost X connections into the X library, loading the library
 * first when loadLibrary is set and it is not loaded yet (a message box may be the first to
 * talk to the display, in a copy of the process). Without the handler the library ends the
 * process with exit(), which runs static destructors and the exit list wherever it happens.
 * A request the server refuses is printed and closes the program (the library's own handler
 * would end it with exit() too). Does nothing more after the first success; false when there is
 * no X library.
 */
bool installIoErrorHandler(bool loadLibrary);

/**
 * The display connection of the program's own window (an X Display): losing it records a
 * close request and the library carries on with the connection marked dead, so the program
 * ends through its main loop. The thread that calls this is the one that may end the process
 * when another connection is lost.
 */
void guardWindowDisplay(void* display);

/**
 * True once the connection of guardWindowDisplay's display is lost. SDL calls that wait for the
 * server's answer (showing, hiding or destroying the window) would then wait for ever: the window
 * leaves them out.
 */
bool windowDisplayLost();

/** Marks this process as a message box's copy: losing its display ends it at once with _exit. */
void markBoxCopy();

} // namespace platform::x11guard
