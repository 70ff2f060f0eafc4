/** @file The game windows' art and files, drawn and written by code. */
#include "tools/sample_install/write_game_windows.h"

#include "tools/sample_install/art_shapes.h"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <string_view>
#include <vector>

namespace sampleinstall {

namespace {

using Image = std::vector<uint16_t>;

Image labelled(uint32_t w, uint32_t h, uint16_t border, uint16_t fill, std::string_view text)
{
    const uint16_t ink = rgb(30, 30, 26);
    Image px = panel(w, h, border, labelGround(ink, fill));
    drawLabel(px, w, h, text, ink);
    return px;
}

/** Three states of a labelled button: normal, pressed, mouse over. */
void addButton(const AddGumpArt& add, uint32_t first, uint32_t w, uint32_t h, uint16_t tint, std::string_view text)
{
    add(first, w, h, labelled(w, h, rgb(2, 2, 2), tint, text));
    add(first + 1, w, h, labelled(w, h, rgb(2, 2, 2), rgb(2, 2, 2), text));
    add(first + 2, w, h, labelled(w, h, rgb(30, 30, 30), tint, text));
}

/** The nine pieces of a plain frame: corners and edges of the border colour, the centre filled. */
void addFrame(const AddGumpArt& add, uint32_t base, uint16_t border, uint16_t fill)
{
    for (uint32_t piece = 0; piece < 9; ++piece)
        add(base + piece, 8, 8, piece == 4 ? panel(8, 8, fill, fill) : panel(8, 8, border, border));
}

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

void drawGameWindowArt(const AddGumpArt& add)
{
    // The object picker: its question above the strip (40, 47)-(257, 91), the name below at
    // (39, 103); the scroll spots at its left and right edges.
    Image picker = panel(300, 130, rgb(8, 5, 2), rgb(27, 25, 19));
    for (uint32_t y = 61; y <= 79; ++y)
        for (uint32_t x : {22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 31u, 32u, 33u, 34u, 35u})
            if ((x - 22) * 2 <= (y > 70 ? 79 - y : y - 61) * 3) {
                picker[static_cast<size_t>(y) * 300 + (57 - x)] = rgb(10, 7, 3); // left arrow
                picker[static_cast<size_t>(y) * 300 + (x + 239)] = rgb(10, 7, 3); // right arrow
            }
    add(2320, 300, 130, picker);
    // The string picker's frame (light inside, for the dark text ink), its check boxes, cancel and OK.
    addFrame(add, 5100, rgb(8, 5, 2), rgb(27, 25, 19));
    add(5002, 16, 16, panel(16, 16, rgb(6, 6, 6), rgb(26, 26, 24)));
    add(5003, 16, 16, tick(16, rgb(6, 6, 6), rgb(26, 26, 24), rgb(2, 11, 2)));
    add(5200, 80, 24, labelled(80, 24, rgb(2, 2, 2), rgb(16, 4, 4), "CANCEL"));
    add(5201, 80, 24, labelled(80, 24, rgb(2, 2, 2), rgb(8, 2, 2), "CANCEL"));
    add(5042, 60, 24, labelled(60, 24, rgb(2, 2, 2), rgb(4, 16, 4), "OK"));
    add(5043, 60, 24, labelled(60, 24, rgb(2, 2, 2), rgb(2, 8, 2), "OK"));

    // The fighting style window: the two mode toggles at (85, 64) and (151, 64), the sliders'
    // tracks from x 92 to 289 at y 107 and 150 (the thumbs are the amount slider's 2117/2118),
    // the minimize spot at (254, 20), four buttons along the bottom; its minimized picture 2131.
    // Dark enough that the light names and range ends written on it read.
    const uint16_t fightingInk = rgb(30, 27, 18);
    Image fighting = panel(300, 210, rgb(8, 5, 2), labelGround(fightingInk, rgb(18, 13, 7)));
    for (uint32_t row : {113u, 156u})
        for (uint32_t x = 92; x < 290; ++x)
            fighting[static_cast<size_t>(row) * 300 + x] = rgb(6, 4, 2);
    for (uint32_t y = 20; y <= 44; ++y)
        for (uint32_t x = 254; x <= 277; ++x)
            if (y == 20 || y == 44 || x == 254 || x == 277 || y == 38)
                fighting[static_cast<size_t>(y) * 300 + x] = rgb(28, 26, 18);
    // Each slider's name above its track, and the ends of its range under the track's ends.
    for (const auto& [top, name] : {std::pair<uint32_t, std::string_view>{96, "FIRST PERCENT"}, {139, "SECOND PERCENT"}}) {
        drawLabelAt(fighting, 300, 210, 92, top, name, fightingInk);
        drawLabelAt(fighting, 300, 210, 92, top + 27, "LOW", fightingInk);
        drawLabelAt(fighting, 300, 210, 289 - 23, top + 27, "HIGH", fightingInk);
    }
    add(2110, 300, 210, fighting);
    addButton(add, 2111, 60, 20, rgb(16, 4, 4), "CUSTOM");
    addButton(add, 2114, 60, 20, rgb(4, 4, 16), "NORMAL");
    addButton(add, 2119, 56, 22, rgb(10, 6, 2), "CLOSE");
    addButton(add, 2122, 56, 22, rgb(4, 12, 4), "APPLY");
    addButton(add, 2125, 56, 22, rgb(4, 4, 14), "RESET");
    addButton(add, 2128, 56, 22, rgb(6, 14, 6), "OK");
    add(2131, 40, 20, labelled(40, 20, rgb(8, 5, 2), rgb(16, 4, 4), "FS"));

    // The radar in its two sizes: a frame around a diamond of the window colour (1 in each
    // channel), where the map is laid (cell (k, r) at (w / 2 - 1 - r + k, r + k) and below).
    for (const auto& [id, size] : {std::pair<uint32_t, uint32_t>{5010, 200}, {5011, 300}}) {
        Image radar(static_cast<size_t>(size) * size, 0);
        const int half = static_cast<int>(size) / 2;
        for (int py = 0; py < static_cast<int>(size); ++py)
            for (int px = 0; px < static_cast<int>(size); ++px) {
                const int d = std::abs(px - (half - 1)) + std::abs(py - half);
                if (d <= half - 2)
                    radar[static_cast<size_t>(py) * size + px] = rgb(1, 1, 1);
                else if (d <= half + 2)
                    radar[static_cast<size_t>(py) * size + px] = rgb(20, 16, 8);
            }
        add(id, size, size, radar);
    }

    // The course map: its edit toggle (off, on), clear, the pin, the corner rose, the frame.
    add(5016, 40, 16, labelled(40, 16, rgb(2, 2, 2), rgb(10, 8, 4), "EDIT"));
    add(5017, 40, 16, labelled(40, 16, rgb(2, 2, 2), rgb(4, 16, 4), "EDIT"));
    add(5018, 50, 18, labelled(50, 18, rgb(2, 2, 2), rgb(16, 6, 4), "CLEAR"));
    Image pin(8u * 8u, 0);
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px)
            if (std::abs(px - 4) + std::abs(py - 4) <= 3)
                pin[static_cast<size_t>(py) * 8 + px] = rgb(28, 4, 4);
    add(5020, 8, 8, pin);
    Image rose(16u * 16u, 0);
    for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px)
            if (std::abs(px - 8) * std::abs(py - 8) <= 2 && std::abs(px - 8) + std::abs(py - 8) <= 7)
                rose[static_cast<size_t>(py) * 16 + px] = rgb(20, 14, 6);
    add(5021, 16, 16, rose);
    // A chart of night-blue sea: the pins' numbers (font 3 in its own light ink) and the white
    // course lines read on it.
    addFrame(add, 5170, rgb(14, 10, 5), rgb(3, 5, 9));

    // The credits roll's background: night blue, lighter toward the bottom.
    Image night(640u * 480u);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            night[static_cast<size_t>(y) * 640 + x] = rgb(1, 1, 3 + y * 6 / 480);
    add(1280, 640, 480, night);
}

bool writeGameWindowFiles(const Layout& layout, std::string& error)
{
    // The saved desktop of the ready-made character: its serial, then the paperdoll (kind 0), the
    // status sheet (kind 1) and the fighting style window (kind 7), each x, y and minimized, and
    // where the chat window opens (kind 10). A restored desktop makes the window as large as the
    // screen's work area with the 640 x 480 game area at its top left: the three stand in a column
    // right of the game area, clear of it (where the tip opens) and of each other, and the chat
    // window under it, all within a 1024 x 738 work area.
    std::vector<uint8_t> desktop;
    putLe(desktop, 0x00000101, 4);
    for (const SavedWindow& window : kSampleDesktop) {
        desktop.push_back(window.kind);
        putLe(desktop, static_cast<uint32_t>(window.x), 4);
        putLe(desktop, static_cast<uint32_t>(window.y), 4);
        desktop.push_back(0);
    }
    // The chat window (kind 10): x, y, width and height, the two list sizes (0: the window's
    // own), minimized and open (neither: it only remembers where the window opens).
    desktop.push_back(10);
    for (int value : kSampleChatRect)
        putLe(desktop, static_cast<uint32_t>(value), 4);
    for (int i = 0; i < 4; ++i)
        putLe(desktop, 0, 4);
    const std::filesystem::path folder = layout.install / "Desktop" / "guest" / "Brindle" / "Tessa";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string();
        return false;
    }
    if (!writeWholeFile(folder / "desktop.kzs", desktop, error))
        return false;
    // The credits: gold titles over white names, the first two peaceful songs in turn.
    constexpr std::string_view credits =
        "! defaultcolor #FFD700 defaultfont 1 song 0 song 1\r\n"
        "kz\r\n"
        "\r\n"
        "! color #FFFFFF font 0\r\n"
        "a client for the tile-based world\r\n"
        "\r\n"
        "\r\n"
        "! color #FFD700 font 1\r\n"
        "Programming\r\n"
        "! color #FFFFFF font 0\r\n"
        "The founding engineers\r\n"
        "\r\n"
        "! color #FFD700 font 1\r\n"
        "Art, sound and music\r\n"
        "! color #FFFFFF font 0\r\n"
        "Drawn and played by code\r\n"
        "Fonts from GNU Unifont\r\n"
        "\r\n"
        "! color #FFD700 font 1\r\n"
        "Thanks for playing\r\n";
    if (!writeWholeFile(layout.install / "credits.dat", credits, error))
        return false;
    // The radar's colours: the sample's land and the statics and items it draws; the rest grey.
    std::vector<uint16_t> colours(65536, rgb(12, 12, 12));
    const std::pair<uint32_t, uint16_t> known[] = {
        {3, rgb(4, 16, 3)},         {113, rgb(15, 10, 5)},          {168, rgb(3, 6, 20)},
        {220, rgb(14, 14, 13)},     {0x4000 + 0x0CCA, rgb(2, 10, 2)}, {0x4000 + 0x0CCB, rgb(2, 10, 2)},
        {0x4000 + 0x0CCC, rgb(2, 10, 2)}, {0x4000 + 0x0CCD, rgb(2, 10, 2)}, {0x4000 + 0x1363, rgb(18, 18, 17)},
        {0x4000 + 0x0B22, rgb(28, 26, 10)}, {0x4000 + 0x0066, rgb(20, 18, 14)}, {0x4000 + 0x0519, rgb(16, 14, 10)},
        {0x4000 + 0x06A5, rgb(12, 7, 3)},
    };
    for (const auto& [index, colour] : known)
        colours[index] = colour;
    std::vector<uint8_t> table;
    for (uint16_t c : colours)
        putLe(table, c, 2);
    if (!writeWholeFile(layout.install / "radarcol.mul", table, error))
        return false;
    // The course maps' world overview: 1280 x 1024 pixels of four cells each, land where the
    // sample's map is (x 0..63, y 0..127) but the pond; runs of at most 127 pixels along rows.
    std::vector<uint8_t> rle;
    putLe(rle, 1280, 4);
    putLe(rle, 1024, 4);
    for (int py = 0; py < 1024; ++py) {
        int px = 0;
        while (px < 1280) {
            const auto land = [py](int x) {
                const int dx = x * 4 + 2 - 40, dy = py * 4 + 2 - 30;
                return x < 16 && py < 32 && dx * dx + dy * dy >= 25;
            };
            const bool kind = land(px);
            int run = 0;
            while (px < 1280 && run < 127 && land(px) == kind) {
                ++px;
                ++run;
            }
            rle.push_back(static_cast<uint8_t>((kind ? 0x80 : 0) | run));
        }
    }
    return writeWholeFile(layout.install / "mdavavep.rle", rle, error);
}

} // namespace sampleinstall
