/** @file The scroll-column windows' and the bulletin board's art, drawn by code. */
#include "tools/sample_install/write_column_art.h"

#include "tools/sample_install/art_shapes.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace sampleinstall {

namespace {

using Image = std::vector<uint16_t>;

const uint16_t kParchment = rgb(27, 25, 19), kParchmentEdge = rgb(17, 13, 7), kInk = rgb(6, 4, 2);

/** Parchment of w x h with darker side edges (and top and bottom when rolled). */
Image parchment(uint32_t w, uint32_t h, bool rolledTop, bool rolledBottom)
{
    Image px(static_cast<size_t>(w) * h, kParchment);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool edge = x < 4 || x + 4 >= w || (rolledTop && y < 8) || (rolledBottom && y + 8 >= h);
            if (edge)
                px[static_cast<size_t>(y) * w + x] = kParchmentEdge;
            else if ((x * 7 + y * 13) % 29 == 0)
                px[static_cast<size_t>(y) * w + x] = rgb(25, 23, 17);
        }
    return px;
}

Image labelled(uint32_t w, uint32_t h, std::string_view text, uint16_t fill, uint16_t ink)
{
    Image px = panel(w, h, kParchmentEdge, fill);
    // A plate too low for the letters and a row of fill above them (14 rows: the 7 rows of
    // letters start on the first row inside the frame) narrows its frame's top and bottom to
    // two rows, so that the dark letters do not run into the dark frame.
    constexpr uint32_t kFrame = 3, kLetterRows = 7;
    if (h > kLetterRows && (h - kLetterRows) / 2 <= kFrame && h > 2 * kFrame)
        for (uint32_t x = kFrame; x + kFrame < w; ++x) {
            px[static_cast<size_t>(kFrame - 1) * w + x] = fill;
            px[static_cast<size_t>(h - kFrame) * w + x] = fill;
        }
    drawLabel(px, w, h, text, ink);
    return px;
}

Image solid(uint32_t w, uint32_t h, uint16_t colour)
{
    return Image(static_cast<size_t>(w) * h, colour);
}

} // namespace

void drawColumnWindowArt(const AddGumpArt& add)
{
    // The column: the rolled top, two middle pieces narrower than it, the rolled end. Its width
    // (rounded up to 304) gives the text areas their 216 pixels: a tip's lines are cut at 214.
    add(2080, 300, 40, parchment(300, 40, true, false));
    add(2081, 284, 32, parchment(284, 32, false, false));
    add(2082, 284, 32, parchment(284, 32, false, false));
    add(2083, 300, 40, parchment(300, 40, false, true));
    add(2084, 14, 14, arrowButton(14, kParchmentEdge, true));
    add(2085, 14, 14, arrowButton(14, kParchmentEdge));
    add(31, 12, 16, panel(12, 16, kInk, rgb(20, 14, 6)));
    // Journal: title, rule, the stay mark, minimize button, resize handle, minimized picture.
    add(2090, 60, 14, labelled(60, 14, "JOURNAL", kParchment, kInk));
    add(2091, 200, 3, solid(200, 3, kParchmentEdge));
    add(2092, 12, 12, tick(12, kInk, kParchment, rgb(2, 11, 2)));
    add(2093, 24, 14, labelled(24, 14, "", rgb(20, 14, 6), kInk));
    add(2094, 24, 12, panel(24, 12, kInk, rgb(20, 14, 6)));
    add(2095, 24, 12, panel(24, 12, kInk, rgb(26, 20, 8)));
    add(2096, 72, 20, labelled(72, 20, "JOURNAL", kParchment, kInk));
    // Tips: titles, previous and next, the box and the minimized pictures.
    add(2506, 40, 14, labelled(40, 14, "TIP", kParchment, kInk));
    add(2507, 48, 20, labelled(48, 20, "TIP", kParchment, kInk));
    add(2508, 18, 18, arrowButton(18, kParchmentEdge, true));
    add(2509, 18, 18, arrowButton(18, kParchmentEdge));
    // 16 high: the label beside the box (font 9) lies inside the box's height.
    add(2510, 16, 16, panel(16, 16, kInk, kParchment));
    add(2511, 16, 16, tick(16, kInk, kParchment, rgb(2, 11, 2)));
    add(2514, 64, 14, labelled(64, 14, "NOTICE", kParchment, kInk));
    add(2515, 64, 20, labelled(64, 20, "NOTICE", kParchment, kInk));
    add(2516, 72, 20, labelled(72, 20, "PROFILE", kParchment, kInk));
    // The bars of the profile: caps and a middle, twice.
    for (uint32_t base : {92u, 95u}) {
        add(base, 4, 4, solid(4, 4, kInk));
        add(base + 1, 16, 2, solid(16, 2, kParchmentEdge));
        add(base + 2, 4, 4, solid(4, 4, kInk));
    }
    // The board: a wooden board with a parchment list area, the post area and the scroll column.
    Image board = panel(400, 360, rgb(10, 6, 2), rgb(16, 10, 4));
    auto fill = [&board](uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint16_t c) {
        for (uint32_t y = top; y <= bottom; ++y)
            for (uint32_t x = left; x <= right; ++x)
                board[static_cast<size_t>(y) * 400 + x] = c;
    };
    fill(105, 155, 376, 338, kParchment);
    fill(354, 140, 376, 338, rgb(20, 14, 6));
    fill(21, 171, 92, 250, kParchment);
    const Image post = panel(60, 20, kParchmentEdge, kParchment);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 60; ++x)
            board[static_cast<size_t>(y + 200) * 400 + x + 27] = post[static_cast<size_t>(y) * 60 + x];
    drawLabelAt(board, 400, 360, 27 + (60 - 23) / 2, 200 + (20 - 7) / 2, "POST", kInk); // centred on its plate
    fill(150, 30, 330, 64, kParchment);
    add(2170, 400, 360, board);
    add(5411, 10, 10, button(10, kParchmentEdge));
    add(5401, 16, 16, solid(16, 16, kParchment));
    add(2101, 8, 2, solid(8, 2, kParchmentEdge));
    add(2179, 80, 14, labelled(80, 14, "NEW POST", kParchment, kInk));
    add(2180, 60, 18, labelled(60, 18, "REPLY", rgb(22, 18, 10), kInk));
    add(2181, 60, 18, labelled(60, 18, "REMOVE", rgb(22, 18, 10), kInk));
    add(2182, 60, 18, labelled(60, 18, "POST", rgb(22, 18, 10), kInk));
}

void drawColumnWindowItemArt(formats::IndexedFileWriter& art)
{
    std::vector<uint16_t> px(static_cast<size_t>(30) * 44, 0);
    for (int32_t y = 0; y < 44; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            const bool leg = y >= 30 && (x == 6 || x == 7 || x == 22 || x == 23);
            const bool face = y < 30;
            const bool note = y > 5 && y < 14 && x > 6 && x < 16;
            if (note)
                px[static_cast<size_t>(y) * 30 + x] = kParchment;
            else if (face)
                px[static_cast<size_t>(y) * 30 + x] = (x + y) % 5 == 0 ? rgb(10, 6, 2) : rgb(16, 10, 4);
            else if (leg)
                px[static_cast<size_t>(y) * 30 + x] = rgb(10, 6, 2);
        }
    art.add(0x4000 + kSampleBoard, formats::encodeArtImage(30, 44, px));
}

void addColumnWindowTiles(formats::TileDataWriter& tiles)
{
    // Impassable, and a container: its messages are items inside it.
    tiles.item(kSampleBoard, {.flags = 0x40 | 0x200000, .weight = 255, .height = 12, .name = "bulletin board"});
}

} // namespace sampleinstall
