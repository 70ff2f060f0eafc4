/** @file The credits text reader. */
#include "client/data/credits_file.h"

#include "client/core/config_color.h"
#include "client/data/unicode_font.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// All three five-bit channels of the 5-5-5 colour are set.
constexpr uint16_t kWhite = 0x7FFF;

bool isSeparator(char c)
{
    // '=' counts as a separator, so "color=#ff0000" splits into the key and its value.
    return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n' || c == '=';
}

std::vector<std::string> tokens(std::string_view line)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isSeparator(line[at]))
            ++at;
        const size_t start = at;
        while (at < line.size() && !isSeparator(line[at]))
            ++at;
        if (at > start)
            out.emplace_back(line.substr(start, at - start));
    }
    return out;
}

int fontOf(const std::string& value)
{
    // atoi yields 0 for a value that is not a number. Out-of-range numbers are held to the fonts
    // there are, so "99" selects the last font and "-3" selects font 0.
    return std::clamp(std::atoi(value.c_str()), 0, static_cast<int>(kUnicodeFontCount) - 1);
}

uint16_t colourOf(const std::string& value)
{
    // Only the low 15 bits of the parsed value are kept as the 5-5-5 colour.
    return static_cast<uint16_t>(ParseColorValue(value.c_str()) & 0x7FFF);
}

// Each byte becomes one UTF-16 unit of the same value, so bytes 0x80 to 0xFF map to U+0080 to
// U+00FF. Multi-byte UTF-8 sequences are not combined.
std::u16string widen(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

void CreditsPlaylist::clear()
{
    songs_.clear();
    position_ = 0;
}

void CreditsPlaylist::add(int song)
{
    // Songs past kMostSongs are dropped without notice.
    if (songs_.size() < kMostSongs)
        songs_.push_back(song);
}

int CreditsPlaylist::current() const
{
    return songs_.empty() ? -1 : songs_[position_];
}

int CreditsPlaylist::next()
{
    if (songs_.empty())
        return -1;
    // The position wraps: with 3 songs at position 2, next() returns the song at 0. The first call
    // of next() moves past the song that current() reports.
    position_ = (position_ + 1) % songs_.size();
    return songs_[position_];
}

CreditsScript ParseCredits(const uint8_t* data, size_t size)
{
    CreditsScript script;
    // A new line record takes the colour and font in force: the defaults only differ from them
    // until a setting changes them, and "defaultcolor" and "defaultfont" change both.
    uint16_t colour = kWhite;
    int font = 0;
    // Null data is read as empty text, which gives an empty script.
    const std::string_view text(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view line = text.substr(at, end - at);
        // One line end: CR, LF, CR LF or LF CR.
        at = end;
        if (at < text.size()) {
            const char first = text[at++];
            // The second character is taken only when it is the other line-end character. "\r\n"
            // is one end, while "\n\n" is two ends with an empty text line between them.
            if (at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != first)
                ++at;
        }
        const std::vector<std::string> words = tokens(line);
        // The "!" must be a token of its own: "!color 5" has "!color" as its first token and is a
        // text line.
        if (!words.empty() && words[0] == "!") {
            // Tokens after "!" are read as key/value pairs. "! color 255 font 2" takes color=255
            // at i=1 and font=2 at i=3, and unknown keys skip their value.
            for (size_t i = 1; i < words.size(); i += 2) {
                if (i + 1 >= words.size())
                    break; // a keyword without a value ends the line
                const std::string& key = words[i];
                const std::string& value = words[i + 1];
                if (key == "color" || key == "defaultcolor") {
                    colour = colourOf(value);
                } else if (key == "font" || key == "defaultfont") {
                    font = fontOf(value);
                } else if (key == "song") {
                    // A song value that is not a number is added as song 0.
                    script.playlist.add(std::atoi(value.c_str()));
                }
            }
            // Settings lines produce no text line.
            continue;
        }
        // Width and height stay 0 until MeasureCreditsLines fills them in.
        script.lines.push_back({widen(line), colour, font, 0, 0});
    }
    return script;
}

void MeasureCreditsLines(std::vector<CreditsLine>& lines)
{
    // The current font is saved so that measuring with each line's font leaves it unchanged
    // afterwards.
    const int32_t previous = UnicodeGetFont();
    for (CreditsLine& line : lines) {
        UnicodeSetFont(line.font);
        int32_t w = 0, h = 0, third = 0;
        // An empty line is measured as a single space, so it still gets its font's line height.
        const std::u16string text = line.text.empty() ? u" " : line.text;
        UnicodeCalcInfo(text.c_str(), &w, &h, &third);
        line.width = w;
        // The height is at least 1 even when the font reports 0.
        line.height = std::max<int32_t>(h, 1);
    }
    UnicodeSetFont(previous);
}
