/** @file What changed between the frame on the screen and the next one. */
#include "platform/window/frame_changes.h"

#include "platform/memory/prefault.h"

#include <algorithm>
#include <cstring>

namespace platform {

// The first take(), one after forget() or one at a new size copies the whole frame into packed
// rows and gives one full rectangle. Later takes compare row by row, copy only each row's changed
// span into shown_, and gather runs of changed rows into bands.
const std::vector<FrameRect>& ShownFrame::take(const uint16_t* pixels, int pitchPixels, int width, int height)
{
    rects_.clear();
    // Bad input gives no rectangles and leaves the kept frame as it was.
    if (pixels == nullptr || width <= 0 || height <= 0 || pitchPixels < width)
        return rects_;
    const size_t w = static_cast<size_t>(width);
    const size_t pitch = static_cast<size_t>(pitchPixels);
    if (!known_ || width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        const size_t count = w * static_cast<size_t>(height);
        if (shown_.capacity() != count) {
            // A frame of a new size: fresh storage, backed at once since all of it is written now.
            std::vector<uint16_t>().swap(shown_);
            shown_.reserve(count);
            prefaultForWriting(shown_.data(), count * 2);
        }
        shown_.clear();
        for (size_t y = 0; y < static_cast<size_t>(height); ++y)
            shown_.insert(shown_.end(), pixels + y * pitch, pixels + y * pitch + w);
        known_ = true;
        rects_.push_back({0, 0, width, height});
        return rects_;
    }
    // The band of changed rows being gathered: its columns [left, right) and rows [top, y).
    int top = -1;
    int left = 0;
    int right = 0;
    const auto close = [&](int bottom) {
        if (top < 0)
            return;
        // Past 16 rectangles a band widens the last one. For example, last {x 10, y 5, w 20, h 2}
        // and a band over columns 4..15, rows 40..41 give x 4, width max(30, 15) − 4 = 26, and
        // height 42 − 5 = 37.
        if (rects_.size() < kMaxRects) {
            rects_.push_back({left, top, right - left, bottom - top});
        } else {
            FrameRect& last = rects_.back();
            const int lastRight = last.x + last.width;
            last.x = std::min(last.x, left);
            last.width = std::max(lastRight, right) - last.x;
            last.height = bottom - last.y;
        }
        top = -1;
    };
    for (int y = 0; y < height; ++y) {
        uint16_t* kept = &shown_[static_cast<size_t>(y) * w];
        const uint16_t* row = pixels + static_cast<size_t>(y) * pitch;
        if (std::memcmp(kept, row, w * 2) == 0) {
            // An unchanged row ends the band being gathered.
            close(y);
            continue;
        }
        size_t first = 0;
        // memcmp found a difference in this row, so both scans stop inside it and first <= last.
        while (kept[first] == row[first])
            ++first;
        size_t last = w - 1;
        while (kept[last] == row[last])
            --last;
        std::memcpy(kept + first, row + first, (last + 1 - first) * 2);
        if (top < 0) {
            top = y;
            left = static_cast<int>(first);
            right = static_cast<int>(last + 1);
        } else {
            left = std::min(left, static_cast<int>(first));
            right = std::max(right, static_cast<int>(last + 1));
        }
    }
    // Ends a band that runs to the last row.
    close(height);
    return rects_;
}

} // namespace platform
