/** @file The world overview of the course maps (mdavavep.rle): a run-length image of land pixels, counted into a grid for a world rectangle. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** The land pixels of a world rectangle counted into a grid of the map area's size. */
struct CourseDensity {
    int width = 0;
    int height = 0;
    /** width x height counts, row by row, each at most 255. */
    std::vector<uint8_t> counts;
    /** The largest count. */
    int largest = 0;
};

/** The world's size in cells that the overview image spans. */
inline constexpr int kCourseWorldWidth = 5120, kCourseWorldHeight = 4096;

/**
 * The most bytes of mdavavep.rle read: the header and an image of the world's size whose every
 * pixel is a run of its own (a run byte covers at least one pixel), the most such an overview takes.
 */
inline constexpr size_t kCourseOverviewMostBytes = 8 + size_t{kCourseWorldWidth} * kCourseWorldHeight;

/**
 * Decodes the overview (u32 image width W, u32 height H, little-endian, then run bytes: the low
 * 7 bits a count, bit 7 set for land pixels, clear for pixels skipped; runs follow rows of W
 * pixels) and counts the land pixels of the world rectangle (x1, y1)-(x2, y2) scaled to the image
 * into a grid of mapWidth x mapHeight. Decoding stops at W x H pixels or at the end of the data,
 * whichever comes first; a reversed rectangle is empty; a zero span counts as one pixel.
 */
CourseDensity CountCourseOverview(const uint8_t* data, size_t size, int x1, int y1, int x2, int y2, int mapWidth,
                                  int mapHeight);
