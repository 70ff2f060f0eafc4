/** @file Fuzz target: a course map's world overview (mdavavep.rle) counted for a few rectangles and map sizes. */
#include "client/data/course_overview.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int rects[][6] = {
        {0, 0, kCourseWorldWidth, kCourseWorldHeight, 40, 30}, {100, 100, 100, 100, 8, 8}, {500, 500, 10, 10, 16, 16}, {0, 0, 5, 5, 1, 1}};
    for (const auto& r : rects) {
        const CourseDensity d = CountCourseOverview(data, size, r[0], r[1], r[2], r[3], r[4], r[5]);
        if (d.counts.size() != static_cast<size_t>(r[4]) * r[5] || d.largest > 255)
            __builtin_trap();
    }
    return 0;
}
