/** @file The window art of the login and character creation screens. */
#include "tools/sample_install/write_login_art.h"

#include "tools/sample_install/art_shapes.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace sampleinstall {

namespace {

using Image = std::vector<uint16_t>;

Image solid(uint32_t w, uint32_t h, uint16_t colour)
{
    return Image(static_cast<size_t>(w) * h, colour);
}

/** The colour a little lighter: step added to each channel, held at 31. */
uint16_t lighter(uint16_t colour, uint32_t step)
{
    const auto channel = [&](uint32_t shift) { return std::min<uint32_t>((colour >> shift & 31) + step, 31); };
    return rgb(channel(10), channel(5), channel(0));
}

/** Nine frame pieces from base: 8-pixel corners and edges in the border colour, the centre filled (0: open). */
void addFrame(const AddGumpArt& add, uint32_t base, uint16_t border, uint16_t fill, uint32_t edge = 8)
{
    const uint16_t light = lighter(border, 4);
    add(base + 0, edge, edge, panel(edge, edge, light, border));
    add(base + 1, edge, edge, solid(edge, edge, border));
    add(base + 2, edge, edge, panel(edge, edge, light, border));
    add(base + 3, edge, edge, solid(edge, edge, border));
    add(base + 4, 16, 16, solid(16, 16, fill));
    add(base + 5, edge, edge, solid(edge, edge, border));
    add(base + 6, edge, edge, panel(edge, edge, light, border));
    add(base + 7, edge, edge, solid(edge, edge, border));
    add(base + 8, edge, edge, panel(edge, edge, light, border));
}

/** The light inside of the text boxes, where their near-black text reads. */
const uint16_t kParchment = rgb(28, 26, 20);
/** The login screens' background (the fill of the tile 3604 under every screen). */
const uint16_t kScreenBackground = rgb(27, 25, 19);

/**
 * The text boxes' frame (the shard list's, the creation screen's colour panels', the messenger's
 * and web page's text boxes and lists): a thin rim round a light inside, under a band left open
 * as deep as a colour panel. A panel writes its caption at its corner over the colour bar the
 * screen draws under it, so the whole panel stays open (the chosen colour would not show); the
 * shard list's first rows stand in the band too, over the screens' light background, which the
 * inside matches so that the band reads as no highlight of those rows. A text box lays its text
 * below the band, on the light inside, where its near-black text reads.
 */
void addTextBoxFrame(const AddGumpArt& add, uint32_t base, uint16_t border, uint16_t inside)
{
    // The sides are one pixel, so a colour panel (130 wide) holds its longest caption, "Facial
    // Hair Color" (128 pixels in font 9), between them; the top and bottom rims are two.
    constexpr uint32_t kRim = 2, kSide = 1, kBand = 40, kTile = 16;
    const auto band = [&](uint32_t w, bool leftRim, bool rightRim) {
        Image px(static_cast<size_t>(w) * kBand, 0);
        for (uint32_t y = 0; y < kBand; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (y < kRim || (leftRim && x < kSide) || (rightRim && x + kSide >= w))
                    px[static_cast<size_t>(y) * w + x] = border;
        return px;
    };
    add(base + 0, kSide, kBand, band(kSide, true, false));
    add(base + 1, kTile, kBand, band(kTile, false, false));
    add(base + 2, kSide, kBand, band(kSide, false, true));
    add(base + 3, kSide, kTile, solid(kSide, kTile, border));
    add(base + 4, kTile, kTile, solid(kTile, kTile, inside));
    add(base + 5, kSide, kTile, solid(kSide, kTile, border));
    add(base + 6, kSide, kRim, solid(kSide, kRim, border));
    add(base + 7, kTile, kRim, solid(kTile, kRim, border));
    add(base + 8, kSide, kRim, solid(kSide, kRim, border));
}

/**
 * The light frame 3000-3008 (the tooltip's, the one-line and light text boxes' and the creation
 * screen's lists'): thin edges round a light fill, where the boxes' near-black text, the lists'
 * red rows and the tooltip's outlined text read, each piece at the size the tooltip checks.
 */
void addLightFrame(const AddGumpArt& add)
{
    const uint16_t edge = rgb(18, 16, 10);
    add(3000, 4, 4, solid(4, 4, edge));
    add(3001, 245, 4, solid(245, 4, edge));
    add(3002, 4, 4, solid(4, 4, edge));
    add(3003, 4, 244, solid(4, 244, edge));
    add(3004, 240, 240, solid(240, 240, kParchment));
    add(3005, 4, 244, solid(4, 244, edge));
    add(3006, 4, 4, solid(4, 4, edge));
    add(3007, 245, 4, solid(245, 4, edge));
    add(3008, 4, 4, solid(4, 4, edge));
}

/**
 * Nine frame pieces from base, each side thickness pixels deep: the outer band pixels in the border
 * colour, the rest filled, so what a window lays out from the corner's size lies inside the rim.
 */
void addDeepFrame(const AddGumpArt& add, uint32_t base, uint16_t border, uint16_t fill, uint32_t thickness, uint32_t band)
{
    const uint32_t sizes[3] = {thickness, 16, thickness};
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 3; ++column) {
            const uint32_t w = sizes[column], h = sizes[row];
            Image px(static_cast<size_t>(w) * h, fill);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const bool rim = (column == 0 && x < band) || (column == 2 && x + band >= w) ||
                                     (row == 0 && y < band) || (row == 2 && y + band >= h);
                    if (rim) px[static_cast<size_t>(y) * w + x] = border;
                }
            add(base + row * 3 + column, w, h, px);
        }
}

/** A rectangular button with a darker rim; w x h. */
Image plate(uint32_t w, uint32_t h, uint16_t colour)
{
    return panel(w, h, rgb(2, 2, 2), colour);
}

/** A plate carrying its label in a light colour. */
Image labelledPlate(uint32_t w, uint32_t h, uint16_t colour, std::string_view label)
{
    const uint16_t ink = rgb(28, 26, 18);
    Image px = plate(w, h, labelGround(ink, colour));
    drawLabel(px, w, h, label, ink);
    return px;
}

/** A button's three looks (normal, hover, pressed) at the given art ids, each a plate with the label. */
void addLabelledButton(const AddGumpArt& add, const uint32_t (&ids)[3], uint32_t w, uint32_t h, uint16_t tint,
                       std::string_view label)
{
    const uint16_t tones[3] = {rgb(10, 8, 4), rgb(16, 13, 6), rgb(6, 5, 2)};
    for (uint32_t k = 0; k < 3; ++k) add(ids[k], w, h, labelledPlate(w, h, static_cast<uint16_t>(tones[k] | tint), label));
}

/** A filled ellipse of colour in a w x h image, centred at (cx, cy) with radii rx, ry, over the image. */
void ellipse(Image& px, uint32_t w, uint32_t h, double cx, double cy, double rx, double ry, uint16_t colour)
{
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) px[static_cast<size_t>(y) * w + x] = colour;
        }
}

void rect(Image& px, uint32_t w, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint16_t colour)
{
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1 && x < w; ++x) px[static_cast<size_t>(y) * w + x] = colour;
}

// The preview figure: 160 x 320 images laid over each other at one place.
constexpr uint32_t kFigureW = 160, kFigureH = 320;
// Grey shades: the hue span picks the ramp entry by the shade.
const uint16_t kGreyLight = rgb(24, 24, 24);
const uint16_t kGreyMid = rgb(18, 18, 18);

Image body(bool female)
{
    Image px(static_cast<size_t>(kFigureW) * kFigureH, 0);
    ellipse(px, kFigureW, kFigureH, 80, 40, 22, 28, kGreyLight);            // head
    rect(px, kFigureW, 72, 64, 88, 80, kGreyLight);                          // neck
    ellipse(px, kFigureW, kFigureH, 80, 130, female ? 36 : 44, 60, kGreyLight); // torso
    rect(px, kFigureW, 20, 90, 36, 200, kGreyLight);                         // arms
    rect(px, kFigureW, 124, 90, 140, 200, kGreyLight);
    rect(px, kFigureW, 56, 180, 76, 310, kGreyLight);                        // legs
    rect(px, kFigureW, 84, 180, 104, 310, kGreyLight);
    return px;
}

Image eyes()
{
    Image px(static_cast<size_t>(kFigureW) * kFigureH, 0);
    rect(px, kFigureW, 70, 36, 74, 40, rgb(2, 2, 8));
    rect(px, kFigureW, 86, 36, 90, 40, rgb(2, 2, 8));
    return px;
}

Image shirt(bool female)
{
    Image px(static_cast<size_t>(kFigureW) * kFigureH, 0);
    ellipse(px, kFigureW, kFigureH, 80, 130, female ? 38 : 46, 58, kGreyMid);
    rect(px, kFigureW, 20, 90, 36, 140, kGreyMid);
    rect(px, kFigureW, 124, 90, 140, 140, kGreyMid);
    return px;
}

Image legs(bool skirt)
{
    Image px(static_cast<size_t>(kFigureW) * kFigureH, 0);
    if (skirt)
        for (uint32_t y = 175; y < 260; ++y) rect(px, kFigureW, 80 - (y - 135) / 2, y, 80 + (y - 135) / 2, y + 1, kGreyMid);
    else {
        rect(px, kFigureW, 54, 175, 78, 300, kGreyMid);
        rect(px, kFigureW, 82, 175, 106, 300, kGreyMid);
    }
    return px;
}

/** Hair: style n gives its own shape around the head. */
Image hair(int style)
{
    Image px(static_cast<size_t>(kFigureW) * kFigureH, 0);
    const uint16_t c = kGreyMid;
    switch (style % 6) {
    case 0: ellipse(px, kFigureW, kFigureH, 80, 22, 24, 12, c); break;                              // short
    case 1: ellipse(px, kFigureW, kFigureH, 80, 40, 28, 40, c); ellipse(px, kFigureW, kFigureH, 80, 44, 20, 26, 0); break; // long
    case 2: ellipse(px, kFigureW, kFigureH, 80, 22, 24, 12, c); rect(px, kFigureW, 100, 30, 108, 90, c); break; // tail
    case 3: rect(px, kFigureW, 76, 4, 84, 30, c); break;                                             // mohawk
    case 4: ellipse(px, kFigureW, kFigureH, 80, 28, 28, 18, c); ellipse(px, kFigureW, kFigureH, 80, 40, 20, 18, 0); break; // pageboy
    default: ellipse(px, kFigureW, kFigureH, 80, 10, 10, 8, c); ellipse(px, kFigureW, kFigureH, 80, 24, 22, 8, c); break; // topknot
    }
    return px;
}

Image beard(int style)
{
    Image px(static_cast<size_t>(kFigureW) * kFigureH, 0);
    const uint16_t c = kGreyMid;
    if (style % 2 == 0)
        ellipse(px, kFigureW, kFigureH, 80, 62, 14, 10 + style % 4 * 3, c);
    else
        rect(px, kFigureW, 70, 50, 90, 54, c);
    return px;
}

/**
 * The start city map: land with a coast, hills and a river, 390 x 380. Its left edge is open (no
 * pixels) for kCityMapMargin columns: the screen lays the map at x 57 and the standard buttons down
 * the left side at x 14, and they must not lie over the map.
 */
Image cityMap()
{
    constexpr uint32_t w = 390, h = 380;
    Image px(static_cast<size_t>(w) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = kCityMapMargin; x < w; ++x) {
            const double coast = 30 + 20 * std::sin(y * 0.05) + 12 * std::cos(y * 0.13);
            const double river = 200 + 40 * std::sin(y * 0.03);
            // A light map, as the parchment around it: the cities' names are written on it in dark inks.
            uint16_t colour = rgb(24, 27 + (x * 3 + y) % 5 / 2, 18);
            if (x < coast || x > w - coast / 2)
                colour = rgb(20, 24, 29);
            else if (std::abs(static_cast<double>(x) - river) < 3)
                colour = rgb(18, 23, 30);
            else if (std::sin(x * 0.09) * std::cos(y * 0.07) > 0.7)
                colour = rgb(27, 25, 19);
            px[static_cast<size_t>(y) * w + x] = colour;
        }
    return px;
}

/** The main menu's picture: sky, mountains and a title band, 640 x 480 with a transparent centre strip. */
Image titlePicture()
{
    constexpr uint32_t w = 640, h = 480;
    Image px(static_cast<size_t>(w) * h, 0);
    for (uint32_t y = 0; y < 280; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double ridge = 200 + 40 * std::sin(x * 0.02) + 18 * std::sin(x * 0.07);
            px[static_cast<size_t>(y) * w + x] =
                y > ridge ? rgb(6, 7, 9) : rgb(6 + y / 24, 10 + y / 20, 20 + y / 40);
        }
    return px;
}

} // namespace

void drawLoginScreenArt(const AddGumpArt& add)
{
    // Backgrounds: the tile under every screen, the main menu's picture, the band at the top, the logo.
    add(3604, 32, 32, panel(32, 32, rgb(24, 22, 16), kScreenBackground));
    add(5500, 640, 480, titlePicture());
    add(5536, 640, 36, panel(640, 36, rgb(12, 9, 2), rgb(4, 3, 2)));
    Image logo(static_cast<size_t>(70) * 70, 0);
    ellipse(logo, 70, 70, 35, 35, 34, 34, rgb(20, 16, 4));
    ellipse(logo, 70, 70, 35, 35, 24, 24, rgb(8, 6, 2));
    add(1418, 70, 70, logo);
    add(1419, 330, 30, panel(330, 30, rgb(12, 9, 2), rgb(18, 14, 6)));

    // Frames: the account login, the character screen and questions, lists, panels, preview boxes.
    addFrame(add, 5054, rgb(10, 8, 3), rgb(27, 25, 19));
    // The message box lays its text 44 pixels in from its corner and sizes itself from the corner piece.
    // Dark inside: the texts laid on it (red messages, the light title and character names) read on it.
    addDeepFrame(add, 2600, rgb(16, 12, 5), rgb(27, 25, 19), 44, 8);
    addTextBoxFrame(add, 3500, rgb(16, 12, 5), kScreenBackground);
    addLightFrame(add);
    // The creation screens' two frames (151 wide at x 82 and 475): a rim of 5, so that the colour
    // panels (130 wide at x 490) end a pixel before the right frame's bar, their rims and captions whole.
    addFrame(add, 3600, rgb(10, 8, 5), rgb(27, 25, 19), 5);

    // The standard buttons (normal, hover, pressed) down the left side and quit at the top. They lie
    // at x 14 on every login screen, so they end before the frames the creation screens draw at x 80.
    const uint16_t tones[3] = {rgb(10, 8, 4), rgb(16, 13, 6), rgb(6, 5, 2)};
    const std::pair<uint32_t, const char*> labels[] = {{5507, "CREDITS"}, {5510, "INTRO"}, {5516, "GM"},
                                                        {5519, "HOME"},    {5522, "ACCOUNT"}, {5525, "HELP"}};
    for (const auto& [first, label] : labels)
        for (uint32_t k = 0; k < 3; ++k) {
            add(first + k, kStandardButtonWidth, 20, labelledPlate(kStandardButtonWidth, 20, tones[k], label));
        }
    for (uint32_t k = 0; k < 3; ++k) {
        const uint16_t ink = rgb(31, 28, 22);
        Image px = plate(80, 24, labelGround(ink, k == 1 ? rgb(24, 6, 4) : rgb(16, 4, 3)));
        drawLabel(px, 80, 24, "QUIT", ink);
        add(5513 + k, 80, 24, px);
    }
    // The arrow (normal, hover, pressed), back (arrow left), new and delete character, choose shard.
    add(5540, 24, 24, arrowButton(24, rgb(8, 14, 24)));
    add(5541, 24, 24, arrowButton(24, rgb(12, 20, 31)));
    add(5542, 24, 24, arrowButton(24, rgb(4, 8, 16)));
    add(5537, 24, 24, arrowButton(24, rgb(8, 14, 24), true));
    add(5538, 24, 24, arrowButton(24, rgb(12, 20, 31), true));
    add(5539, 24, 24, arrowButton(24, rgb(4, 8, 16), true));
    addLabelledButton(add, {5533, 5534, 5535}, 90, 24, rgb(0, 6, 0), "NEW");
    addLabelledButton(add, {5530, 5531, 5532}, 90, 24, rgb(6, 0, 0), "DELETE");
    // The shard screen's choose button sits on the 64 x 64 decoration 1417 ten pixels in from its corner.
    for (uint32_t k = 0; k < 3; ++k) {
        const uint16_t ink = rgb(28, 26, 18);
        Image px = button(44, labelGround(ink, tones[k] | rgb(0, 4, 8)));
        drawLabel(px, 44, 44, "OK", ink);
        add(5608 + k, 44, 44, px);
    }
    // The scrolling list: up, down, thumb and the column's pieces; sort markers and buttons.
    add(250, 16, 20, plate(16, 20, rgb(10, 10, 12)));
    add(251, 16, 20, plate(16, 20, rgb(6, 6, 8)));
    add(252, 16, 20, plate(16, 20, rgb(10, 10, 12)));
    add(253, 16, 20, plate(16, 20, rgb(6, 6, 8)));
    add(254, 14, 14, plate(14, 14, rgb(18, 18, 20)));
    add(255, 16, 8, solid(16, 8, rgb(4, 4, 5)));
    add(256, 16, 8, solid(16, 8, rgb(5, 5, 6)));
    add(257, 16, 8, solid(16, 8, rgb(4, 4, 5)));
    for (uint32_t k = 0; k < 3; ++k) add(2360 + k, 10, 10, button(10, rgb(28, 24 - 8 * k, 4 + 8 * k)));
    // The sort buttons: normal, pressed, hover; by how full a shard is, by its time zone, by ping time.
    addLabelledButton(add, {2363, 2365, 2364}, 100, 20, 0, "FULL");
    addLabelledButton(add, {2366, 2368, 2367}, 100, 20, 0, "TIME ZONE");
    addLabelledButton(add, {2369, 2371, 2370}, 100, 20, 0, "PING");
    // Decorations and the profession buttons' frame and pictures.
    add(1417, 64, 64, panel(64, 64, rgb(12, 9, 4), rgb(3, 3, 3)));
    add(4506, 24, 24, arrowButton(24, rgb(14, 10, 4), true));
    add(4509, 24, 24, arrowButton(24, rgb(20, 14, 6), true));
    add(4510, 24, 24, arrowButton(24, rgb(8, 6, 2), true));
    for (uint32_t k = 0; k < 3; ++k) add(5504 + k, 46, 46, button(46, rgb(16, 16, 16 - 4 * k)));
    const uint16_t pictures[5] = {rgb(24, 6, 4), rgb(6, 20, 6), rgb(6, 8, 26), rgb(22, 20, 4), rgb(18, 6, 22)};
    for (uint32_t p = 0; p < 5; ++p) {
        add(5571 + 2 * p, 46, 46, button(46, pictures[p]));
        add(5572 + 2 * p, 46, 46, button(46, static_cast<uint16_t>((pictures[p] >> 1) & 0x3DEF)));
    }
    // Sliders: the track's ends and middle, the thumb.
    add(213, 8, 12, panel(8, 12, rgb(8, 8, 8), rgb(14, 14, 14)));
    add(214, 28, 12, panel(28, 12, rgb(8, 8, 8), rgb(14, 14, 14)));
    add(215, 8, 12, panel(8, 12, rgb(8, 8, 8), rgb(14, 14, 14)));
    add(216, 6, 12, plate(6, 12, rgb(28, 24, 8)));
    // The password question and the delete question; 1141 is the one-line field of the password
    // question, the text query and the party manifest's rows, which all write dark text in it: a
    // one-pixel dark rim round a light inside, so a field's text (2 pixels from its top, 12 rows
    // high) stands wholly on the light.
    add(1140, 330, 240, panel(330, 240, rgb(12, 9, 4), rgb(20, 17, 12)));
    Image field = solid(200, 20, kParchment);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 200; ++x)
            if (x == 0 || y == 0 || x == 199 || y == 19) field[static_cast<size_t>(y) * 200 + x] = rgb(12, 9, 4);
    add(1141, 200, 20, field);
    addLabelledButton(add, {1144, 1145, 1146}, 60, 22, rgb(6, 0, 0), "CANCEL");
    addLabelledButton(add, {1147, 1148, 1149}, 60, 22, rgb(0, 6, 0), "OK");
    // The message box's button (OK; CANCEL while it waits) and the delete question's yes and no.
    addLabelledButton(add, {1150, 1151, 1152}, 48, 22, rgb(6, 0, 0), "CANCEL");
    addLabelledButton(add, {1153, 1154, 1155}, 48, 22, rgb(0, 6, 0), "OK");
    // Character creation: the stage behind the preview figure (at 238, 98, down to the sex button at
    // y 408); the name field's caption tab at (280, 53), above the field's text (y 65 to 81); the
    // field's tray from (240, 73): two posts and the line under the text at y 84, the rest open.
    add(1800, 160, 310, panel(160, 310, rgb(10, 8, 4), rgb(4, 4, 3)));
    add(1801, 80, 12, labelledPlate(80, 12, rgb(8, 6, 3), "NAME"));
    Image post(static_cast<size_t>(6) * 26, 0);
    rect(post, 6, 0, 0, 6, 14, rgb(12, 9, 4));
    add(1802, 6, 26, post);
    add(1804, 6, 26, post);
    Image line(static_cast<size_t>(216) * 26, 0);
    rect(line, 216, 0, 11, 216, 14, rgb(12, 9, 4));
    add(1803, 216, 26, line);
    addLabelledButton(add, {1808, 1809, 1810}, 60, 24, rgb(0, 0, 10), "MALE");
    addLabelledButton(add, {1805, 1806, 1807}, 60, 24, rgb(10, 0, 6), "FEMALE");
    add(1889, kFigureW, kFigureH, body(false));
    add(1888, kFigureW, kFigureH, body(true));
    add(1890, kFigureW, kFigureH, eyes());
    add(1891, kFigureW, kFigureH, eyes());
    add(1849, kFigureW, kFigureH, shirt(false));
    add(1812, kFigureW, kFigureH, shirt(true));
    add(1848, kFigureW, kFigureH, legs(false));
    add(1892, kFigureW, kFigureH, legs(true));
    const uint32_t maleHair[9] = {1875, 1876, 1879, 1877, 1871, 1874, 1873, 1880, 1870};
    const uint32_t femaleHair[10] = {1847, 1842, 1845, 1843, 1844, 1840, 1839, 1846, 1836, 1841};
    for (int i = 0; i < 9; ++i) add(maleHair[i], kFigureW, kFigureH, hair(i));
    for (int i = 0; i < 10; ++i) add(femaleHair[i], kFigureW, kFigureH, hair(i + 1));
    for (int i = 0; i < 7; ++i) add(1881 + static_cast<uint32_t>(i), kFigureW, kFigureH, beard(i));
    // The start city map and its markers.
    add(5528, 390, 380, cityMap());
    add(1209, 10, 10, button(10, rgb(20, 4, 4)));
    add(1210, 10, 10, button(10, rgb(31, 28, 8)));
}

const char* sampleProfessionFile()
{
    return "# Professions offered to a new character.\r\n"
           "Begin\r\n"
           "\tName\tFighter\r\n"
           "\tTrueName\t\"Fighter\"\r\n"
           "\tDesc\t1\r\n"
           "\tTopLevel\ttrue\r\n"
           "\tGump\t5571\r\n"
           "\tType\tCategory\r\n"
           "\tChildren\tWarrior, Archer\r\n"
           "End\r\n"
           "Begin\r\n"
           "\tName\tWarrior\r\n"
           "\tTrueName\t\"Warrior\"\r\n"
           "\tDesc\t2\r\n"
           "\tGump\t5573\r\n"
           "\tSkill\tSwordsmanship 50\r\n"
           "\tSkill\tTactics 30\r\n"
           "\tSkill\tHealing 20\r\n"
           "\tStat\tStr 35\r\n"
           "\tStat\tDex 20\r\n"
           "\tStat\tInt 10\r\n"
           "End\r\n"
           "Begin\r\n"
           "\tName\tArcher\r\n"
           "\tTrueName\t\"Archer\"\r\n"
           "\tDesc\t3\r\n"
           "\tGump\t5575\r\n"
           "\tSkill\tArchery 50\r\n"
           "\tSkill\tBowcraft 30\r\n"
           "\tSkill\tTracking 20\r\n"
           "\tStat\tStr 20\r\n"
           "\tStat\tDex 35\r\n"
           "\tStat\tInt 10\r\n"
           "End\r\n"
           "Begin\r\n"
           "\tName\tMage\r\n"
           "\tTrueName\t\"Mage\"\r\n"
           "\tDesc\t4\r\n"
           "\tTopLevel\ttrue\r\n"
           "\tGump\t5577\r\n"
           "\tSkill\tMagery 50\r\n"
           "\tSkill\tMeditation 30\r\n"
           "\tSkill\tInscription 20\r\n"
           "\tStat\tStr 10\r\n"
           "\tStat\tDex 15\r\n"
           "\tStat\tInt 40\r\n"
           "End\r\n"
           "Begin\r\n"
           "\tName\tSmith\r\n"
           "\tTrueName\t\"Smith\"\r\n"
           "\tDesc\t5\r\n"
           "\tTopLevel\ttrue\r\n"
           "\tGump\t5579\r\n"
           "\tSkill\tBlacksmith 50\r\n"
           "\tSkill\tMining 30\r\n"
           "\tSkill\tArmsLore 20\r\n"
           "\tStat\tStr 40\r\n"
           "\tStat\tDex 15\r\n"
           "\tStat\tInt 10\r\n"
           "End\r\n";
}

} // namespace sampleinstall
