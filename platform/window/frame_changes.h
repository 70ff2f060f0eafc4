/** @file What changed between the frame on the screen and the next one: the rectangles to send again. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

/** A rectangle of a frame: left, top, width and height in pixels. */
struct FrameRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/**
 * Gathers the changed rows of a frame, top to bottom, into rectangles that cover every changed
 * pixel: changed rows that follow each other make one rectangle as wide as their changes
 * together; past kMaxRects rectangles, further changes widen the last one.
 */
class ChangedRows {
public:
    static constexpr size_t kMaxRects = 16;

    /** Starts a new frame. */
    void clear();
    /** Row y changed in its columns [first, end); rows are given top to bottom. */
    void changed(int y, int first, int end);
    /** Row y is unchanged. */
    void unchanged(int y);
    /** The rectangles of the frame, its last row height - 1. */
    const std::vector<FrameRect>& finish(int height);

private:
    std::vector<FrameRect> rects_;
    int top_ = -1; // the band being gathered: rows [top_, the current row), columns [left_, right_)
    int left_ = 0;
    int right_ = 0;
};

/**
 * The frame last shown, kept to find what the next frame changes. A window backend that can send
 * parts of a frame to the screen sends only the rectangles take() gives.
 */
class ShownFrame {
public:
    /** At most this many rectangles come back; further changes widen the last one. */
    static constexpr size_t kMaxRects = ChangedRows::kMaxRects;

    /**
     * Compares the frame (width x height 16-bit pixels, rows pitchPixels apart) with the one kept,
     * keeps it, and gives rectangles that cover every changed pixel: none when nothing changed,
     * the whole frame when its size differs from the kept one or after forget(). Changed rows that
     * follow each other make one rectangle as wide as their changes together.
     */
    const std::vector<FrameRect>& take(const uint16_t* pixels, int pitchPixels, int width, int height);

    /** The next take() gives the whole frame (the screen lost what it showed). */
    void forget() { known_ = false; }

    /** The kept frame, rows packed (width() pixels a row). */
    const uint16_t* pixels() const { return shown_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::vector<uint16_t> shown_;
    ChangedRows rows_;
    std::vector<FrameRect> whole_;
    int width_ = 0;
    int height_ = 0;
    bool known_ = false;
};

} // namespace platform
