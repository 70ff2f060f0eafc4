/** @file The run-encoded art blits: clip once per run, then one span routine call per visible piece. */
#include "client/data/art_blit.h"

#include <algorithm>

namespace {

struct BlitTarget {
    uint16_t* buffer = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

BlitTarget g_target;

} // namespace

uint64_t pixelwrites::counted = 0;

uint16_t* SetBlitTarget(uint16_t* buffer, int32_t pitch, int32_t width, int32_t height)
{
    g_target.buffer = buffer;
    g_target.pitch = pitch;
    // A width beyond the pitch would make rows overlap; a missing buffer has no drawable area.
    g_target.width = buffer != nullptr ? std::clamp(width, 0, std::max(pitch, 0)) : 0;
    g_target.height = buffer != nullptr ? std::max(height, 0) : 0;
    return buffer;
}

uint16_t* GetBlitTarget() { return g_target.buffer; }
int32_t GetBlitPitch() { return g_target.pitch; }
BlitRect GetBlitTargetRect() { return BlitRect{0, 0, g_target.width, g_target.height}; }

void BlitArt(SpanRoutine span, const ArtImage* image, int32_t x, int32_t y)
{
    BlitArtClipped(span, image, GetBlitTargetRect(), x, y);
}

namespace {

/** The image's columns [c0, c1) and rows [r0, r1) inside the clip and the target surface. */
struct ImageWindow {
    int64_t c0, c1, r0, r1;
};

/** The part of an image at (x, y) that shows; false when none does (or there is no image or target). */
bool imageWindow(const ArtImage* image, const BlitRect& clip, int32_t x, int32_t y, ImageWindow& out)
{
    if (image == nullptr || g_target.buffer == nullptr) return false;
    const int64_t left = std::max(clip.left, 0);
    const int64_t top = std::max(clip.top, 0);
    const int64_t right = std::min(clip.right, g_target.width);
    const int64_t bottom = std::min(clip.bottom, g_target.height);
    // 64-bit so that far-off positions cannot overflow.
    out.c0 = std::max<int64_t>(left - x, 0);
    out.c1 = std::min<int64_t>(right - x, image->width);
    out.r0 = std::max<int64_t>(top - y, 0);
    out.r1 = std::min<int64_t>(bottom - y, image->height);
    return out.c0 < out.c1 && out.r0 < out.r1;
}

/** The clipped run walk shared by both blits: visit(destination, source, count, x, y) per visible piece. */
template <class Visit>
void walkPieces(const ArtImage* image, const BlitRect& clip, int32_t x, int32_t y, Visit&& visit)
{
    ImageWindow w{};
    if (!imageWindow(image, clip, x, y, w)) return;
    const int64_t c0 = w.c0, c1 = w.c1, r0 = w.r0, r1 = w.r1;

    const uint16_t* pixels = image->pixels.data();
    const uint32_t* rowStart = image->rowStart.data();
    const ArtRun* runs = image->runs.data();
    const int64_t pitch = g_target.pitch;
    uint16_t* line = g_target.buffer + (y + r0) * pitch;
    int64_t written = 0;
    if (c0 == 0 && c1 == image->width) {
        // Every run lies inside the clip's columns (runs never pass the image width): no cut a run.
        for (int64_t row = r0; row < r1; ++row, line += pitch) {
            const uint32_t end = rowStart[row + 1];
            for (uint32_t i = rowStart[row]; i < end; ++i) {
                const ArtRun& run = runs[i];
                if (run.count == 0) continue;
                written += run.count;
                visit(line + (x + int64_t{run.x}), pixels + run.pixel, int32_t{run.count}, static_cast<int32_t>(x + run.x),
                      static_cast<int32_t>(y + row));
            }
        }
        pixelwrites::add(written);
        return;
    }
    for (int64_t row = r0; row < r1; ++row, line += pitch) {
        const uint32_t end = rowStart[row + 1];
        for (uint32_t i = rowStart[row]; i < end; ++i) {
            const ArtRun& run = runs[i];
            const int64_t from = std::max<int64_t>(run.x, c0);
            const int64_t to = std::min<int64_t>(run.x + run.count, c1);
            if (from >= to) {
                if (run.x >= c1) break;  // runs only move right
                continue;
            }
            written += to - from;
            visit(line + (x + from), pixels + run.pixel + (from - run.x), static_cast<int32_t>(to - from),
                  static_cast<int32_t>(x + from), static_cast<int32_t>(y + row));
        }
    }
    pixelwrites::add(written);
}

} // namespace

void BlitArtClipped(SpanRoutine span, const ArtImage* image, const BlitRect& clip, int32_t x, int32_t y)
{
    if (span == nullptr) return;
    if (span == CopySpan) {
        // The common opaque copy, without a call a piece.
        walkPieces(image, clip, x, y, [](uint16_t* destination, const uint16_t* source, int32_t count, int32_t, int32_t) {
            CopyPixelsInline(destination, source, count);
        });
        return;
    }
    walkPieces(image, clip, x, y,
               [span](uint16_t* destination, const uint16_t* source, int32_t count, int32_t, int32_t) {
                   span(destination, source, count);
               });
}

void BlitArtClippedPieces(const ArtImage* image, const BlitRect& clip, int32_t x, int32_t y, const ArtPieceVisitor& visit)
{
    if (!visit) return;
    walkPieces(image, clip, x, y, visit);
}

namespace {

/** The image's cover bits (ArtImage::coverBits), made from its runs the first time. */
const uint64_t* coverBitsOf(const ArtImage& image)
{
    if (image.coverBits.empty()) {
        const auto words = static_cast<size_t>((image.width + 63) / 64);
        image.coverBits.assign(words * static_cast<size_t>(image.height), 0);
        for (int32_t row = 0; row < image.height; ++row) {
            uint64_t* bits = image.coverBits.data() + static_cast<size_t>(row) * words;
            for (uint32_t i = image.rowStart[static_cast<size_t>(row)], end = image.rowStart[static_cast<size_t>(row) + 1];
                 i < end; ++i) {
                const ArtRun& run = image.runs[i];
                const int32_t to = std::min<int32_t>(run.x + int32_t{run.count}, image.width);
                for (int32_t c = run.x; c < to; ++c) bits[c / 64] |= uint64_t{1} << (c % 64);
            }
        }
    }
    return image.coverBits.data();
}

} // namespace

void AddArtCover(const ArtImage* image, const BlitRect& clip, int32_t x, int32_t y, uint64_t* rows)
{
    // The image's columns and rows inside the clip, as walkPieces cuts them.
    ImageWindow w{};
    if (clip.right - clip.left > 64 || !imageWindow(image, clip, x, y, w)) return;
    const int64_t c0 = w.c0, c1 = w.c1, r0 = w.r0, r1 = w.r1;
    const uint64_t* cover = coverBitsOf(*image);
    const int64_t words = (image->width + 63) / 64;
    // The window's columns are at most 64 (the clip's width): from bit c0 % 64 of word c0 / 64 on,
    // with the next word's low bits when they start inside a word; column c of the image is bit
    // c + shift of a row word, c0 + shift >= 0 and c1 + shift <= 64.
    const int64_t n = c1 - c0;
    const uint64_t keep = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    const int64_t word = c0 / 64;
    const int64_t bit = c0 % 64;
    const bool spans = bit != 0 && word + 1 < words;
    const int64_t shift = x - int64_t{clip.left};
    for (int64_t row = r0; row < r1; ++row) {
        const uint64_t* at = cover + row * words + word;
        uint64_t bits = at[0] >> bit;
        if (spans) bits |= at[1] << (64 - bit);
        rows[y + row - clip.top] |= (bits & keep) << (c0 + shift);
    }
}
