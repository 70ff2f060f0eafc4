/** @file The picture buttons the party window and the messenger windows share. */
#include "tools/sample_install/write_shared_button_art.h"

#include "tools/sample_install/art_shapes.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace sampleinstall {

namespace {

using Image = std::vector<uint16_t>;

constexpr uint32_t kW = 40, kH = 20;

void put(Image& px, int x, int y, uint16_t c)
{
    if (x >= 0 && y >= 0 && x < static_cast<int>(kW) && y < static_cast<int>(kH))
        px[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] = c;
}

void fill(Image& px, int left, int top, int right, int bottom, uint16_t c)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            put(px, x, y, c);
}

/** Two strokes two pixels thick from corner to corner of the square (left, top) .. (left + size). */
void cross(Image& px, int left, int top, int size, uint16_t c)
{
    for (int i = 0; i < size; ++i)
        for (int t = 0; t < 2; ++t) {
            put(px, left + i + t, top + i, c);
            put(px, left + size - 1 - i + t, top + i, c);
        }
}

/** The three states of a 40 x 20 button: the picture drawn over the tone, a darker tone, a lit rim. */
void addButton(const AddGumpArt& add, uint32_t normal, uint32_t pressed, uint32_t hover, uint16_t tone,
               const std::function<void(Image&)>& picture)
{
    const auto one = [&](uint16_t rim, uint16_t fillTone) {
        Image px = panel(kW, kH, rim, fillTone);
        picture(px);
        return px;
    };
    add(normal, kW, kH, one(rgb(4, 3, 2), tone));
    add(pressed, kW, kH, one(rgb(4, 3, 2), static_cast<uint16_t>((tone >> 1) & 0x3DEF)));
    add(hover, kW, kH, one(rgb(31, 28, 12), tone));
}

} // namespace

void drawSharedButtonArt(const AddGumpArt& add)
{
    const uint16_t ink = rgb(31, 31, 28), tone = labelGround(ink, rgb(20, 15, 8)), red = rgb(28, 4, 4);
    addButton(add, 4029, 4031, 4030, tone, [&](Image& px) { drawLabel(px, kW, kH, "SEND", ink); });
    addButton(add, 4017, 4019, 4018, rgb(20, 8, 6), [&](Image& px) { cross(px, 14, 4, 12, ink); });
    // A back arrow: the head points left at the top, the shaft runs right and turns down.
    addButton(add, 4014, 4016, 4015, tone, [&](Image& px) {
        for (int i = 0; i < 5; ++i)
            fill(px, 11 + i, 7 - i, 12 + i, 10 + i, ink);
        fill(px, 15, 7, 27, 10, ink);
        fill(px, 25, 7, 28, 16, ink);
    });
    // A figure: a head over shoulders.
    addButton(add, 4008, 4010, 4009, tone, [&](Image& px) {
        for (int y = 3; y < 17; ++y)
            for (int x = 10; x < 30; ++x) {
                const int dx = x - 20, hy = y - 7, sy = y - 17;
                if (dx * dx + hy * hy <= 10 || (y >= 11 && dx * dx * 25 + sy * sy * 49 <= 49 * 25))
                    put(px, x, y, ink);
            }
    });
    // A card, crossed out in red.
    addButton(add, 4002, 4004, 4003, rgb(12, 12, 11), [&](Image& px) {
        fill(px, 11, 4, 29, 16, ink);
        fill(px, 13, 6, 27, 7, rgb(20, 14, 8));
        cross(px, 14, 4, 12, red);
    });
}

} // namespace sampleinstall
