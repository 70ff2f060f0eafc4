/** @file The sample install's game data files, drawn by code. */
#include "tools/sample_install/write_data_files.h"

#include "tools/sample_install/write_art_files.h"
#include "tools/sample_install/write_world_files.h"
#include "tools/sample_install/write_audio.h"
#include "tools/sample_install/art_shapes.h"
#include "tools/sample_install/write_login_art.h"
#include "tools/sample_install/write_macro_editor_art.h"
#include "tools/sample_install/write_game_windows.h"
#include "tools/sample_install/write_options_art.h"
#include "tools/sample_install/write_messenger_art.h"
#include "tools/sample_install/write_shared_button_art.h"
#include "tools/sample_install/write_mobile_art.h"
#include "tools/sample_install/write_chat.h"
#include "tools/sample_install/write_book_art.h"
#include "tools/sample_install/write_column_art.h"
#include "tools/sample_install/write_skill_files.h"

#include "tools/formats/data_formats.h"
#include "tools/formats/region_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace sampleinstall {

namespace {

using formats::Bytes;

// The sample world: 8 block columns of map 0 (cells x 0..63, all 4096 rows).
constexpr uint32_t kBlockColumns = 8;
constexpr uint32_t kBlocksPerColumn = 512;
// Map 0 itself is 768 block columns wide: its statics index covers them all (blocks beyond the
// sample's columns absent), so that a view that wraps around the map's edge reads no index
// entry past the end of the file.
constexpr uint32_t kMapBlockColumns = 768;
constexpr uint16_t kGrass = 3, kDirt = 113, kWater = 168, kRock = 220;

/** Rolling hills with a pond and a dirt road near the start area (x 8..63, y 8..63). */
formats::MapWriter drawMap()
{
    formats::MapWriter map(kBlockColumns, kBlocksPerColumn);
    for (uint32_t x = 0; x < kBlockColumns * 8; ++x) {
        for (uint32_t y = 0; y < 128; ++y) {
            const double h = 4.0 * std::sin(x * 0.3) + 3.0 * std::cos(y * 0.25);
            int8_t z = static_cast<int8_t>(std::lround(h));
            uint16_t tile = kGrass;
            const int dx = static_cast<int>(x) - 40, dy = static_cast<int>(y) - 30;
            // The banks fall to the water over three and a half cells (the docks beyond them keep the
            // hills' height), so that no rim cell stands as a cliff.
            const double fromWater = std::sqrt(static_cast<double>(dx * dx + dy * dy)) - 4.5;
            if (fromWater < 3.5)
                z = static_cast<int8_t>(std::lround(-5.0 + (h + 5.0) * std::max(fromWater, 0.0) / 3.5));
            if (dx * dx + dy * dy < 25) {
                tile = kWater;
                z = -5;
            } else if (y == 20 || x == 24) {
                tile = kDirt;
            } else if (h > 6.0) {
                tile = kRock;
            }
            map.setCell(x, y, tile, z);
        }
    }
    return map;
}

/** A few trees, rocks and a lamp post in the blocks around the start area. */
formats::IndexedFileWriter drawStatics()
{
    formats::IndexedFileWriter statics;
    statics.reserve(kMapBlockColumns * kBlocksPerColumn);
    for (uint32_t bx = 1; bx < 6; ++bx) {
        for (uint32_t by = 1; by < 6; ++by) {
            std::vector<formats::StaticRecord> records;
            const uint32_t seed = bx * 7 + by * 13;
            records.push_back({static_cast<uint16_t>(0x0CCA + seed % 4), static_cast<uint8_t>(seed % 8),
                               static_cast<uint8_t>((seed / 8) % 8), 0, 0});
            if ((bx + by) % 2 == 0) records.push_back({0x1363, 3, 5, 0, 0}); // a rock
            if (bx == 3 && by == 3) records.push_back({0x0B22, 4, 4, 0, 0}); // a lamp post
            statics.add(bx * kBlocksPerColumn + by, formats::encodeStatics(records));
        }
    }
    return statics;
}

/**
 * The open backpack: a light leather bag with a flap over the top; the items lie on the inside.
 * The item window that names a clicked item stands there, its title in a dark ink with a black
 * outline: the leather is light enough for it to read.
 */
std::vector<uint16_t> backpackGump(uint32_t w, uint32_t h)
{
    std::vector<uint16_t> px(static_cast<size_t>(w) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool border = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            const bool flap = y < 60 && x >= 30 && x < w - 30;
            const bool inside = x >= 40 && x < 190 && y >= 62 && y < 162;
            uint16_t c = rgb(27, 22, 14);
            if (border)
                c = rgb(12, 8, 4);
            else if (inside)
                c = rgb(26, 21, 14);
            else if (flap)
                c = rgb(29, 24, 16);
            px[static_cast<size_t>(y) * w + x] = c;
        }
    return px;
}

/** The stack amount gump: a panel with the slider's groove along the track (x 28 to 164, under the thumb at y 16). */
std::vector<uint16_t> amountGump(uint32_t w, uint32_t h)
{
    std::vector<uint16_t> px = panel(w, h, rgb(10, 7, 3), rgb(24, 20, 14));
    for (uint32_t y = 21; y < 25; ++y)
        for (uint32_t x = 28; x < 164; ++x)
            px[static_cast<size_t>(y) * w + x] = y == 21 ? rgb(6, 4, 2) : rgb(12, 9, 6);
    return px;
}

/** A shop: a panel with a lighter list area and a darker scroll column at its right. */
std::vector<uint16_t> shopGump(uint32_t w, uint32_t h, uint16_t fill, uint32_t left, uint32_t top, uint32_t right,
                               uint32_t bottom)
{
    std::vector<uint16_t> px = panel(w, h, rgb(6, 4, 2), fill);
    for (uint32_t y = top; y < bottom && y < h - 4; ++y)
        for (uint32_t x = left; x < w - 4; ++x)
            px[static_cast<size_t>(y) * w + x] = x < right ? rgb(27, 25, 20) : rgb(12, 9, 5);
    return px;
}

/** A bill: paper with a list area, a total line and the accept and clear marks. */
std::vector<uint16_t> billGump(uint32_t w, uint32_t h, uint16_t fill)
{
    std::vector<uint16_t> px = panel(w, h, rgb(10, 8, 4), fill);
    const auto box = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint16_t c) {
        for (uint32_t y = y0; y <= y1 && y < h; ++y)
            for (uint32_t x = x0; x <= x1 && x < w; ++x)
                px[static_cast<size_t>(y) * w + x] = c;
    };
    box(30, 64, 228, 158, rgb(29, 28, 24));
    box(30, 186, 228, 186, rgb(12, 10, 6));   // the line signed on
    box(34, 196, 54, 218, rgb(6, 18, 6));     // accept
    box(207, 200, 223, 215, rgb(20, 6, 6));   // clear
    box(232, 50, 251, 62, rgb(14, 11, 6));    // scroll up and down
    box(232, 156, 251, 171, rgb(14, 11, 6));
    return px;
}

/** A plus or minus button. */
std::vector<uint16_t> plusMinus(uint32_t size, bool plus)
{
    std::vector<uint16_t> px = button(size, rgb(10, 8, 4));
    const uint32_t mid = size / 2;
    for (uint32_t i = 3; i + 3 < size; ++i) {
        px[static_cast<size_t>(mid) * size + i] = rgb(30, 30, 28);
        if (plus)
            px[static_cast<size_t>(i) * size + mid] = rgb(30, 30, 28);
    }
    return px;
}

/** The window art; with words, each art that carries labels is kept there with them. */
formats::IndexedFileWriter drawGumpArt(std::vector<ArtWords>* words = nullptr)
{
    formats::IndexedFileWriter gumps;
    std::vector<DrawnLabel> labels;
    recordLabels(words != nullptr ? &labels : nullptr);
    const auto add = [&](uint32_t id, uint32_t w, uint32_t h, const std::vector<uint16_t>& px) {
        const formats::GumpArt art = formats::encodeGumpArt(w, h, px);
        gumps.add(id, art.data, art.extra);
        for (auto it = labels.begin(); it != labels.end();)
            if (it->image == px.data()) {
                words->push_back(ArtWords{id, w, h, px, std::move(*it)});
                it = labels.erase(it);
            } else {
                ++it;
            }
    };
    add(2310, 260, 180, panel(260, 180, rgb(10, 7, 3), rgb(24, 20, 14)));   // the hue picker's background
    // An OK button that carries its label.
    const uint16_t okInk = rgb(30, 30, 26);
    const auto ok = [&](std::vector<uint16_t> px, uint32_t w, uint32_t h) {
        drawLabel(px, w, h, "OK", okInk);
        return px;
    };
    add(2311, 24, 24, ok(button(24, labelGround(okInk, rgb(6, 18, 6))), 24, 24)); // OK: normal, pressed, mouse over
    add(2312, 24, 24, ok(button(24, labelGround(okInk, rgb(3, 10, 3))), 24, 24));
    add(2313, 24, 24, ok(button(24, labelGround(okInk, rgb(10, 26, 10))), 24, 24));
    // The amount slider's thumb and the thumb while dragged: sized to move along its 136-pixel
    // track (x 28 to 164 of the amount gump, which draws the track's groove).
    add(2117, 10, 14, panel(10, 14, rgb(6, 6, 2), rgb(20, 20, 4)));
    add(2118, 10, 14, panel(10, 14, rgb(6, 6, 2), rgb(28, 28, 6)));
    add(60, 230, 180, backpackGump(230, 180));                              // the backpack's gump and its minimized picture
    add(80, 60, 40, panel(60, 40, rgb(10, 6, 2), rgb(17, 11, 5)));
    add(2140, 192, 60, amountGump(192, 60));                                // the stack amount gump and its OK button
    // Its OK button lies at (102, 37): 18 rows deep, it ends inside the gump's 60 rows and their rim.
    add(2141, 32, 18, ok(panel(32, 18, rgb(2, 6, 2), labelGround(okInk, rgb(6, 18, 6))), 32, 18));
    add(2142, 32, 18, ok(panel(32, 18, rgb(2, 6, 2), labelGround(okInk, rgb(3, 10, 3))), 32, 18));
    add(210, 16, 16, panel(16, 16, rgb(6, 6, 6), rgb(26, 26, 24)));         // check box off and on
    add(211, 16, 16, tick(16, rgb(6, 6, 6), rgb(26, 26, 24), rgb(2, 11, 2)));
    // The yes/no question: its background, then no (normal, pressed, mouse over) at its left and yes at its right.
    add(2070, 180, 110, panel(180, 110, rgb(10, 7, 3), rgb(24, 20, 14)));
    add(2071, 24, 24, button(24, rgb(18, 6, 6)));
    add(2072, 24, 24, button(24, rgb(10, 3, 3)));
    add(2073, 24, 24, button(24, rgb(26, 10, 10)));
    add(2074, 24, 24, button(24, rgb(6, 18, 6)));
    add(2075, 24, 24, button(24, rgb(3, 10, 3)));
    add(2076, 24, 24, button(24, rgb(10, 26, 10)));
    // The shop (buying 2160, selling 2162) with its list at x 30..228, y 58..236 and the scroll
    // areas at its right; the bill (2161, 2163) with its list at y 66..156, the total line at
    // 171, accept at 34,196 and clear at 207,200. Separator bar 57-59, plus 55, minus 56, thumb 2088.
    for (uint32_t id : {2160u, 2162u})
        add(id, 260, 250, shopGump(260, 250, id == 2160 ? rgb(16, 12, 6) : rgb(10, 14, 8), 30, 58, 228, 236));
    for (uint32_t id : {2161u, 2163u})
        add(id, 250, 230, billGump(250, 230, id == 2161 ? rgb(24, 22, 16) : rgb(20, 24, 16)));
    add(57, 4, 4, panel(4, 4, rgb(8, 6, 3), rgb(8, 6, 3)));
    add(58, 8, 4, panel(8, 4, rgb(12, 9, 4), rgb(12, 9, 4)));
    add(59, 4, 4, panel(4, 4, rgb(8, 6, 3), rgb(8, 6, 3)));
    add(55, 16, 16, plusMinus(16, true));
    add(56, 16, 16, plusMinus(16, false));
    add(2088, 14, 14, panel(14, 14, rgb(6, 6, 2), rgb(20, 20, 4)));
    // The secure trade window (2150): the player's half at 46,88, the partner's at 192,71 (each
    // the size of 82), the accept boxes at 52,29 and 266,160.
    add(2150, 310, 200, panel(310, 200, rgb(8, 5, 2), rgb(27, 25, 19)));
    add(82, 110, 62, panel(110, 62, rgb(6, 3, 1), rgb(10, 6, 3)));
    // The switches the options window and the trade window share: 2151 open, 2153 ticked, and
    // their alternates (under the pointer, or the trade partner's box) 2152 and 2154 with a gold rim.
    const uint16_t boxRim = rgb(6, 6, 6), altRim = rgb(30, 22, 4), boxFill = rgb(26, 26, 24), mark = rgb(2, 12, 2);
    add(2151, 16, 16, panel(16, 16, boxRim, boxFill));
    add(2152, 16, 16, panel(16, 16, altRim, boxFill));
    add(2153, 16, 16, tick(16, boxRim, boxFill, mark));
    add(2154, 16, 16, tick(16, altRim, boxFill, mark));
    drawLoginScreenArt(add);
    drawMobileWindowArt(add);
    drawChatArt(add);
    drawBookWindowArt(add);
    drawColumnWindowArt(add);
    drawGameWindowArt(add);
    drawMacroEditorArt(add);
    drawOptionsWindowArt(add);
    drawMessengerArt(add);
    drawSharedButtonArt(add);
    drawSkillWindowArt(add);
    recordLabels(nullptr);
    // A label whose image was never added as it was drawn (copied first) is kept without its art.
    for (DrawnLabel& label : labels)
        if (words != nullptr)
            words->push_back(ArtWords{0, 0, 0, {}, std::move(label)});
    return gumps;
}

// The cursors: static art 24659-24697, the war set (red) then the peace set (pale). Each marks
// its hot spot with a pixel of 992 in the top row and one in the left column.
constexpr uint16_t kCursorSize = 24;
constexpr uint16_t kHotSpotMark = 992;

/** Draws one cursor: shape(x, y) gives 0 (none), 1 (outline) or 2 (fill) around the hot spot. */
template <typename Shape>
std::vector<uint16_t> cursorImage(int hotX, int hotY, uint16_t fill, Shape shape)
{
    std::vector<uint16_t> px(static_cast<size_t>(kCursorSize) * kCursorSize, 0);
    for (int y = 0; y < kCursorSize; ++y)
        for (int x = 0; x < kCursorSize; ++x) {
            const int kind = shape(x - hotX, y - hotY);
            if (kind != 0) px[static_cast<size_t>(y) * kCursorSize + x] = kind == 1 ? rgb(1, 1, 1) : fill;
        }
    px[static_cast<size_t>(hotX)] = kHotSpotMark;
    px[static_cast<size_t>(hotY) * kCursorSize] = kHotSpotMark;
    return px;
}

/** An arrow from the centre toward a direction (0 screen up, clockwise in eighths). */
int walkArrow(int x, int y, int direction)
{
    const double angle = direction * 0.785398;
    // Turn the point back so that the arrow points up.
    const double u = x * std::cos(angle) + y * std::sin(angle);
    const double v = -x * std::sin(angle) + y * std::cos(angle);
    const bool head = v >= -10 && v <= -3 && std::abs(u) <= (v + 10) * 0.8;
    const bool shaft = std::abs(u) <= 1.5 && v > -4 && v <= 6;
    if (head || shaft)
        return (head && std::abs(u) > (v + 10) * 0.8 - 1.2) || (shaft && std::abs(u) > 0.6 && !head) ? 1 : 2;
    return 0;
}

/** The pointing arrow, its tip at the hot spot. */
int pointer(int x, int y)
{
    if (x < 0 || y < 0 || y > 16 || x > y * 2 / 3 + 1)
        return 0;
    return (x == 0 || x == y * 2 / 3 + 1 || y == 16) ? 1 : 2;
}

std::vector<std::vector<uint16_t>> drawCursors()
{
    std::vector<std::vector<uint16_t>> images;
    for (int set = 0; set < 2; ++set) {
        const uint16_t fill = set == 0 ? rgb(28, 6, 4) : rgb(28, 28, 26);
        for (int d = 0; d < 8; ++d)
            images.push_back(cursorImage(12, 12, fill, [d](int x, int y) { return walkArrow(x, y, d); }));
        // A target ring, the pointer and its second frame, then grab, target, wait, a hand and a cross.
        images.push_back(cursorImage(12, 12, fill, [](int x, int y) {
            const int r = x * x + y * y;
            return r <= 100 && r >= 64 ? 2 : (r < 4 ? 1 : 0);
        }));
        images.push_back(cursorImage(1, 1, fill, pointer));
        images.push_back(cursorImage(1, 1, fill, [](int x, int y) { return pointer(x, y + 1); }));
        images.push_back(cursorImage(12, 12, fill, [](int x, int y) { return std::abs(x) + std::abs(y) <= 9 ? 2 : 0; }));
        images.push_back(cursorImage(12, 12, fill, [](int x, int y) {
            return (std::abs(x) <= 1 && std::abs(y) <= 10) || (std::abs(y) <= 1 && std::abs(x) <= 10) ? 2 : 0;
        }));
        images.push_back(cursorImage(12, 12, fill, [](int x, int y) {
            return std::abs(y) <= 10 && std::abs(x) <= std::abs(y) * 7 / 10 + 1 ? (std::abs(y) == 10 ? 1 : 2) : 0;
        }));
        images.push_back(cursorImage(4, 1, fill, [](int x, int y) { return x >= -3 && x <= 8 && y >= 0 && y <= 14 ? 2 : 0; }));
        images.push_back(cursorImage(12, 12, fill, [](int x, int y) { return std::abs(x - y) <= 1 || std::abs(x + y) <= 1 ? (std::abs(x) <= 8 ? 2 : 0) : 0; }));
        if (set == 0) {
            // Seven pictures between the sets (24675-24681) that no cursor kind uses.
            for (int unused = 0; unused < 7; ++unused)
                images.push_back(cursorImage(1, 1, fill, pointer));
        }
    }
    return images;
}

formats::IndexedFileWriter drawArt()
{
    formats::IndexedFileWriter art;
    drawWorldArt(art);
    const std::vector<std::vector<uint16_t>> cursors = drawCursors();
    for (size_t i = 0; i < cursors.size(); ++i)
        art.add(static_cast<uint32_t>(0x4000 + 24659 + i), formats::encodeArtImage(kCursorSize, kCursorSize, cursors[i]));
    return art;
}

/**
 * 3000 hues: ramps from dark to light around hues spread over the colour circle. The hues the
 * windows write their texts in on light parchment (hue 1, the standard text hue 902, the login
 * screens' 847 and 1153, the start cities' 88 and 153 on their light map, the skills' and the
 * spellbook's 648 and 101, the skills' report 88, a book's writing 18 and its caret 8) are inks: their ramps stay dark, so a text
 * drawn in them (the light end of the ramp) reads on the light art.
 */
Bytes drawHues()
{
    // The hues of texts drawn on the windows' light parchment, with the speech hues the journal
    // shows its lines in (the shard's 53 and labels' 946, the player's 995, the party's 144, the
    // item names' 1153): dark ink ramps. A speech hue's ramp is dark only in its low half (the
    // parchment font writes its lines in entry 8) and rises in its high half to a pale tint of the
    // hue: text over the world is drawn in entry 30 inside a black outline, where a dark ink would
    // not read.
    constexpr size_t kInkHues[] = {1, 8, 18, 53, 88, 101, 144, 153, 648, 847, 902, 946, 995, 1153};
    constexpr size_t kSpeechHues[] = {53, 144, 946, 995, 1153};
    constexpr size_t kGreyedHue = 960, kGreyInkHue = 995, kCourseLandHue = 349, kJewelRedHue = 901;
    constexpr size_t kLastDarkInk = 15;
    // The lightness of an ink's entry k above its dark half, and how much of the hue's tint it keeps.
    const auto inkRise = [](size_t k) { return static_cast<double>(k - kLastDarkInk) / (31.0 - kLastDarkInk); };
    const auto inkLight = [&](size_t k, double darkTop) { return darkTop + (1.0 - darkTop) * inkRise(k); };
    std::vector<formats::HueEntry> hues(3000);
    for (size_t i = 0; i < hues.size(); ++i) {
        const bool ink = std::find(std::begin(kInkHues), std::end(kInkHues), i + 1) != std::end(kInkHues);
        const bool speech = std::find(std::begin(kSpeechHues), std::end(kSpeechHues), i + 1) != std::end(kSpeechHues);
        const double angle = (i % 100) * 0.0628318;
        const double sat = 0.3 + 0.7 * static_cast<double>((i / 100) % 10) / 9.0;
        const double base[3] = {0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::cos(angle - 2.094),
                                0.5 + 0.5 * std::cos(angle + 2.094)};
        for (size_t k = 0; k < 32; ++k) {
            const bool inkRises = speech && k > kLastDarkInk;
            const double light = inkRises ? inkLight(k, static_cast<double>(kLastDarkInk) / 31.0 * 0.3)
                                          : static_cast<double>(k) / 31.0 * (ink ? 0.3 : 1.0);
            const double tint = inkRises ? sat * (1.0 - 0.5 * inkRise(k)) : sat;
            uint32_t c[3];
            for (int ch = 0; ch < 3; ++ch) {
                const double v = light * ((1.0 - tint) + tint * base[ch]);
                c[ch] = static_cast<uint32_t>(std::lround(v * 31.0));
            }
            hues[i].colors[k] = rgb(c[0], c[1], c[2]);
        }
        if (i + 1 == kGreyedHue || i + 1 == kGreyInkHue) {
            // The greys the client marks what cannot be used with: a disabled button or box is
            // drawn through a faded grey ramp, a greyed text (a disabled label, a shard that
            // cannot be chosen) and a ghost in a dark grey that still reads on parchment (and,
            // as every speech hue, near white at its top).
            for (size_t k = 0; k < 32; ++k) {
                const double light = i + 1 == kGreyedHue ? 0.35 + 0.4 * static_cast<double>(k) / 31.0
                                     : k > kLastDarkInk  ? inkLight(k, 0.3 * static_cast<double>(kLastDarkInk) / 31.0)
                                                         : 0.3 * static_cast<double>(k) / 31.0;
                const auto v = static_cast<uint32_t>(std::lround(light * 31.0));
                hues[i].colors[k] = rgb(v, v, v);
            }
        }
        if (i + 1 == kCourseLandHue)
            // The land a course map draws on its night-blue sea, denser land in the lower entries:
            // light ground from its first entry to its last, so that every density stands out.
            for (size_t k = 0; k < 32; ++k) {
                const double light = 0.9 - 0.25 * static_cast<double>(k) / 31.0;
                hues[i].colors[k] = rgb(static_cast<uint32_t>(std::lround(light * 30)), static_cast<uint32_t>(std::lround(light * 28)),
                                        static_cast<uint32_t>(std::lround(light * 18)));
            }
        if (i + 1 == kJewelRedHue)
            // A jewel's red (the shard's red gem): light from its first entry, so that the dark art of
            // a small item shows red on a dark box or bag.
            for (size_t k = 0; k < 32; ++k) {
                const double light = 0.85 + 0.15 * static_cast<double>(k) / 31.0;
                hues[i].colors[k] = rgb(static_cast<uint32_t>(std::lround(light * 31)), static_cast<uint32_t>(std::lround(light * 14)),
                                        static_cast<uint32_t>(std::lround(light * 12)));
            }
        hues[i].start = hues[i].colors[0];
        hues[i].end = hues[i].colors[31];
        hues[i].name = "hue " + std::to_string(i + 1);
    }
    return formats::encodeHues(hues);
}

/** Animated tiles: the lamp post flickers over three frames. */
Bytes drawAnimData()
{
    Bytes out;
    for (uint32_t g = 0; g < 0x0B22 / 8 + 1; ++g) {
        formats::AnimGroup group{};
        if (g == 0x0B22 / 8) {
            formats::AnimRecord& lamp = group[0x0B22 % 8];
            lamp.offsets = {0, 1, 2};
            lamp.count = 3;
            lamp.interval = 4;
        }
        const Bytes b = formats::encodeAnimGroup(group);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

const std::map<std::string, std::string>& defTexts()
{
    static const std::map<std::string, std::string> texts = {
        {"sound.def", "# sound id {alternates} volume\n60 {61, 62} 0\n"},
        {"music.def", "# music id {alternates} flag\n1 {2} 0\n"},
        {"anim1.def", "# body {alternates} hue\n"},
        {"anim2.def", "# body {alternates} hue\n"},
        {"anim3.def", "# body {alternates} hue\n"},
        {"anim4.def", "# body {alternates} hue\n"},
        {"art.def", "# 0x4000 + graphic {alternates} hue\n19658 {19659, 19660, 19661} 0\n"},
        {"body.def", "# body {alternates} hue\n"},
        {"corpse.def", "# body {alternates} hue\n"},
    };
    return texts;
}

/** The named regions of the sample world, in the newest record layout. */
Bytes drawRegions()
{
    std::vector<formats::RegionEntry> regions(3);
    regions[0] = {"Greenhollow", 1, {8, 8, 63, 63, -128, 127}, "the meadows", {1, 0, 0}, 0, 0};
    regions[1] = {"Stillwater Pond", 2, {35, 25, 45, 35, -10, 10}, "the pond", {2, 0, 0}, 1, 0};
    regions[2] = {"Old Road", 3, {0, 20, 63, 20, -128, 127}, "the road", {3, 0, 0}, 0, 0};
    return formats::encodeRegions(3, regions);
}

} // namespace

std::vector<ArtWords> sampleArtWords()
{
    std::vector<ArtWords> words;
    drawGumpArt(&words);
    return words;
}

bool writeDataFiles(const Layout& layout, std::string& error)
{
    const std::filesystem::path& dir = layout.install;
    const formats::MapWriter map = drawMap();
    const formats::IndexedFileWriter statics = drawStatics();
    const formats::IndexedFileWriter gumps = drawGumpArt();
    const formats::IndexedFileWriter art = drawArt();
    const formats::IndexedFileWriter sounds = drawSounds();
    const formats::IndexedFileWriter animations = drawAnimations();
    const formats::IndexedFileWriter textures = drawTextures();
    const formats::LightFiles lights = drawLights();
    // Files of later subsystems start as one absent record (an empty file cannot be mapped).
    formats::IndexedFileWriter placeholder;
    placeholder.reserve(1);
    const Bytes oneByte = {0};

    const std::vector<std::pair<const char*, Bytes>> files = {
        {"map0.mul", map.bytes()},
        {"staidx0.mul", statics.indexBytes()},
        {"statics0.mul", statics.dataBytes()},
        {"gumpidx.mul", gumps.indexBytes()},
        {"gumpart.mul", gumps.dataBytes()},
        {"artidx.mul", art.indexBytes()},
        {"art.mul", art.dataBytes()},
        {"anim.idx", animations.indexBytes()},
        {"anim.mul", animations.dataBytes()},
        {"soundidx.mul", sounds.indexBytes()},
        {"sound.mul", sounds.dataBytes()},
        {"texidx.mul", textures.indexBytes()},
        {"texmaps.mul", textures.dataBytes()},
        {"lightidx.mul", lights.index},
        {"light.mul", lights.data},
        {"skills.idx", placeholder.indexBytes()},
        {"skills.mul", oneByte},
        {"hues.mul", drawHues()},
        {"animdata.mul", drawAnimData()},
        {"map0.digest", formats::buildDigestTable(map.bytes())},
        {"regions.mul", drawRegions()},
    };
    for (const auto& [name, bytes] : files)
        if (!writeWholeFile(dir / name, bytes, error)) return false;
    for (const auto& [name, text] : defTexts())
        if (!writeWholeFile(dir / name, text, error)) return false;
    return writeWorldFiles(layout, error);
}

} // namespace sampleinstall
