/** @file Gump art painted into a frame bitmap. */
#include "client/gumps/framework/gump_drawing.h"

#include "client/data/span_routines.h"
#include "client/gumps/framework/art_frame.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

uint16_t g_highlightMask = 0x3DEF;
uint16_t g_highlightTint = 0x1084;

/** A rectangle of the bitmap that drawing is kept inside; right and bottom exclusive. */
ClipRect clipTo(const GumpBitmap& bitmap, int left, int top, int right, int bottom)
{
    // The result may be empty or inverted when the rectangle lies off the bitmap, so callers test
    // it with empty() before drawing; for example, left -5 and right 300 on a 200-wide bitmap give
    // columns 0 to 199.
    return {std::max(left, 0), std::max(top, 0), std::min<int>(right, bitmap.width), std::min<int>(bottom, bitmap.height)};
}

bool empty(const ClipRect& c)
{
    return c.right <= c.left || c.bottom <= c.top;
}

void drawArt(GumpBitmap& bitmap, CombineFunc combine, int art, int x, int y, const ClipRect& clip)
{
    // Nothing is drawn for an empty clip or a pixel-less bitmap; otherwise the stride and height
    // let the span routine address rows and stay inside the buffer.
    if (empty(clip) || bitmap.pixels.empty())
        return;
    DrawGumpArtClipped(combine, art, clip, x, y, bitmap.pixels.data(), bitmap.stride(), bitmap.height);
}

/** Repeats art over (left, top)-(right, bottom) from its top-left corner, clipped to that area. */
void tile(GumpBitmap& bitmap, int art, int left, int top, int right, int bottom)
{
    const ArtSize s = GumpArtExtent(art);
    const ClipRect clip = clipTo(bitmap, left, top, right, bottom);
    // A zero width or height would make the loops below step by 0 and never end, so missing art
    // draws nothing.
    if (s.w <= 0 || s.h <= 0 || empty(clip))
        return;
    // Tiles stay anchored at the area's top-left even when that lies off the bitmap; rows wholly
    // above the clip are skipped, e.g. top -40 with height 16 skips -40 and -24 and draws -8
    // partly.
    for (int ty = top; ty < clip.bottom; ty += s.h) {
        if (ty + s.h <= clip.top)
            continue;
        for (int tx = left; tx < clip.right; tx += s.w)
            if (tx + s.w > clip.left)
                drawArt(bitmap, CopySpanTransparent, art, tx, ty, clip);
    }
}

/**
 * One ornament pair along an edge of length `edge`: both pieces placed 10 pixels or more from
 * the ends and apart by the first one's length + 10. Returns false (nothing to draw) when the
 * pair does not fit or no such places turn up.
 */
bool placePair(int edge, int first, int second, int& at1, int& at2)
{
    // Requiring edge > first + second + 80 keeps both moduli below positive: edge 100 with pieces
    // 10 and 8 passes (98 < 100).
    if (first <= 0 || second <= 0 || first + second + 80 >= edge)
        return false;
    platform::Random& random = FrameOrnamentRandom();
    // at1 falls in 10 .. edge - first - 11, so the piece ends at least 10 pixels before the edge's
    // end.
    at1 = 10 + random.next() % (edge - first - 20);
    // Long pieces on a short edge may leave no second place: a bounded number of tries.
    for (int attempt = 0; attempt < 64; ++attempt) {
        at2 = 10 + random.next() % (edge - second - 20);
        // The gap between starting points must be at least first + 10 whichever piece comes first:
        // with first 12 and at1 30, at2 must be 52 or more, because 8 is below the minimum of 10.
        if (std::abs(at1 - at2) >= first + 10)
            return true;
    }
    // After 64 misses the edge gets no ornaments, but the stream has still advanced by every draw
    // made.
    return false;
}

void drawOrnaments(GumpBitmap& bitmap, int base, int left, int top, int width, int height)
{
    // Ornaments are clipped to the frame's rectangle, not just the bitmap.
    const ClipRect clip = clipTo(bitmap, left, top, left + width, top + height);
    struct Edge {
        int first;
        bool horizontal;
        bool far;
    };
    // Offsets from base of each edge's first piece: top 11/12, bottom 17/18, left 13/14, right
    // 15/16; horizontal edges run along the width, far ones lie at the bottom or right. This order
    // fixes which random numbers each edge consumes.
    const Edge edges[] = {{11, true, false}, {17, true, true}, {13, false, false}, {15, false, true}};
    for (const Edge& e : edges) {
        const ArtSize a = GumpArtExtent(base + e.first), b = GumpArtExtent(base + e.first + 1);
        // An edge with a missing piece is skipped before placePair, so it takes no random numbers.
        if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0)
            continue;
        int at1 = 0, at2 = 0;
        if (!placePair(e.horizontal ? width : height, e.horizontal ? a.w : a.h, e.horizontal ? b.w : b.h, at1, at2))
            continue;
        const int pieces[2] = {base + e.first, base + e.first + 1};
        const int along[2] = {at1, at2};
        const ArtSize sizes[2] = {a, b};
        for (int i = 0; i < 2; ++i) {
            // On far edges each piece is moved in by its own size so it sits flush against the
            // bottom or right side.
            const int across = e.far ? (e.horizontal ? height - sizes[i].h : width - sizes[i].w) : 0;
            const int px = left + (e.horizontal ? along[i] : across), py = top + (e.horizontal ? across : along[i]);
            // Ornaments are copied opaque, unlike the tiled frame pieces.
            drawArt(bitmap, CopySpan, pieces[i], px, py, clip);
        }
    }
}

void blendPixel(GumpBitmap& bitmap, int x, int y)
{
    // Pixels off the bitmap are ignored, so shapes and runs may overhang its edges.
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height)
        return;
    uint16_t& p = bitmap.row(y)[x];
    // Halves the pixel, masks it and adds the tint; with the defaults 0xFFFF becomes 0x3DEF +
    // 0x1084 = 0x4E73.
    p = static_cast<uint16_t>(((p >> 1) & g_highlightMask) + g_highlightTint);
}

/** Blends the pixels under the opaque pixels of art placed at (x, y). */
void blendShape(GumpBitmap& bitmap, int art, int x, int y)
{
    const ArtSize s = GumpArtExtent(art);
    for (int row = 0; row < s.h; ++row)
        for (int col = 0; col < s.w; ++col)
            if (GetGumpArtPixel(art, col, row) != 0)
                blendPixel(bitmap, x + col, y + row);
}

} // namespace

PixelSurface BitmapSurface(GumpBitmap& bitmap)
{
    // The surface points into bitmap.pixels, so font drawing writes straight into the bitmap.
    return {bitmap.pixels.data(), bitmap.stride(), bitmap.width, bitmap.height};
}

void DrawGumpArtAt(int art, GumpBitmap& bitmap, int x, int y, int clipBottom)
{
    // A negative clipBottom means the full height; for example, 50 on an 80-high bitmap limits
    // drawing to rows 0 to 49.
    const int bottom = clipBottom < 0 ? bitmap.height : std::min<int>(clipBottom, bitmap.height);
    drawArt(bitmap, CopySpanTransparent, art, x, y, clipTo(bitmap, 0, 0, bitmap.width, bottom));
}

platform::Random& FrameOrnamentRandom()
{
    // Seeded once with 1, so ornament placement depends on how many numbers earlier frames drew
    // from this one stream.
    static platform::Random random(1);
    return random;
}

void TileGumpArt(int art, GumpBitmap& bitmap)
{
    tile(bitmap, art, 0, 0, bitmap.width, bitmap.height);
}

void DrawGumpArtFrame(int base, GumpBitmap& bitmap, int plain)
{
    DrawGumpArtFrameRect(0, 0, bitmap.width, bitmap.height, base, bitmap, plain);
}

void DrawGumpArtFrameRect(int x, int y, int width, int height, int base, GumpBitmap& bitmap, int plain)
{
    if (width <= 0 || height <= 0)
        return;
    // Pieces 0 to 8 run row by row: corners 0, 2, 6, 8; edges 1, 3, 5, 7; centre 4.
    ArtSize p[9];
    for (int i = 0; i < 9; ++i)
        p[i] = GumpArtExtent(base + i);
    const int right = x + width, bottom = y + height;
    // Each area is bounded by its neighbours' sizes, so the left edge spans from below corner 0 to
    // above corner 6; an area inverted by oversized pieces tiles nothing.
    tile(bitmap, base, x, y, x + p[0].w, y + p[0].h);
    tile(bitmap, base + 1, x + p[0].w, y, right - p[2].w, y + p[1].h);
    tile(bitmap, base + 2, right - p[2].w, y, right, y + p[2].h);
    tile(bitmap, base + 3, x, y + p[0].h, x + p[3].w, bottom - p[6].h);
    tile(bitmap, base + 6, x, bottom - p[6].h, x + p[6].w, bottom);
    tile(bitmap, base + 5, right - p[5].w, y + p[2].h, right, bottom - p[8].h);
    tile(bitmap, base + 8, right - p[8].w, bottom - p[8].h, right, bottom);
    tile(bitmap, base + 7, x + p[6].w, bottom - p[7].h, right - p[8].w, bottom);
    tile(bitmap, base + 4, x + p[3].w, y + p[1].h, right - p[5].w, bottom - p[7].h);
    // Any non-zero plain leaves the frame without ornaments.
    if (plain == 0)
        drawOrnaments(bitmap, base, x, y, width, height);
}

void DrawGumpArtBar(int art, GumpBitmap& bitmap)
{
    const ArtSize l = GumpArtExtent(art), m = GumpArtExtent(art + 1), r = GumpArtExtent(art + 2);
    if (l.w <= 0 || m.w <= 0 || r.w <= 0)
        return;
    const ClipRect all = clipTo(bitmap, 0, 0, bitmap.width, bitmap.height);
    // The middle spans from the left cap's width to the right cap's start at the middle piece's
    // height, and the caps are drawn over it afterwards.
    tile(bitmap, art + 1, l.w, 0, bitmap.width - r.w, m.h);
    drawArt(bitmap, CopySpanTransparent, art, 0, 0, all);
    drawArt(bitmap, CopySpanTransparent, art + 2, bitmap.width - r.w, 0, all);
}

void SetHighlightBlend(uint16_t mask, uint16_t tint)
{
    g_highlightMask = mask;
    g_highlightTint = tint;
}

void DrawHighlightBar(int x, int y, int length, int art, GumpBitmap& bitmap)
{
    if (length <= 0)
        return;
    const ArtSize l = GumpArtExtent(art), r = GumpArtExtent(art + 1);
    // For length 100 with caps 8 wide, the run covers x + 8 .. x + 91 and the right cap starts at
    // x + 92.
    blendShape(bitmap, art, x, y);
    const int runHeight = std::max(l.h, r.h);
    for (int row = 0; row < runHeight; ++row)
        for (int col = x + l.w; col < x + length - r.w; ++col)
            blendPixel(bitmap, col, y + row);
    // The right cap is drawn only when it starts at or after the left cap's end, so no pixel under
    // both caps is blended twice.
    if (length - r.w >= l.w)
        blendShape(bitmap, art + 1, x + length - r.w, y);
}

void DrawTiledColumnArt(int topArt, int middleCount, GumpBitmap& bitmap, int topOffset, int bottomReserve)
{
    const ArtSize top = GumpArtExtent(topArt), end = GumpArtExtent(topArt + middleCount + 1);
    const ClipRect all = clipTo(bitmap, 0, 0, bitmap.width, bitmap.height);
    // Pieces narrower than the top art are centred under it; wider ones start at column 0.
    auto centred = [&](const ArtSize& s) { return s.w < top.w ? (top.w - s.w) / 2 : 0; };
    drawArt(bitmap, CopySpanTransparent, topArt, 0, topOffset, all);
    const int limit = bitmap.height - end.h - bottomReserve;
    const ClipRect middle = clipTo(bitmap, 0, 0, bitmap.width, limit);
    // The first middle piece overlaps the top art's last row; later pieces follow each other
    // without overlap.
    int y = topOffset + top.h - 1;
    int missing = 0;
    // Pieces cycle; missing counts consecutive zero-height pieces so that a whole cycle of them
    // stops the loop, and middleCount of 0 or less draws no middle.
    for (int i = 0; middleCount > 0 && y < limit && missing < middleCount; i = (i + 1) % middleCount) {
        const int art = topArt + 1 + i;
        const ArtSize s = GumpArtExtent(art);
        if (s.h <= 0) {
            ++missing; // a column of missing pieces would never reach the limit
            continue;
        }
        missing = 0;
        // Middle pieces are clipped above limit, so the last one is cut there.
        drawArt(bitmap, CopySpanTransparent, art, centred(s), y, middle);
        y += s.h;
    }
    if (end.h > 0)
        drawArt(bitmap, CopySpanTransparent, topArt + middleCount + 1, centred(end), limit - 1, all);
}

void DrawInOutline(GumpBitmap& bitmap, int left, int top, int right, int bottom, const std::function<void()>& draw)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, static_cast<int>(bitmap.width));
    bottom = std::min(bottom, static_cast<int>(bitmap.height));
    // When the rectangle is empty after clamping, draw still runs but nothing is outlined.
    if (left >= right || top >= bottom) {
        draw();
        return;
    }
    const int w = right - left, h = bottom - top;
    std::vector<uint16_t> before(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(bitmap.row(top + y) + left, w, before.begin() + static_cast<std::ptrdiff_t>(y) * w);
    draw();
    const auto changed = [&](int x, int y) { return bitmap.row(top + y)[left + x] != before[static_cast<size_t>(y) * w + x]; };
    // Changes are all recorded before any ring pixel is written, so ring pixels set to 1 are never
    // mistaken for drawn ones.
    std::vector<uint8_t> inked(before.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            inked[static_cast<size_t>(y) * w + x] = changed(x, y) ? 1 : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (inked[static_cast<size_t>(y) * w + x] != 0)
                continue;
            bool beside = false;
            for (int dy = -1; dy <= 1 && !beside; ++dy)
                for (int dx = -1; dx <= 1 && !beside; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // Neighbours outside the rectangle are not looked at, so changes outside it
                    // get no ring.
                    beside = nx >= 0 && ny >= 0 && nx < w && ny < h && inked[static_cast<size_t>(ny) * w + nx] != 0;
                }
            if (beside)
                bitmap.row(top + y)[left + x] = 1;
        }
}
