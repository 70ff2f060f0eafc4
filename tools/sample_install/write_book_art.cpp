/** @file The books' and the spellbook's art, drawn by code. */
#include "tools/sample_install/write_book_art.h"

#include "tools/sample_install/art_shapes.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <vector>

namespace sampleinstall {

namespace {

using Image = std::vector<uint16_t>;

Image paint(uint32_t w, uint32_t h, const std::function<uint16_t(uint32_t, uint32_t)>& at)
{
    Image px(static_cast<size_t>(w) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = at(x, y);
    return px;
}

/** An open book of w x h: a cover around two pages split by a spine. */
Image openBook(uint32_t w, uint32_t h, uint16_t cover, uint16_t paper, uint32_t pagesBottom)
{
    return paint(w, h, [=](uint32_t x, uint32_t y) -> uint16_t {
        if (y >= pagesBottom)
            return 0;
        const bool edge = x < 6 || y < 6 || x + 6 >= w || y + 6 >= pagesBottom;
        const uint32_t spine = w / 2;
        if (edge || (x + 3 >= spine && x <= spine + 3))
            return cover;
        // Faint ruled lines across the paper (a shade darker, so that the dark inks read over them too).
        return (y % 14 == 0) ? static_cast<uint16_t>(paper - rgb(2, 2, 2)) : paper;
    });
}

/** A page corner folded over: a triangle toward the given side. */
Image corner(uint32_t size, bool right)
{
    return paint(size, size, [=](uint32_t x, uint32_t y) -> uint16_t {
        const uint32_t fromEdge = right ? size - 1 - x : x;
        return fromEdge + y < size ? rgb(20, 14, 8) : 0;
    });
}

/** A spell's icon: a round sigil in its circle's colour with a mark of its own. */
Image spellIcon(uint32_t index)
{
    constexpr uint32_t s = 32;
    const uint32_t circle = index / 8;
    const uint16_t tones[8] = {rgb(6, 12, 26), rgb(4, 20, 8),  rgb(24, 18, 2), rgb(24, 6, 4),
                               rgb(18, 6, 22), rgb(2, 20, 20), rgb(26, 12, 2), rgb(12, 12, 12)};
    const uint32_t points = 3 + index % 8;
    return paint(s, s, [=](uint32_t x, uint32_t y) -> uint16_t {
        const double dx = x + 0.5 - s / 2.0, dy = y + 0.5 - s / 2.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r > 15)
            return rgb(3, 3, 3);
        const double angle = std::atan2(dy, dx) * points / (2 * 3.14159265);
        const bool ray = std::abs(angle - std::round(angle)) < 0.12 && r < 13;
        return ray || r < 3 ? rgb(31, 30, 26) : tones[circle];
    });
}

formats::Bytes item(uint16_t w, uint16_t h, const std::function<uint16_t(uint32_t, uint32_t)>& at)
{
    return formats::encodeArtImage(w, h, paint(w, h, at));
}

} // namespace

void drawBookWindowArt(const AddGumpArt& add)
{
    // The book: text at x 38-194 and 224-380 from y 32 to 210; the page numbers at y 202.
    // Light paper, as every window the texts are written on: the books write in the dark inks.
    add(510, 410, 230, openBook(410, 230, rgb(8, 4, 1), rgb(27, 25, 19), 230));
    add(511, 24, 24, corner(24, false));
    add(512, 24, 24, corner(24, true));
    // The spellbook: lists at x 62-182 and 225-348, tabs at y 175, the minimize spot at 3,100-21,118.
    Image spellbook = openBook(380, 200, rgb(6, 4, 14), rgb(27, 25, 19), 200);
    for (uint32_t y = 100; y < 118; ++y)
        for (uint32_t x = 3; x < 21; ++x)
            spellbook[static_cast<size_t>(y) * 380 + x] = rgb(20, 18, 4);
    add(2220, 380, 200, spellbook);
    add(2221, 10, 14, paint(10, 14, [](uint32_t x, uint32_t y) -> uint16_t { return y < 10 || (x + y) % 2 ? rgb(26, 2, 2) : 0; }));
    add(2223, 10, 4, paint(10, 4, [](uint32_t, uint32_t) { return rgb(26, 2, 2); }));
    const uint16_t tabs[8] = {rgb(6, 12, 26), rgb(4, 20, 8),  rgb(24, 18, 2), rgb(24, 6, 4),
                              rgb(18, 6, 22), rgb(2, 20, 20), rgb(26, 12, 2), rgb(12, 12, 12)};
    for (uint32_t i = 0; i < 8; ++i)
        add(2225 + i, 24, 16, panel(24, 16, rgb(4, 4, 4), tabs[i]));
    add(2234, 40, 44, panel(40, 44, rgb(3, 2, 8), rgb(6, 4, 14)));
    add(2235, 16, 16, corner(16, false));
    add(2236, 16, 16, corner(16, true));
    add(2101, 12, 2, paint(12, 2, [](uint32_t, uint32_t) { return rgb(10, 8, 6); }));
    for (uint32_t i = 0; i < 64; ++i)
        add(2240 + i, 32, 32, spellIcon(i));
}

void drawBookItemArt(formats::IndexedFileWriter& art)
{
    const auto book = [&](uint16_t graphic, uint16_t cover) {
        art.add(0x4000u + graphic, item(16, 20, [cover](uint32_t x, uint32_t y) -> uint16_t {
                    if (x >= 14 || y >= 18 || x + y < 2)
                        return x < 16 && y < 20 && x >= 2 && y >= 2 ? rgb(28, 27, 22) : 0; // the pages' edge
                    return x == 1 ? rgb(4, 3, 2) : cover;
                }));
    };
    book(kSampleBlankBook, rgb(22, 18, 10));
    book(kSampleTalesBook, rgb(20, 4, 4));
    book(kSampleSpellbook, rgb(6, 4, 20));
    art.add(0x4000u + kSampleSparkle, item(20, 20, [](uint32_t x, uint32_t y) -> uint16_t {
                const int dx = static_cast<int>(x) - 10, dy = static_cast<int>(y) - 10;
                const bool cross = (std::abs(dx) <= 1 && std::abs(dy) <= 9) || (std::abs(dy) <= 1 && std::abs(dx) <= 9);
                const bool diagonal = std::abs(std::abs(dx) - std::abs(dy)) <= 0 && std::abs(dx) <= 5;
                return cross || diagonal ? rgb(28, 28, 12) : 0;
            }));
}

void addBookTileData(formats::TileDataWriter& tiles)
{
    constexpr uint32_t kArticleA = 0x4000, kContainer = 0x200000;
    tiles.item(kSampleBlankBook, {.flags = kArticleA, .weight = 1, .height = 1, .name = "book"});
    tiles.item(kSampleTalesBook, {.flags = kArticleA, .weight = 1, .height = 1, .name = "book"});
    tiles.item(kSampleSpellbook, {.flags = kContainer | kArticleA, .weight = 3, .height = 1, .name = "spellbook"});
    tiles.item(kSampleSparkle, {.flags = 0, .weight = 255, .name = "sparkle"});
}

} // namespace sampleinstall
