/** @file The art of the macro command editor, drawn by code. */
#include "tools/sample_install/write_macro_editor_art.h"

#include "tools/sample_install/art_shapes.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace sampleinstall {

namespace {

/**
 * A w x h button with a triangle pointing up or down: a one-pixel rim, and a pixel of the fill
 * between the rim and the triangle all round, so the triangle stands on the fill.
 */
std::vector<uint16_t> verticalArrow(uint32_t w, uint32_t h, bool up, uint16_t fill, uint16_t mark)
{
    std::vector<uint16_t> px(static_cast<size_t>(w) * h, fill);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x + 1 == w || y + 1 == h)
                px[static_cast<size_t>(y) * w + x] = rgb(4, 3, 2);
    std::vector<uint32_t> inked;
    // Inside the rim and the gap: from a point (two pixels when the width is even) to the widest row.
    const uint32_t widest = w - 4, point = 2 - w % 2, steps = (widest - point) / 2 + 1;
    const uint32_t rows = std::min(h - 4, widest - 1), top = (h - rows) / 2;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t y = up ? top + r : h - 1 - top - r;
        const uint32_t width = point + 2 * (r * steps / rows);
        for (uint32_t x = (w - width) / 2; x < (w + width) / 2; ++x) {
            px[static_cast<size_t>(y) * w + x] = mark;
            inked.push_back(y * w + x);
        }
    }
    recordMark(px, "arrow", mark, std::move(inked));
    return px;
}

} // namespace

void drawMacroEditorArt(const AddGumpArt& add)
{
    const uint16_t fill = rgb(20, 16, 10), hover = rgb(26, 22, 14), mark = rgb(4, 3, 2);
    add(2435, 8, 10, verticalArrow(8, 10, true, fill, mark));
    add(2436, 8, 10, verticalArrow(8, 10, true, hover, mark));
    add(2437, 8, 10, verticalArrow(8, 10, false, fill, mark));
    add(2438, 8, 10, verticalArrow(8, 10, false, hover, mark));
    // The fields: the action (names up to 12 letters) and its argument beside it, both in a 26-pixel row.
    add(2445, 96, 19, panel(96, 19, rgb(8, 6, 3), rgb(28, 26, 20)));
    add(2446, 150, 19, panel(150, 19, rgb(8, 6, 3), rgb(28, 26, 20)));
    // The drop-down column: a top edge, three middle pieces, the end.
    const uint16_t edge = rgb(8, 6, 3), paper = rgb(28, 26, 20);
    add(2485, 154, 4, panel(154, 4, edge, edge));
    for (uint32_t id = 2486; id <= 2488; ++id) {
        std::vector<uint16_t> piece(static_cast<size_t>(154) * 14, paper);
        for (uint32_t y = 0; y < 14; ++y) {
            piece[static_cast<size_t>(y) * 154] = edge;
            piece[static_cast<size_t>(y) * 154 + 153] = edge;
        }
        add(id, 154, 14, piece);
    }
    add(2489, 154, 4, panel(154, 4, edge, edge));
}

} // namespace sampleinstall
