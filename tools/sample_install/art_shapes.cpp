/** @file Small shapes the sample install draws its window art from. */
#include "tools/sample_install/art_shapes.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace sampleinstall {

// Keeps the low five bits of each channel and packs red highest, then green, then blue. rgb(31,
// 31, 31) is 0x7FFF.
uint16_t rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31));
}

std::vector<uint16_t> panel(uint32_t w, uint32_t h, uint16_t border, uint16_t fill)
{
    std::vector<uint16_t> px(static_cast<size_t>(w) * h, fill);
    // Pixels within 3 of any edge take the border, so a panel 6 or fewer pixels wide is all
    // border.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (x < 3 || y < 3 || x + 3 >= w || y + 3 >= h) px[static_cast<size_t>(y) * w + x] = border;
    return px;
}

std::vector<uint16_t> button(uint32_t size, uint16_t colour)
{
    std::vector<uint16_t> px(static_cast<size_t>(size) * size, 0);
    // Pixels whose centre lies within radius size/2 of the middle take the colour. The rest stay
    // 0, which is clear.
    const double r = size / 2.0;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            if (dx * dx + dy * dy <= r * r) px[static_cast<size_t>(y) * size + x] = colour;
        }
    return px;
}

std::vector<uint16_t> tick(uint32_t size, uint16_t border, uint16_t fill, uint16_t mark)
{
    std::vector<uint16_t> px = panel(size, size, border, fill);
    std::vector<uint32_t> inked;
    // A pixel of the fill between the tick and the border all round, so the tick stands on the fill.
    for (uint32_t x = 4; x + 4 < size; ++x) {
        // At size 16, the left stroke runs down from (4, 8) to (7, 11), then the right stroke
        // rises from (8, 9) to (11, 6).
        const uint32_t y = x < size / 2 ? size / 2 + x - 4 : size + 1 - x;
        // Each column inks two rows, stopping before row size - 4 so the mark stays off the
        // border.
        for (uint32_t t = 0; t < 2 && y + t < size - 4; ++t) {
            px[static_cast<size_t>(y + t) * size + x] = mark;
            inked.push_back((y + t) * size + x);
        }
    }
    recordMark(px, "tick", mark, std::move(inked));
    return px;
}

std::vector<uint16_t> arrowButton(uint32_t size, uint16_t colour, bool mirrored)
{
    // The button is darkened where the white arrow would not read on it.
    const uint16_t white = rgb(31, 31, 31);
    std::vector<uint16_t> px = button(size, labelGround(white, colour));
    std::vector<uint32_t> inked;
    // At size 16, rows 4 to 11 are half + 1 pixels wide (1, 2, 3, 4, 4, 3, 2, 1) from column 5,
    // forming a right-pointing triangle. Mirroring reflects each column to size - 1 - x.
    for (uint32_t y = size / 4; y < size * 3 / 4; ++y) {
        const uint32_t half = y < size / 2 ? y - size / 4 : size * 3 / 4 - 1 - y;
        for (uint32_t x = size / 3; x <= size / 3 + half; ++x) {
            const uint32_t at = mirrored ? size - 1 - x : x;
            px[static_cast<size_t>(y) * size + at] = white;
            inked.push_back(y * size + at);
        }
    }
    recordMark(px, "arrow", white, std::move(inked));
    return px;
}

namespace {

struct LabelGlyph {
    char letter;
    uint8_t rows[7];
};
// The capital letters the window art's labels use, five columns by seven rows, the high bit leftmost.
constexpr LabelGlyph kLabelGlyphs[] = {
    {'A', {0b01110,0b10001,0b10001,0b11111,0b10001,0b10001,0b10001}},
    {'B', {0b11110,0b10001,0b10001,0b11110,0b10001,0b10001,0b11110}},
    {'C', {0b01110,0b10001,0b10000,0b10000,0b10000,0b10001,0b01110}},
    {'D', {0b11110,0b10001,0b10001,0b10001,0b10001,0b10001,0b11110}},
    {'E', {0b11111,0b10000,0b10000,0b11110,0b10000,0b10000,0b11111}},
    {'F', {0b11111,0b10000,0b10000,0b11110,0b10000,0b10000,0b10000}},
    {'G', {0b01110,0b10001,0b10000,0b10111,0b10001,0b10001,0b01111}},
    {'H', {0b10001,0b10001,0b10001,0b11111,0b10001,0b10001,0b10001}},
    {'I', {0b01110,0b00100,0b00100,0b00100,0b00100,0b00100,0b01110}},
    {'J', {0b00111,0b00010,0b00010,0b00010,0b00010,0b10010,0b01100}},
    {'K', {0b10001,0b10010,0b10100,0b11000,0b10100,0b10010,0b10001}},
    {'L', {0b10000,0b10000,0b10000,0b10000,0b10000,0b10000,0b11111}},
    {'M', {0b10001,0b11011,0b10101,0b10101,0b10001,0b10001,0b10001}},
    {'N', {0b10001,0b11001,0b10101,0b10011,0b10001,0b10001,0b10001}},
    {'O', {0b01110,0b10001,0b10001,0b10001,0b10001,0b10001,0b01110}},
    {'P', {0b11110,0b10001,0b10001,0b11110,0b10000,0b10000,0b10000}},
    {'Q', {0b01110,0b10001,0b10001,0b10001,0b10101,0b10010,0b01101}},
    {'R', {0b11110,0b10001,0b10001,0b11110,0b10100,0b10010,0b10001}},
    {'S', {0b01111,0b10000,0b10000,0b01110,0b00001,0b00001,0b11110}},
    {'T', {0b11111,0b00100,0b00100,0b00100,0b00100,0b00100,0b00100}},
    {'U', {0b10001,0b10001,0b10001,0b10001,0b10001,0b10001,0b01110}},
    {'V', {0b10001,0b10001,0b10001,0b10001,0b10001,0b01010,0b00100}},
    {'W', {0b10001,0b10001,0b10001,0b10101,0b10101,0b11011,0b10001}},
    {'X', {0b10001,0b10001,0b01010,0b00100,0b01010,0b10001,0b10001}},
    {'Y', {0b10001,0b10001,0b01010,0b00100,0b00100,0b00100,0b00100}},
    {'Z', {0b11111,0b00001,0b00010,0b00100,0b01000,0b10000,0b11111}},
};

// Where labels and marks are recorded. While null, nothing is recorded.
std::vector<DrawnLabel>* labelLog = nullptr;

} // namespace

namespace {

/** The relative luminance of a 5-5-5 colour (sRGB). */
double luminance(uint16_t c)
{
    // Scales a 0..31 channel to 0..1 and converts the sRGB value to linear light.
    const auto channel = [](double v) {
        v /= 31.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c >> 10 & 31) + 0.7152 * channel(c >> 5 & 31) + 0.0722 * channel(c & 31);
}

} // namespace

uint16_t labelGround(uint16_t ink, uint16_t fill)
{
    const double light = luminance(ink) + 0.05;
    // Loops only while the ink is lighter than the fill and the contrast ratio (lighter + 0.05) /
    // (darker + 0.05) is under 4.8. A fill as light as the ink, or lighter, comes back unchanged.
    while (light > luminance(fill) + 0.05 && light / (luminance(fill) + 0.05) < 4.8) {
        const uint32_t r = fill >> 10 & 31, g = fill >> 5 & 31, b = fill & 31;
        // Each step keeps 7/8 of every channel, rounding down: 16 becomes 14, then 12, then 10.
        fill = rgb(r * 7 / 8, g * 7 / 8, b * 7 / 8);
        if (fill == 0)
            return rgb(0, 0, 1); // 0 is clear: the darkest fill that is not
    }
    return fill;
}

void recordLabels(std::vector<DrawnLabel>* into)
{
    labelLog = into;
}

void recordMark(const std::vector<uint16_t>& px, std::string_view what, uint16_t ink, std::vector<uint32_t> inked)
{
    // Marks are entered with mark set and with the inked list the caller hands in.
    if (labelLog != nullptr)
        labelLog->push_back(DrawnLabel{px.data(), std::string(what), ink, std::move(inked), true});
}

void drawLabel(std::vector<uint16_t>& px, uint32_t w, uint32_t h, std::string_view text, uint16_t colour)
{
    // Each letter takes 5 columns plus a 1-column gap, less the trailing gap. "OK" is 11 wide, so
    // in a 32 x 16 image it starts at (10, 4). Text too wide for the image, or empty text, starts
    // at column 0.
    const uint32_t width = static_cast<uint32_t>(text.size()) * 6 - 1;
    drawLabelAt(px, w, h, width < w ? (w - width) / 2 : 0, h > 7 ? (h - 7) / 2 : 0, text, colour);
}

void drawLabelAt(std::vector<uint16_t>& px, uint32_t w, uint32_t h, uint32_t left, uint32_t top, std::string_view text,
                 uint16_t colour)
{
    constexpr uint32_t kAdvance = 6;
    DrawnLabel* drawn = nullptr;
    if (labelLog != nullptr)
        drawn = &labelLog->emplace_back(DrawnLabel{px.data(), std::string(text), colour, {}});
    for (size_t i = 0; i < text.size(); ++i)
        for (const LabelGlyph& glyph : kLabelGlyphs) {
            // Characters not in the table, blanks included, draw nothing but still take their 6
            // columns.
            if (glyph.letter != text[i])
                continue;
            for (uint32_t row = 0; row < 7; ++row)
                for (uint32_t column = 0; column < 5; ++column) {
                    const uint32_t x = left + static_cast<uint32_t>(i) * kAdvance + column, y = top + row;
                    // Bit 4 is column 0. Pixels outside the image are neither set nor recorded.
                    if ((glyph.rows[row] >> (4 - column) & 1) != 0 && x < w && y < h) {
                        px[static_cast<size_t>(y) * w + x] = colour;
                        if (drawn != nullptr)
                            drawn->inked.push_back(y * w + x);
                    }
                }
        }
}

} // namespace sampleinstall
