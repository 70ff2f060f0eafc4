/** @file Converts a 16-row hex bitmap font into the client's 8-bit fonts and 1-bit Unicode fonts. */
#include "tools/sample_install/write_fonts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

namespace sampleinstall {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kRows = 16;
// The hex font's baseline is row 13: rows 14 and 15 hold the descenders.
constexpr int kBelowBaseline = 2;
constexpr int kAsciiFonts = 10;
constexpr int kFontSlots = 25;
constexpr uint16_t kInk = 0x7BDE;  // light grey, so fonts that hue only grey pixels take any hue
// Font 6 is the labels' font, always drawn in its own colours over light parchment: dark ink.
constexpr int kLabelFont = 6;
constexpr int kNarrowFont = 1;
constexpr uint16_t kLabelInk = 0x0C63;  // 3, 3, 3
// Font 9 writes the windows' texts on parchment (the journal's, the shop's, the board's): a dark
// grey, so a line of hue 0 reads there and a hued line takes its hue's darker colours, with a row
// of leading, as the journal stacks its lines at the font's height.
constexpr int kParchmentFont = 9;
constexpr uint16_t kParchmentInk = 0x2108;  // 8, 8, 8
// Font 4 writes a book's title, author and pages on its light paper: the same dark grey, without
// the leading (a book lays its lines out at the font's height).
constexpr int kBookFont = 4;

/** One glyph: 8 or 16 columns; bit (width - 1 - column) of a row is the column's ink. */
struct HexGlyph {
    int width = 8;
    std::array<uint16_t, kRows> rows{};

    bool ink(int row, int column) const { return (rows[static_cast<size_t>(row)] >> (width - 1 - column) & 1) != 0; }
    /** Columns up to and including the rightmost ink; 0 for a blank glyph. */
    int inkWidth() const
    {
        int w = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < width; ++c)
                if (ink(r, c)) w = std::max(w, c + 1);
        return w;
    }
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool readHexFont(const std::filesystem::path& path, std::map<uint32_t, HexGlyph>& glyphs, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the bitmap font " + path.string() + " (package unifont)";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || colon > 6) continue;
        const std::string digits = line.substr(colon + 1);
        if (digits.size() != 32 && digits.size() != 64) continue;
        uint32_t code = 0;
        bool good = true;
        for (size_t i = 0; i < colon && good; ++i) {
            const int d = hexDigit(line[i]);
            good = d >= 0;
            code = code * 16 + static_cast<uint32_t>(d);
        }
        if (!good || code > 0xFFFF) continue;
        HexGlyph g;
        g.width = digits.size() == 32 ? 8 : 16;
        const size_t perRow = static_cast<size_t>(g.width / 4);
        for (int r = 0; r < kRows && good; ++r) {
            uint16_t v = 0;
            for (size_t k = 0; k < perRow && good; ++k) {
                const int d = hexDigit(digits[static_cast<size_t>(r) * perRow + k]);
                good = d >= 0;
                v = static_cast<uint16_t>(v << 4 | (d & 15));
            }
            g.rows[static_cast<size_t>(r)] = v;
        }
        if (good) glyphs[code] = g;
    }
    if (glyphs.empty()) {
        error = "no glyphs in " + path.string();
        return false;
    }
    return true;
}

void put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// One 8-bit font of the characters 32..255 in the given ink: each glyph is as wide as its ink
// plus one column of spacing and reaches from its top ink row down to the descenders' last row
// (its vertical byte: the two rows below the baseline), so that wrapped lines keep apart. The
// hex font's row 3 (the top of the tallest small letters, above the capitals) is left out, so
// that a line with ascenders and descenders is 12 rows high and fits the 16-pixel text fields
// with their 2-pixel margins. A glyph with ink on that row (the hook of "f", the serif of "l")
// gives up instead the first row of its ascender that repeats the row above, so its outline stays.
// With `leading` each glyph carries one blank row below its descenders: lines stacked at the
// font's height (a journal's, a message body's) keep a row apart.
Bytes encodeAsciiFont(const std::map<uint32_t, HexGlyph>& glyphs, uint16_t ink, bool narrow, bool leading = false)
{
    constexpr int kDroppedRow = 3;
    constexpr int kBaselineRow = kRows - 1 - kBelowBaseline - 1;  // row 12 once a row is gone
    Bytes font;
    for (uint32_t c = 32; c < 256; ++c) {
        const auto it = glyphs.find(c);
        const HexGlyph blank;
        const HexGlyph& g = it != glyphs.end() ? it->second : blank;
        int dropped = kDroppedRow;
        for (int r = kDroppedRow; r <= kBaselineRow + 1; ++r)
            if (g.rows[static_cast<size_t>(r)] == g.rows[static_cast<size_t>(r - 1)]) {
                dropped = r;
                break;
            }
        std::vector<int> rows;  // the hex rows kept, top to bottom
        for (int r = 0; r < kRows; ++r)
            if (r != dropped) rows.push_back(r);
        int top = kBaselineRow;
        const int inkBottom = kBaselineRow + kBelowBaseline, bottom = inkBottom + (leading ? 1 : 0);
        for (int k = 0; k < static_cast<int>(rows.size()); ++k)
            for (int x = 0; x < g.width; ++x)
                if (g.ink(rows[static_cast<size_t>(k)], x)) top = std::min(top, k);
        const int inkWidth = g.inkWidth();
        // A narrow face starts each glyph at its leftmost ink: the hex font's blank left column goes.
        int left = g.width;
        for (int r = 0; r < kRows && narrow; ++r)
            for (int x = 0; x < g.width; ++x)
                if (g.ink(r, x)) left = std::min(left, x);
        if (inkWidth == 0 || !narrow) left = 0;
        const int width = inkWidth > 0 ? inkWidth - left + 1 : 4;  // blank glyphs (the space) stay 4 wide
        font.push_back(static_cast<uint8_t>(width));
        font.push_back(static_cast<uint8_t>(bottom - top + 1));
        font.push_back(static_cast<uint8_t>(bottom - kBaselineRow));
        for (int k = top; k <= bottom; ++k)
            for (int x = 0; x < width; ++x)
                put16(font, k <= inkBottom && x + left < g.width && g.ink(rows[static_cast<size_t>(k)], x + left) ? ink : 0);
    }
    return font;
}

// fonts.mul: slots 0..9 hold the same glyphs, the labels' font in its dark ink, fonts 9 and 4 in dark grey and font 1 a
// narrow face (the creation screen writes a skill's name in it in the 100 pixels before its value).
Bytes encodeAsciiFonts(const std::map<uint32_t, HexGlyph>& glyphs)
{
    const Bytes font = encodeAsciiFont(glyphs, kInk, false), labels = encodeAsciiFont(glyphs, kLabelInk, false),
                narrowFont = encodeAsciiFont(glyphs, kInk, true), parchment = encodeAsciiFont(glyphs, kParchmentInk, false, true),
                book = encodeAsciiFont(glyphs, kParchmentInk, false);
    Bytes out;
    for (int slot = 0; slot < kFontSlots; ++slot) {
        out.push_back(slot < kAsciiFonts ? 1 : 0);
        const Bytes& chosen = slot == kLabelFont       ? labels
                              : slot == kNarrowFont    ? narrowFont
                              : slot == kParchmentFont ? parchment
                              : slot == kBookFont      ? book
                                                       : font;
        if (slot < kAsciiFonts) out.insert(out.end(), chosen.begin(), chosen.end());
    }
    return out;
}

// A Unicode font: the offset table, then each inked glyph trimmed to its ink, one row below the
// line top so that the 16 rows sit inside the 18-pixel line.
Bytes encodeUnicodeFont(const std::map<uint32_t, HexGlyph>& glyphs)
{
    Bytes out(65536 * 4, 0);
    for (const auto& [code, g] : glyphs) {
        const int width = g.inkWidth();
        if (width == 0) continue;
        const auto offset = static_cast<uint32_t>(out.size());
        for (int b = 0; b < 4; ++b) out[code * 4 + static_cast<uint32_t>(b)] = static_cast<uint8_t>(offset >> (8 * b));
        out.push_back(0);  // x offset
        out.push_back(1);  // y offset
        out.push_back(static_cast<uint8_t>(width));
        out.push_back(static_cast<uint8_t>(kRows));
        const int rowBytes = (width + 7) / 8;
        for (int r = 0; r < kRows; ++r)
            for (int k = 0; k < rowBytes; ++k) {
                uint8_t byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int column = k * 8 + bit;
                    if (column < width && g.ink(r, column)) byte = static_cast<uint8_t>(byte | (0x80 >> bit));
                }
                out.push_back(byte);
            }
    }
    return out;
}

} // namespace

bool writeFonts(const Layout& layout, std::string& error, const std::filesystem::path& hexFile)
{
    std::map<uint32_t, HexGlyph> glyphs;
    if (!readHexFont(hexFile, glyphs, error)) return false;
    if (!writeWholeFile(layout.install / "fonts.mul", encodeAsciiFonts(glyphs), error)) return false;
    const Bytes unicode = encodeUnicodeFont(glyphs);
    for (const char* name : {"unifont.mul", "unifont1.mul", "unifont2.mul"})
        if (!writeWholeFile(layout.install / name, unicode, error)) return false;
    return true;
}

} // namespace sampleinstall
