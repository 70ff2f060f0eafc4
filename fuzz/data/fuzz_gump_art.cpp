/** @file Fuzz target: a gump art entry (4 bytes of index extra, then the entry) drawn clipped and pixel-tested, then expanded whole through the data cache at the size its index names. */
#include "client/data/gump_art.h"
#include "client/core/byte_reader.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void copyRow(uint16_t* dest, const uint16_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dest[i] = src[i];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reports are made but not written: a log line per damaged entry would cost more than the reading.
    static const bool quiet = (KZReport::setStateForTests(true, false), ScreenWidth = 1024, ScreenHeight = 768, true);
    (void)quiet;
    if (size < 4) return 0;
    const uint32_t named = ByteReader(data, size).u32le();
    {
        // Keep images small so a run is quick: 0..63 x 0..63.
        const uint32_t extra = named & 0x003F003F;
        GumpArtImage image;
        if (image.decode(data + 4, size - 4, extra)) {
            std::vector<uint16_t> surface(40 * 30, 0);
            const ClipRect clip{2, 3, 35, 28};
            DrawGumpArtImage(copyRow, image, &clip, -5, -7, surface.data(), 40, 30);
            DrawGumpArtImage(copyRow, image, nullptr, 30, 20, surface.data(), 40, 30);
            for (int32_t y = -1; y <= image.height(); y += 7)
                for (int32_t x = -1; x <= image.width(); x += 5) image.pixel(x, y);
        }
    }
    // The same entry as gump 0 of an index whose extra names the size as it came (up to 65535 x
    // 65535), expanded for the resizable backgrounds: what it makes stays within the screen.
    std::array<uint8_t, 12> index{};
    const uint32_t fields[3] = {0, static_cast<uint32_t>(size - 4), named};
    for (size_t f = 0; f < 3; ++f)
        for (size_t b = 0; b < 4; ++b) index[f * 4 + b] = static_cast<uint8_t>(fields[f] >> (8 * b));
    CDHDCache::startup();
    CDHDCache::AttachMemoryFile(FILE_GUMPIDX, index.data(), static_cast<uint32_t>(index.size()), true);
    CDHDCache::AttachMemoryFile(FILE_GUMPART, data + 4, static_cast<uint32_t>(size - 4), true);
    std::vector<uint16_t> pixels;
    int32_t width = 0, height = 0;
    if (ExpandGumpArt(0, pixels, width, height, 1 << 16, 1 << 16) &&
        (width > ScreenWidth || height > ScreenHeight || pixels.size() != static_cast<size_t>(width) * height))
        std::abort();
    (void)ExpandGumpArt(1, pixels, width, height, 1 << 16, 1 << 16); // past the index's end: a plain miss
    CDHDCache::startup();
    return 0;
}
