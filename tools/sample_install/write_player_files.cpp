/** @file Writes the sample install's small client files. */
#include "tools/sample_install/write_player_files.h"

#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace sampleinstall {

namespace {

// The name of each of the 89 keyboard scan codes, one per line, as the macro editor shows them.
constexpr const char* kKeyNames[] = {
    "",      "Esc",   "1",      "2",         "3",         "4",     "5",     "6",     "7",     "8",     "9",
    "0",     "-",     "=",      "Backspace", "Tab",       "Q",     "W",     "E",     "R",     "T",     "Y",
    "U",     "I",     "O",      "P",         "[",         "]",     "Enter", "Ctrl",  "A",     "S",     "D",
    "F",     "G",     "H",      "J",         "K",         "L",     ";",     "'",     "`",     "Shift", "\\",
    "Z",     "X",     "C",      "V",         "B",         "N",     "M",     ",",     ".",     "/",     "Right Shift",
    "Num *", "Alt",   "Space",  "Caps Lock", "F1",        "F2",    "F3",    "F4",    "F5",    "F6",    "F7",
    "F8",    "F9",    "F10",    "Pause",     "Scroll Lock", "Num 7", "Num 8", "Num 9", "Num -", "Num 4", "Num 5",
    "Num 6", "Num +", "Num 1",  "Num 2",     "Num 3",     "Num 0", "Num Del", "Sys Req", "",    "\\",    "F11",
    "F12",
};
static_assert(std::size(kKeyNames) == 89);

void putU16Le(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xff));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU16Be(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xff));
}

/** 256 entries of red, green and blue: three bits of red, three of green, two of blue, each spread to 0-255. */
std::vector<uint8_t> drawPalette()
{
    std::vector<uint8_t> out;
    for (int i = 0; i < 256; ++i) {
        out.push_back(static_cast<uint8_t>(((i >> 5) & 7) * 255 / 7));
        out.push_back(static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7));
        out.push_back(static_cast<uint8_t>((i & 3) * 255 / 3));
    }
    return out;
}

/** Five speech hues, then five emote hues: the defaults the client takes without the file. */
std::vector<uint8_t> drawCharData()
{
    std::vector<uint8_t> out;
    for (int slot = 0; slot < 5; ++slot)
        putU16Le(out, 690);
    for (int slot = 0; slot < 5; ++slot)
        putU16Le(out, 549);
    return out;
}

/** A few keyword entries {id, length, text}, big-endian. */
std::vector<uint8_t> drawSpeechKeywords()
{
    std::vector<uint8_t> out;
    const std::pair<uint16_t, std::string_view> entries[] = {{0, "bank"}, {1, "balance"}, {2, "guards"}};
    for (const auto& [id, text] : entries) {
        putU16Be(out, id);
        putU16Be(out, static_cast<uint16_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

std::string keyNamesText()
{
    std::string text;
    for (const char* name : kKeyNames)
        text += std::string(name) + "\n";
    return text;
}

} // namespace

bool writePlayerFiles(const Layout& layout, std::string& error)
{
    const std::filesystem::path& dir = layout.install;
    return writeWholeFile(dir / "palette.mul", drawPalette(), error) &&
           writeWholeFile(dir / "chardata.mul", drawCharData(), error) &&
           writeWholeFile(dir / "speech.mul", drawSpeechKeywords(), error) &&
           writeWholeFile(dir / "ignore.lst", std::string_view(), error) &&
           writeWholeFile(dir / "kzbscene.lst", std::string_view(), error) &&
           writeWholeFile(dir / "keynames.txt", keyNamesText(), error) &&
           writeWholeFile(dir / "macros.txt", std::string_view(), error);
}

} // namespace sampleinstall
