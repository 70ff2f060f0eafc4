/** @file The record of back-buffer writes since the last present. */
#include "client/core/frame_damage.h"

#include "client/core/display_mode.h"

#include <algorithm>
#include <array>

namespace framedamage {
namespace {

struct Record {
    std::array<Rect, kMaxRects> rects{};
    size_t count = 0;
    // Nothing was presented yet: the first present copies everything.
    bool whole = true;
};

Record g_record;

} // namespace

void AddScreen(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (g_record.whole)
        return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, ScreenWidth);
    bottom = std::min(bottom, ScreenHeight);
    if (left >= right || top >= bottom)
        return;
    if (g_record.count == kMaxRects) {
        MarkWhole();
        return;
    }
    g_record.rects[g_record.count++] = Rect{left, top, right, bottom};
}

void AddPlayArea(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (g_record.whole || left >= right || top >= bottom)
        return;
    // Play-area pixel (x, y) is presented at (x + ViewScrollX, y + ViewScrollY) of the frame read
    // as one run of pixels: past the screen's right edge it would go on in the next row.
    const int64_t l = int64_t{left} + ViewScrollX;
    const int64_t t = int64_t{top} + ViewScrollY;
    const int64_t r = int64_t{right} + ViewScrollX;
    const int64_t b = int64_t{bottom} + ViewScrollY;
    if (l < 0 || t < 0 || r > ScreenWidth || b > ScreenHeight) {
        MarkWhole();
        return;
    }
    AddScreen(static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b));
}

void MarkWhole()
{
    g_record.whole = true;
    g_record.count = 0;
}

bool Whole()
{
    return g_record.whole;
}

std::span<const Rect> Rects()
{
    return {g_record.rects.data(), g_record.count};
}

void Clear()
{
    g_record.whole = false;
    g_record.count = 0;
}

} // namespace framedamage
