/** @file The mobile windows' art, drawn by code. */
#include "tools/sample_install/write_mobile_art.h"

#include "tools/sample_install/art_shapes.h"
#include "tools/sample_install/write_art_files.h"

#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

namespace sampleinstall {

namespace {

using Image = std::vector<uint16_t>;

// The figure's frame: the paperdoll draws bodies and worn items at (8, 19) in a 170 x 232 box,
// in the colours the world draws the same body and items in.
constexpr uint32_t kFigW = 170, kFigH = 232;

void fillRect(Image& px, uint32_t w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint16_t c)
{
    const uint32_t h = static_cast<uint32_t>(px.size() / w);
    for (uint32_t y = top; y < bottom && y < h; ++y)
        for (uint32_t x = left; x < right && x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = c;
}

void fillEllipse(Image& px, uint32_t w, double cx, double cy, double rx, double ry, uint16_t c)
{
    const uint32_t h = static_cast<uint32_t>(px.size() / w);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                px[static_cast<size_t>(y) * w + x] = c;
        }
}

Image figure()
{
    return Image(static_cast<size_t>(kFigW) * kFigH, 0);
}

Image body(bool female)
{
    const FigureColours& c = SampleFigureColours();
    Image px = figure();
    fillEllipse(px, kFigW, 85, 26, 16, 20, c.skin);                      // head
    fillRect(px, kFigW, 79, 44, 91, 54, c.skin);                         // neck
    fillEllipse(px, kFigW, 85, 92, female ? 26 : 32, 44, c.torso);       // torso
    fillRect(px, kFigW, 40, 60, 52, 140, c.skin);                        // arms
    fillRect(px, kFigW, 118, 60, 130, 140, c.skin);
    fillRect(px, kFigW, 66, 130, 82, 216, c.legs);                       // legs
    fillRect(px, kFigW, 88, 130, 104, 216, c.legs);
    fillRect(px, kFigW, 64, 216, 84, 226, c.feet);                       // feet
    fillRect(px, kFigW, 86, 216, 106, 226, c.feet);
    return px;
}

Image shirt()
{
    const uint16_t cloth = SampleFigureColours().shirt;
    Image px = figure();
    fillEllipse(px, kFigW, 85, 92, 34, 42, cloth);
    fillRect(px, kFigW, 38, 58, 54, 100, cloth);
    fillRect(px, kFigW, 116, 58, 132, 100, cloth);
    return px;
}

Image pants()
{
    const uint16_t cloth = SampleFigureColours().pants;
    Image px = figure();
    fillRect(px, kFigW, 64, 124, 84, 216, cloth);
    fillRect(px, kFigW, 86, 124, 106, 216, cloth);
    fillRect(px, kFigW, 64, 124, 106, 140, cloth);
    return px;
}

Image hair()
{
    Image px = figure();
    fillEllipse(px, kFigW, 85, 12, 18, 10, SampleFigureColours().hair);
    return px;
}

Image backpack()
{
    Image px = figure();
    fillEllipse(px, kFigW, 140, 110, 16, 20, rgb(15, 9, 4));
    return px;
}

Image cloak()
{
    const uint16_t blue = SampleFigureColours().cloak;
    Image px = figure();
    for (uint32_t y = 50; y < 200; ++y) {
        const uint32_t half = 30 + (y - 50) / 3;
        fillRect(px, kFigW, 85 - half, y, 85 - half + 8, y + 1, blue);
        fillRect(px, kFigW, 85 + half - 8, y, 85 + half, y + 1, blue);
    }
    fillRect(px, kFigW, 55, 50, 115, 58, blue);
    return px;
}

/**
 * The full status sheet: the name of each value printed at the left of where the value is drawn
 * (the values' baselines lie at y 43 to 110, in columns at x 86 and 173).
 */
Image statusSheet(uint16_t edge)
{
    constexpr uint32_t w = 264, h = 140;
    Image px = panel(w, h, edge, rgb(27, 25, 19));
    struct Label {
        uint32_t x, baseline;
        std::string_view text;
    };
    constexpr Label kLabels[] = {{14, 43, "NAME"},  {14, 62, "STR"},   {14, 74, "DEX"},   {14, 86, "INT"},
                                 {14, 98, "SEX"},   {14, 110, "ARMOR"}, {128, 62, "HITS"}, {128, 74, "MANA"},
                                 {128, 86, "STAM"}, {128, 98, "GOLD"},  {128, 110, "WEIGHT"}};
    for (const Label& l : kLabels)
        drawLabelAt(px, w, h, l.x, l.baseline - 6, l.text, rgb(12, 8, 4));
    return px;
}

Image labelled(uint32_t w, uint32_t h, uint16_t border, uint16_t fill, std::string_view text)
{
    const uint16_t ink = rgb(31, 31, 28);
    Image px = panel(w, h, border, labelGround(ink, fill));
    drawLabel(px, w, h, text, ink);
    return px;
}

/** A pressed, a normal and a hover face of one labelled button. */
void labelledButton(const AddGumpArt& add, uint32_t normal, uint32_t pressed, uint32_t hover, uint32_t w, uint32_t h,
                    std::string_view text, uint16_t tone)
{
    add(normal, w, h, labelled(w, h, rgb(4, 3, 2), tone, text));
    add(pressed, w, h, labelled(w, h, rgb(4, 3, 2), static_cast<uint16_t>((tone >> 1) & 0x3DEF), text));
    add(hover, w, h, labelled(w, h, rgb(31, 28, 12), tone, text));
}

/** The eight pointer arrows: base + 1 points north, then clockwise by eighths; base points north-north-west. */
Image arrow(int index)
{
    constexpr uint32_t s = 24;
    Image px(static_cast<size_t>(s) * s, 0);
    const double pi = 3.14159265358979;
    // base + 1 .. base + 7 are eighths 0 .. 6 and base is eighth 7: the tip turns clockwise from north.
    const double angle = (index == 0 ? 7 : index - 1) * pi / 4 + pi / 8;
    const double tx = std::sin(angle), ty = -std::cos(angle);
    for (uint32_t y = 0; y < s; ++y)
        for (uint32_t x = 0; x < s; ++x) {
            const double dx = x + 0.5 - s / 2.0, dy = y + 0.5 - s / 2.0;
            const double along = dx * tx + dy * ty, across = std::abs(dx * ty - dy * tx);
            if (along > -10 && along < 11 && across < (11 - along) / 2.5)
                px[static_cast<size_t>(y) * s + x] = along > 4 ? rgb(31, 26, 4) : rgb(24, 16, 2);
        }
    return px;
}

} // namespace

void drawMobileWindowArt(const AddGumpArt& add)
{
    const uint16_t wood = rgb(14, 10, 5), edge = rgb(5, 3, 1);
    // The paperdoll: own and other backgrounds, the minimized picture, the two scrolls.
    // Each with a parchment plate under the name (font 1 in its dark hue, from 39, 263, wrapped at 186).
    const auto withNamePlate = [edge](Image px) {
        for (uint32_t y = 258; y < 300; ++y)
            for (uint32_t x = 34; x < 230; ++x)
                px[static_cast<size_t>(y) * 262 + x] = y == 258 || y == 299 || x == 34 || x == 229 ? edge : rgb(27, 25, 19);
        return px;
    };
    // The own paperdoll's minimize spot, a 22 x 22 square 2 pixels in from its lower right corner,
    // shows a light plate with a bar at its foot (the window goes down to a small picture).
    Image own = withNamePlate(panel(262, 324, edge, wood));
    fillRect(own, 262, 238, 300, 260, 322, edge);
    fillRect(own, 262, 239, 301, 259, 321, rgb(27, 25, 19));
    fillRect(own, 262, 243, 314, 255, 317, edge);
    add(2000, 262, 324, own);
    add(2001, 262, 324, withNamePlate(panel(262, 324, edge, rgb(12, 10, 8))));
    add(2030, 64, 40, labelled(64, 40, edge, wood, "DOLL"));
    // A scroll: a rolled end above and below a sheet with two lines. It fills the left 11 of its
    // 14 columns, so the profile scroll (x 23) and the party scroll (x 37) stand 3 pixels apart.
    Image scroll(static_cast<size_t>(14) * 28, 0);
    const uint16_t roll = rgb(18, 14, 8), sheet = rgb(28, 26, 20);
    fillRect(scroll, 14, 0, 0, 11, 4, roll);
    fillRect(scroll, 14, 1, 4, 10, 24, sheet);
    fillRect(scroll, 14, 0, 24, 11, 28, roll);
    fillRect(scroll, 14, 3, 10, 8, 11, roll);
    fillRect(scroll, 14, 3, 15, 8, 16, roll);
    add(2002, 14, 28, scroll);
    // Its buttons at x 185: help, options, log out, journal, skills, chat, peace, war, status.
    const uint16_t tone = rgb(20, 15, 8);
    labelledButton(add, 2031, 2032, 2033, 70, 22, "HELP", tone);
    labelledButton(add, 2006, 2007, 2008, 70, 22, "OPTIONS", tone);
    labelledButton(add, 2009, 2010, 2011, 70, 22, "LOG OUT", tone);
    labelledButton(add, 2012, 2013, 2014, 70, 22, "JOURNAL", tone);
    labelledButton(add, 2015, 2016, 2017, 70, 22, "SKILLS", tone);
    labelledButton(add, 2018, 2019, 2020, 70, 22, "CHAT", tone);
    labelledButton(add, 2021, 2022, 2023, 70, 22, "PEACE", rgb(8, 16, 8));
    labelledButton(add, 2024, 2025, 2026, 70, 22, "WAR", rgb(22, 6, 4));
    labelledButton(add, 2027, 2028, 2029, 70, 22, "STATUS", tone);
    // The bodies (grey, for the skin hue) and what the sample wears, at their animation ids.
    add(12, kFigW, kFigH, body(false));
    add(13, kFigW, kFigH, body(true));
    add(50430, kFigW, kFigH, shirt());
    add(50431, kFigW, kFigH, pants());
    add(50432, kFigW, kFigH, hair());
    add(50422, kFigW, kFigH, backpack());
    add(50000 + kCloakAnimation, kFigW, kFigH, cloak());

    // Status bars: the full sheet, the player's bar (peace and war), another's bar, the bar pieces.
    add(2050, 264, 140, statusSheet(edge));
    add(2051, 150, 54, panel(150, 54, edge, rgb(10, 8, 6)));
    add(2055, 150, 54, panel(150, 54, rgb(20, 3, 2), rgb(10, 6, 5)));
    add(2052, 150, 54, panel(150, 54, edge, rgb(22, 22, 22)));
    add(2053, 109, 11, panel(109, 11, rgb(2, 2, 2), rgb(8, 2, 2)));
    add(2054, 109, 11, Image(109 * 11, rgb(4, 10, 28)));
    add(2056, 109, 11, Image(109 * 11, rgb(4, 24, 4)));
    add(2057, 109, 11, Image(109 * 11, rgb(28, 26, 4)));
    add(40, 109, 11, panel(109, 11, rgb(2, 2, 2), rgb(6, 2, 2)));
    add(41, 109, 11, Image(109 * 11, rgb(22, 22, 22)));
    // The target marker and its bar, and the pointer arrows.
    add(4200, 40, 12, panel(40, 12, rgb(2, 2, 2), rgb(26, 26, 26)));
    add(4201, 34, 6, Image(34 * 6, rgb(22, 22, 22)));
    // (4506 is the login screens' left arrow, which stands in for the south-west one.)
    for (int k = 0; k < 8; ++k)
        if (k != 6)
            add(4500 + static_cast<uint32_t>(k), 24, 24, arrow(k));

    // The mailbag at the paperdoll's top: a drawstring bag, with a red seal while mail waits (4000).
    // 20 high, it ends above the figure's head.
    const auto mailbag = [](bool waiting) {
        Image px(24 * 20, 0);
        fillEllipse(px, 24, 12, 13, 10, 6, rgb(27, 22, 14));
        fillRect(px, 24, 8, 2, 16, 8, rgb(27, 22, 14));
        fillRect(px, 24, 7, 6, 17, 8, rgb(8, 5, 2));
        if (waiting)
            fillEllipse(px, 24, 12, 14, 3, 3, rgb(28, 4, 4));
        return px;
    };
    add(4000, 24, 20, mailbag(true));
    add(4001, 24, 20, mailbag(false));

    // The party window (its frame is the login screens' 2600): the side pieces and its buttons (the
    // tell, kick, leave, add member and loot pictures it shares with the messenger windows are
    // drawn with theirs).
    // The right side is wide enough that the options window (555 pixels and both sides) holds its
    // frame (x 50-600) with the scroll bar (x 565-580) on it, and its right-hand tabs (width - 57)
    // at the frame's right edge, as the left-hand tabs stand at its left edge.
    add(202, 8, 480, Image(8 * 480, 0));
    add(203, 88, 480, Image(static_cast<size_t>(88) * 480, 0));
    labelledButton(add, 249, 248, 247, 60, 24, "OKAY", rgb(6, 18, 6));
    add(243, 60, 24, labelled(60, 24, rgb(4, 3, 2), rgb(18, 6, 6), "CANCEL"));
    add(241, 60, 24, labelled(60, 24, rgb(4, 3, 2), rgb(9, 3, 3), "CANCEL"));
}

} // namespace sampleinstall
