/** @file What changed between the frame on the screen and the next one. */
#include "platform/window/frame_changes.h"

#include "platform/memory/prefault.h"

#include <algorithm>
#include <cstring>

namespace platform {

void ChangedRows::clear()
{
    rects_.clear();
    top_ = -1;
}

void ChangedRows::changed(int y, int first, int end)
{
    if (top_ < 0) {
        top_ = y;
        left_ = first;
        right_ = end;
    } else {
        left_ = std::min(left_, first);
        right_ = std::max(right_, end);
    }
}

void ChangedRows::unchanged(int y)
{
    if (top_ < 0)
        return;
    if (rects_.size() < kMaxRects) {
        rects_.push_back({left_, top_, right_ - left_, y - top_});
    } else {
        FrameRect& last = rects_.back();
        const int lastRight = last.x + last.width;
        last.x = std::min(last.x, left_);
        last.width = std::max(lastRight, right_) - last.x;
        last.height = y - last.y;
    }
    top_ = -1;
}

const std::vector<FrameRect>& ChangedRows::finish(int height)
{
    unchanged(height);
    return rects_;
}

const std::vector<FrameRect>& ShownFrame::take(const uint16_t* pixels, int pitchPixels, int width, int height)
{
    rows_.clear();
    if (pixels == nullptr || width <= 0 || height <= 0 || pitchPixels < width)
        return rows_.finish(0);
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
        whole_.assign(1, FrameRect{0, 0, width, height});
        return whole_;
    }
    for (int y = 0; y < height; ++y) {
        uint16_t* kept = &shown_[static_cast<size_t>(y) * w];
        const uint16_t* row = pixels + static_cast<size_t>(y) * pitch;
        if (std::memcmp(kept, row, w * 2) == 0) {
            rows_.unchanged(y);
            continue;
        }
        size_t first = 0;
        while (kept[first] == row[first])
            ++first;
        size_t last = w - 1;
        while (kept[last] == row[last])
            --last;
        std::memcpy(kept + first, row + first, (last + 1 - first) * 2);
        rows_.changed(y, static_cast<int>(first), static_cast<int>(last + 1));
    }
    return rows_.finish(height);
}

} // namespace platform
