/** @file Gump art access. */
#include "client/data/gump_art.h"

#include "client/core/byte_reader.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/data_settings.h"


#include <algorithm>

// Reads the size packed in extra (width in the high 16 bits, height in the low 16; 0x00200010
// gives 32 x 16) and keeps a pointer to the entry's bytes without copying them, so those bytes
// must stay valid while the image is used. Trailing bytes past a multiple of four are ignored.
bool GumpArtImage::decode(const uint8_t* data, size_t size, uint32_t extra)
{
    width_ = static_cast<int32_t>(extra >> 16);
    height_ = static_cast<int32_t>(extra & 0xFFFF);
    data_ = data;
    words_ = size / 4;
    // The row table takes one word per row, so the entry needs at least height words before any
    // offset can be read.
    bool whole = data != nullptr && width_ != 0 && height_ != 0 && words_ >= static_cast<size_t>(height_);
    // A row that starts outside the entry means the table is damaged: the image is absent.
    ByteReader entry(data, words_ * 4);
    // Each row's start word must lie inside the entry; an offset equal to words_ would already be
    // past it.
    for (int32_t y = 0; whole && y < height_; ++y) whole = entry.u32leAt(static_cast<size_t>(y) * 4) < words_;
    if (!whole) {
        // A rejected image reports size 0, so width(), height(), expandRow and pixel all treat it
        // as absent.
        width_ = height_ = 0;
        return false;
    }
    return true;
}

// Walks row y's runs from the offset in the row table, writing each run's colour until count
// pixels are filled or the entry's words run out.
void GumpArtImage::expandRow(int32_t y, uint16_t* out, int32_t count) const
{
    // A negative count writes nothing, and a count above width() is held to it, so out never needs
    // more than width() pixels.
    count = std::clamp(count, 0, width_);
    // Clearing first leaves every pixel after the last run transparent.
    std::fill(out, out + count, 0);
    if (y < 0 || y >= height_) return;
    ByteReader entry(data_, words_ * 4);
    size_t word = entry.u32leAt(static_cast<size_t>(y) * 4);
    int32_t x = 0;
    // A zero-length run only advances word, so the loop still ends at the entry's last word.
    while (x < count && word < words_) {
        const uint32_t run = entry.u32leAt(word * 4);
        ++word;
        // A run is cut at the requested end: with x = 30 and count = 32, a run of length 5 writes
        // only 2 pixels.
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(run >> 16), count - x);
        std::fill(out + x, out + x + n, static_cast<uint16_t>(run & 0xFFFF));
        x += n;
    }
}

// Adds up run lengths until their total passes x. With runs of length 3 and 4 and x = 5, the total
// reaches 3, then 7, so the second run's colour is returned.
uint16_t GumpArtImage::pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    ByteReader entry(data_, words_ * 4);
    size_t word = entry.u32leAt(static_cast<size_t>(y) * 4);
    int32_t at = 0;
    while (at < width_ && word < words_) {
        const uint32_t run = entry.u32leAt(word * 4);
        ++word;
        at += static_cast<int32_t>(run >> 16);
        if (x < at) return static_cast<uint16_t>(run & 0xFFFF);
    }
    // The runs ended before reaching x, so the pixel reads as transparent.
    return 0;
}

namespace {

bool loadImage(int32_t gumpId, GumpArtImage& image)
{
    int32_t size = 0, extra = 0;
    // The returned pointer refers to the cache's bytes, and decode keeps it, so the image is only
    // used while those bytes stay cached.
    const uint8_t* data = CDHDCache::GetListedItem(FILE_GUMPIDX, FILE_GUMPART, gumpId, &size, &extra);
    if (data == nullptr || size <= 0) return false;
    if (!image.decode(data, static_cast<size_t>(size), static_cast<uint32_t>(extra))) {
        // The warning is only issued when FirstReportOf says this entry has not been reported yet,
        // so a damaged art drawn every frame does not flood the log.
        if (CDHDCache::FirstReportOf(FILE_GUMPART, gumpId))
            KZReport::warning("DrawGumpArt: gump art %d has a damaged row table; not drawn.\n", gumpId);
        return false;
    }
    return true;
}

/** Visible area of an image placed at x, y: surface edges, then the clip rectangle. */
bool visibleArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch, int32_t surfaceHeight,
                 const ClipRect* clip, ClipRect& out)
{
    // pitch is used as the surface width. Placing a 50-wide image at x = -10 on a pitch of 30
    // gives left 0 and right 30.
    out = {std::max(x, 0), std::max(y, 0), std::min(x + width, pitch), std::min(y + height, surfaceHeight)};
    if (clip != nullptr) {
        out.left = std::max(out.left, clip->left);
        out.top = std::max(out.top, clip->top);
        out.right = std::min(out.right, clip->right);
        out.bottom = std::min(out.bottom, clip->bottom);
    }
    // An empty or inverted area returns false, and every caller then draws nothing.
    return out.left < out.right && out.top < out.bottom;
}

/** One row of art combined into the surface; on a 5-6-5 surface the pixels the art covers are then converted. */
void combineRow(CombineFunc combine, uint16_t* dest, const uint16_t* src, int32_t count, bool use565)
{
    // The conversion runs after combine and touches only pixels with a nonzero source, so the
    // surface pixels behind transparent art keep their values.
    combine(dest, src, count);
    if (use565)
        for (int32_t i = 0; i < count; ++i)
            if (src[i] != 0) dest[i] = Convert555To565(dest[i]);
}

} // namespace

void GetGumpArtSize(int32_t gumpId, int32_t* width, int32_t* height)
{
    int32_t size = 0, extra = 0;
    const uint8_t* data = CDHDCache::GetListedItem(FILE_GUMPIDX, FILE_GUMPART, gumpId, &size, &extra);
    const bool present = data != nullptr && size > 0;
    // The size is taken straight from the index extra without decoding, so art with a damaged row
    // table still reports a size even though drawing skips it.
    if (width != nullptr) *width = present ? static_cast<int32_t>(static_cast<uint32_t>(extra) >> 16) : 0;
    if (height != nullptr) *height = present ? static_cast<int32_t>(extra & 0xFFFF) : 0;
}

int32_t GumpArtWidth(int32_t gumpId)
{
    int32_t width = 0;
    GetGumpArtSize(gumpId, &width, nullptr);
    return width;
}

int32_t GumpArtHeight(int32_t gumpId)
{
    int32_t height = 0;
    GetGumpArtSize(gumpId, nullptr, &height);
    return height;
}

void DrawGumpArtImage(CombineFunc combine, const GumpArtImage& image, const ClipRect* clip, int32_t x, int32_t y,
                      uint16_t* surface, int32_t pitch, int32_t surfaceHeight)
{
    ClipRect area;
    if (combine == nullptr || surface == nullptr ||
        !visibleArea(x, y, image.width(), image.height(), pitch, surfaceHeight, clip, area))
        return;
    // Whole rows are expanded even when only part is visible. With x = -10, the copy starts at
    // index 10 of the row.
    std::vector<uint16_t> row(static_cast<size_t>(image.width()));
    // The setting is read once per draw, not once per row.
    const bool use565 = kzdata::dataSettings().use565;
    const int32_t count = area.right - area.left;
    for (int32_t sy = area.top; sy < area.bottom; ++sy) {
        image.expandRow(sy - y, row.data());
        combineRow(combine, surface + static_cast<ptrdiff_t>(sy) * pitch + area.left, row.data() + (area.left - x), count,
                   use565);
    }
}

bool ExpandGumpArt(int32_t gumpId, std::vector<uint16_t>& pixels, int32_t& width, int32_t& height, int32_t maxWidth,
                   int32_t maxHeight)
{
    GumpArtImage image;
    if (!loadImage(gumpId, image)) return false;
    // The row table bounds the height, but rows may share their runs, so a small entry can name a
    // size of 65535 x 65535: the pixels are held to what is shown, and never past the screen.
    width = std::min({image.width(), std::max(maxWidth, 1), std::max(ScreenWidth, 1)});
    height = std::min({image.height(), std::max(maxHeight, 1), std::max(ScreenHeight, 1)});
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Rows are stored at the held width, so each one keeps only the leftmost width pixels of the
    // art.
    for (int32_t y = 0; y < height; ++y) image.expandRow(y, pixels.data() + static_cast<size_t>(y) * width, width);
    return true;
}

void DrawGumpArtPixels(CombineFunc combine, const uint16_t* pixels, int32_t width, int32_t height, const ClipRect* clip,
                       int32_t x, int32_t y, uint16_t* surface, int32_t pitch, int32_t surfaceHeight)
{
    ClipRect area;
    if (combine == nullptr || pixels == nullptr || surface == nullptr ||
        !visibleArea(x, y, width, height, pitch, surfaceHeight, clip, area))
        return;
    const bool use565 = kzdata::dataSettings().use565;
    for (int32_t sy = area.top; sy < area.bottom; ++sy)
        combineRow(combine, surface + static_cast<ptrdiff_t>(sy) * pitch + area.left,
                   pixels + static_cast<ptrdiff_t>(sy - y) * width + (area.left - x), area.right - area.left, use565);
}

void DrawGumpArt(CombineFunc combine, int32_t gumpId, int32_t x, int32_t y, uint16_t* surface, int32_t pitch,
                 int32_t surfaceHeight)
{
    GumpArtImage image;
    if (loadImage(gumpId, image)) DrawGumpArtImage(combine, image, nullptr, x, y, surface, pitch, surfaceHeight);
}

void DrawGumpArtClipped(CombineFunc combine, int32_t gumpId, const ClipRect& clip, int32_t x, int32_t y,
                        uint16_t* surface, int32_t pitch, int32_t surfaceHeight)
{
    GumpArtImage image;
    if (loadImage(gumpId, image)) DrawGumpArtImage(combine, image, &clip, x, y, surface, pitch, surfaceHeight);
}

namespace {

void blitRows(CombineFunc combine, const uint16_t* image, const ClipRect* clip, int32_t width, int32_t height,
              int32_t x, int32_t y, uint16_t* surface, int32_t pitch, int32_t surfaceHeight)
{
    ClipRect area;
    if (combine == nullptr || image == nullptr || surface == nullptr ||
        !visibleArea(x, y, width, height, pitch, surfaceHeight, clip, area))
        return;
    // Unlike the gump art paths, this writes combine's output as is, with no 5-6-5 conversion.
    for (int32_t sy = area.top; sy < area.bottom; ++sy)
        combine(surface + static_cast<ptrdiff_t>(sy) * pitch + area.left,
                image + static_cast<ptrdiff_t>(sy - y) * width + (area.left - x), area.right - area.left);
}

} // namespace

void BlitImageRows(CombineFunc combine, const uint16_t* image, int32_t width, int32_t height, int32_t x, int32_t y,
                   uint16_t* surface, int32_t pitch, int32_t surfaceHeight)
{
    // Callers were meant to pass x, y >= 0; cut on every side instead of writing before the surface.
    blitRows(combine, image, nullptr, width, height, x, y, surface, pitch, surfaceHeight);
}

void BlitImageRowsClipped(CombineFunc combine, const uint16_t* image, const ClipRect& clip, int32_t width,
                          int32_t height, int32_t x, int32_t y, uint16_t* surface, int32_t pitch,
                          int32_t surfaceHeight)
{
    blitRows(combine, image, &clip, width, height, x, y, surface, pitch, surfaceHeight);
}

uint16_t GetGumpArtPixel(int32_t gumpId, int32_t x, int32_t y)
{
    GumpArtImage image;
    // The entry is fetched and decoded again on every call.
    if (!loadImage(gumpId, image)) return 0;
    const uint16_t c = image.pixel(x, y);
    // Transparent 0 stays 0. Other colours follow the surface format, matching what the drawing
    // paths write.
    return kzdata::dataSettings().use565 && c != 0 ? Convert555To565(c) : c;
}
