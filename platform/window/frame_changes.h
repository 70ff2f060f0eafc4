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
 * The frame last shown, kept to find what the next frame changes. A window backend that can send
 * parts of a frame to the screen sends only the rectangles take() gives.
 */
class ShownFrame {
public:
    /** At most this many rectangles come back; further changes widen the last one. */
    static constexpr size_t kMaxRects = 16;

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
    std::vector<FrameRect> rects_;
    int width_ = 0;
    int height_ = 0;
    bool known_ = false;
};

} // namespace platform
