/** @file Fuzz target: a radarcol.mul image of any length read into the radar's colour table. */
#include "client/data/radar_colours.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RadarColours::LoadFrom(data, size);
    if (RadarColours::Count() > RadarColours::kEntries || RadarColours::Count() > size / 2)
        __builtin_trap();
    RadarColours::Get(0);
    RadarColours::Get(RadarColours::kItemBase + 0xFFFF); // past the table
    return 0;
}
