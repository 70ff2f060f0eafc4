/** @file The world view's dirty rectangles, the scroll of the wrap-around back buffer and the per-frame flush. */
#pragma once

#include "client/core/service_slot.h"
#include "client/data/art_blit.h"

#include <cstdint>
#include <functional>
#include <span>

// The world view is drawn into the core's back buffer (ScreenWidth x ScreenHeight pixels, pitch
// ScreenWidth), which wraps around: play-area pixel (x, y) lives at buffer index
// y x W + x + O, less W x H once that reaches W x H, where O is the core's ViewBufferOffset.
// A scroll of the view moves O instead of copying pixels. The game area's corner on the screen
// (the core's ViewScrollX and ViewScrollY) is applied when the frame is presented, so the
// world is always drawn at the ring's origin. Rectangles here are play-area pixels
// {left, top, right, bottom}, right and bottom exclusive. Main thread only.

/**
 * The placement preview that follows the pointer while an object is being placed: the flush
 * places it before the dirty rectangles are drawn and deletes it after. The default: none shows.
 */
class PlacementPreviewServices {
public:
    virtual ~PlacementPreviewServices() = default;
    /** True while a placement preview follows the pointer. */
    virtual bool Active() { return false; }
    /** Places the preview under the pointer (before the rectangles are drawn). */
    virtual void Place() {}
    /** Deletes the preview objects (after; their rectangles are marked with the big list). */
    virtual void Clear() {}
};
ServiceSlot<PlacementPreviewServices>& placementPreviewSlot();

class DrawManager {
public:
    /** The list's room, and the capacity in force normally and while the big-list flag is set. */
    static constexpr int32_t kListRoom = 1024;
    static constexpr int32_t kNormalCapacity = 256;

    /** Logs the start and empties the dirty list; once, from the start-up sequence. */
    static void startup();

    /** Marks a rectangle dirty; split where it crosses the buffer's wrap point. Null is logged. */
    static void DirtyRect(const BlitRect* rect);
    /** Inserts a rectangle that lies on one side of the wrap point, keeping the list disjoint. */
    static void DirtyRect_Internal(const BlitRect* rect);
    /** Marks the whole play area dirty and clears the back buffer (once per frame at most). */
    static void RedrawAll();
    /** The same even when a whole-view redraw is already pending. */
    static void ForceRedrawAll();
    /** Moves the wrap offset for a scroll of (dx, dy) (content moves right and down for positive values). */
    static void ScrollBuffer(int32_t dx, int32_t dy);
    /** ScrollBuffer, then marks the uncovered strips dirty. */
    static void ScrollView(int32_t dx, int32_t dy);
    /**
     * The per-frame flush: every pending rectangle cleared, drawn by the draw grid
     * (DrawGrid::DrawRect) and lit (Lights::DrawLights); then the list is emptied.
     */
    static void RedrawDirtyRects();

    /**
     * Numbers the flushes: while RedrawDirtyRects draws, the number of this flush (never 0);
     * outside a flush 0. What the passes work out from the world may be kept for one flush.
     */
    static uint32_t FlushSerial();

    /** The pending rectangles, in list order. */
    static std::span<const BlitRect> DirtyList();
    static bool FullRedrawPending();
    static bool BigListFlag();
    static void SetBigListFlag(bool on);
    /** Empties the list and clears the flags (start-up and tests); the wrap offset is kept. */
    static void ResetDirtyState();

    /**
     * The drawable play area: the play size, cut to the back buffer (a play window larger than
     * the screen draws only what the buffer holds).
     */
    static BlitRect PlayArea();
    /**
     * Points the blit target for a rectangle that lies on one side of the wrap point, its pixels
     * addressed as y x W + x from the base: before the wrap point the ring itself (buffer + O);
     * past it a scratch surface of the ring's shape, whose rectangle CopyScratchToRing then
     * puts into the ring (no base inside the buffer addresses the rows past the wrap point).
     */
    static void SetTargetFor(const BlitRect& rect);
    /** Clears the rectangle in the target the last SetTargetFor chose. */
    static void ClearTargetRect(const BlitRect& rect);
    /** After drawing into the scratch surface: copies the rectangle into the ring; else nothing. */
    static void CopyScratchToRing(const BlitRect& rect);
    /** The base the last SetTargetFor chose (null when none), and whether it is the scratch surface. */
    static uint16_t* TargetBase();
    static bool TargetIsScratch();
    /** The back buffer's pixel count, W x H; 0 when there is no back buffer. */
    static uint64_t RingSize();
    /**
     * Calls visit for each row of a play-area rectangle (inside the play area) with its pixels
     * in the ring: once, or twice where the row passes the buffer's end.
     */
    static void VisitRows(const BlitRect& rect, const std::function<void(uint16_t* pixels, int32_t count)>& visit);
    /** Cuts a rectangle at the wrap point into up to four pieces (the same cut DirtyRect makes). */
    static int32_t SplitAtWrap(const BlitRect& rect, BlitRect (&pieces)[4]);
};
