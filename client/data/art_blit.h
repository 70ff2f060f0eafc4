/** @file The blit target and the two run-encoded art blits that hand each visible run piece to a span routine. */
#pragma once

#include "client/data/art_image.h"
#include "client/data/span_routines.h"

#include <cstdint>
#include <cstring>
#include <functional>

/** A rectangle {left, top, right, bottom}; right and bottom are exclusive. */
struct BlitRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/**
 * Sets the surface the art blits draw into: pixels, pitch in pixels, and the surface's width
 * and height. Every blit clips to {0, 0, width, height}, so nothing is written outside the
 * surface whatever the caller's coordinates. Returns the buffer.
 */
uint16_t* SetBlitTarget(uint16_t* buffer, int32_t pitch, int32_t width, int32_t height);
/** The target's pixels (null before the first SetBlitTarget), pitch and size. */
uint16_t* GetBlitTarget();
int32_t GetBlitPitch();
BlitRect GetBlitTargetRect();

/**
 * Pixels the drawing routines have written so far, for the benchmarks' write volume: the art
 * blits, land tiles, textured land, animation frames, the light pass and the view's clears each
 * add the length of every row piece they write (a count a row, not a pixel).
 */
namespace pixelwrites {
extern uint64_t counted;
inline void add(int64_t pixels) { counted += static_cast<uint64_t>(pixels); }
} // namespace pixelwrites

namespace artblit_detail {
/** The first and the last Word of a row of count pixels (count at least a Word), read before either is written. */
template <class Word>
inline void copyHeadAndTail(uint16_t* destination, const uint16_t* source, int32_t count)
{
    constexpr int32_t kPixels = static_cast<int32_t>(sizeof(Word) / 2);
    Word head{};
    Word tail{};
    std::memcpy(&head, source, sizeof(Word));
    std::memcpy(&tail, source + count - kPixels, sizeof(Word));
    std::memcpy(destination, &head, sizeof(Word));
    std::memcpy(destination + count - kPixels, &tail, sizeof(Word));
}
} // namespace artblit_detail

/**
 * CopySpan's copy inlined for the short rows of sprites and tiles: whole 8-pixel blocks and a last
 * block that ends with the row (overlapping the one before it); below 8 pixels two blocks of 4 or
 * 2 that meet or overlap. Exactly the count pixels are written, each with its source pixel;
 * source and destination must not overlap.
 */
inline void CopyPixelsInline(uint16_t* destination, const uint16_t* source, int32_t count)
{
    if (count >= 8) {
        uint8_t last[16];
        std::memcpy(last, source + count - 8, 16);
        for (int32_t i = 0; i < count - 8; i += 8) std::memcpy(destination + i, source + i, 16);
        std::memcpy(destination + count - 8, last, 16);
    } else if (count >= 4) {
        artblit_detail::copyHeadAndTail<uint64_t>(destination, source, count);
    } else if (count >= 2) {
        artblit_detail::copyHeadAndTail<uint32_t>(destination, source, count);
    } else if (count == 1) {
        *destination = *source;
    }
}

/** Draws the image with its top-left corner at (x, y), limited only by the target surface. */
void BlitArt(SpanRoutine span, const ArtImage* image, int32_t x, int32_t y);
/** Draws the image clipped to the rectangle (and to the target surface); nothing for a null image. */
void BlitArtClipped(SpanRoutine span, const ArtImage* image, const BlitRect& clip, int32_t x, int32_t y);

/**
 * The pixels BlitArtClipped would write into a clip at most 64 wide (cut to the target surface),
 * ORed into rows: a word a row of the clip from its top, bit i for column clip.left + i. Nothing
 * for a null image or no target.
 */
void AddArtCover(const ArtImage* image, const BlitRect& clip, int32_t x, int32_t y, uint64_t* rows);

/** One visible run piece: its target pixels, its source pixels, the count and the target column and row of its first pixel. */
using ArtPieceVisitor =
    std::function<void(uint16_t* destination, const uint16_t* source, int32_t count, int32_t x, int32_t y)>;
/** Hands every run piece BlitArtClipped would draw to the visitor instead of a span routine. */
void BlitArtClippedPieces(const ArtImage* image, const BlitRect& clip, int32_t x, int32_t y, const ArtPieceVisitor& visit);
