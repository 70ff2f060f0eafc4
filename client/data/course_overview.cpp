/** @file The course maps' world overview. */
#include "client/data/course_overview.h"

#include "client/core/byte_reader.h"

#include <algorithm>

CourseDensity CountCourseOverview(const uint8_t* data, size_t size, int x1, int y1, int x2, int y2, int mapWidth,
                                  int mapHeight)
{
    CourseDensity d;
    d.width = std::max(mapWidth, 0);
    d.height = std::max(mapHeight, 0);
    // The grid always has the requested size, and negative sizes become zero. Every early return
    // below therefore hands back an all-zero grid of that size with largest 0.
    d.counts.assign(static_cast<size_t>(d.width) * d.height, 0);
    // Null data is read as zero bytes, so the header read fails and reader.ok() takes the early
    // return.
    ByteReader reader(data, data != nullptr ? size : 0);
    const uint32_t imageWidth = reader.u32le(), imageHeight = reader.u32le();
    if (!reader.ok() || imageWidth == 0 || imageHeight == 0 || d.counts.empty() || x2 < x1 || y2 < y1)
        return d;
    // The rectangle in image pixels; a zero span is one pixel wide.
    const int64_t left = int64_t{imageWidth} * x1 / kCourseWorldWidth;
    int64_t right = int64_t{imageWidth} * x2 / kCourseWorldWidth;
    const int64_t top = int64_t{imageHeight} * y1 / kCourseWorldHeight;
    int64_t bottom = int64_t{imageHeight} * y2 / kCourseWorldHeight;
    if (right == left)
        right = left + 1;
    if (bottom == top)
        bottom = top + 1;
    // Steps in 8.8 fixed point from image pixels to grid cells.
    const int64_t sx = int64_t{d.width} * 256 / (right - left);
    const int64_t sy = int64_t{d.height} * 256 / (bottom - top);
    const uint64_t total = uint64_t{imageWidth} * imageHeight;
    uint64_t at = 0;
    while (at < total && reader.has(1)) {
        const uint8_t run = reader.u8();
        // The count is cut to the pixels still due, so the last run cannot pass W x H. A run byte
        // with count 0 uses up a byte without moving on.
        const uint64_t count = std::min<uint64_t>(run & 0x7F, total - at);
        if ((run & 0x80) != 0) {
            for (uint64_t i = 0; i < count; ++i) {
                const int64_t px = static_cast<int64_t>((at + i) % imageWidth);
                const int64_t py = static_cast<int64_t>((at + i) / imageWidth);
                if (px < left || px >= right || py < top || py >= bottom)
                    continue;
                const int64_t column = ((px - left) * sx) >> 8, row = ((py - top) * sy) >> 8;
                if (column >= d.width || row >= d.height)
                    continue;
                uint8_t& cell = d.counts[static_cast<size_t>(row) * d.width + static_cast<size_t>(column)];
                // Cells are bytes, so a count stops at 255 rather than wrapping to 0.
                if (cell < 255)
                    ++cell;
                d.largest = std::max<int>(d.largest, cell);
            }
        }
        // Skip runs advance the pixel position just as land runs do.
        at += count;
    }
    return d;
}
