/** @file What was written into the back buffer since the last present: the rectangles the next present copies, or the whole frame. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A present copies the back buffer into the window's surface, which keeps the last frame shown.
// Every writer of the back buffer records here what it wrote, in screen pixels (the frame as
// presented, before the ring's wrap), so that a present copies only those rectangles. A writer
// that cannot say where it wrote marks the whole frame, and so does every change of the back
// buffer or of the surface. Main thread only.
//
// Recorded writers: the world's flush (each dirty rectangle drawn), the rows visited through the
// draw manager (the strips a scroll clears, the death fade), the gumps (each rectangle kept in the
// save buffer: drawn before the present, restored after it) and the software cursor (drawn before
// the present, taken away after it). Whole frame: a new or deleted back buffer, a whole-view
// redraw, a scroll of the ring, the login screens' and the credits' fills, a movie shown on the
// surface, a window that lost what it showed, and more rectangles than kMaxRects.

namespace framedamage {

/** A rectangle of screen pixels, right and bottom exclusive. */
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/** The record's room: one more rectangle marks the whole frame instead. */
inline constexpr size_t kMaxRects = 512;

/** Records a rectangle of screen pixels written, cut to the screen; an empty one adds nothing. */
void AddScreen(int32_t left, int32_t top, int32_t right, int32_t bottom);
/**
 * Records a rectangle of play-area pixels written (the world's own coordinates), placed on the
 * screen at the view's corner (ViewScrollX, ViewScrollY). One that does not fit on the screen as
 * a rectangle marks the whole frame.
 */
void AddPlayArea(int32_t left, int32_t top, int32_t right, int32_t bottom);
/** Some write is not recorded as rectangles: the next present copies the whole frame. */
void MarkWhole();

bool Whole();
/** The rectangles recorded since the last present (meaningless once Whole()). */
std::span<const Rect> Rects();
/** Forgets the record: what it named was presented. */
void Clear();

} // namespace framedamage
