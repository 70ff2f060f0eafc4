/** @file The credits text (credits.dat): settings lines, text lines with their colour and font, and the playlist of songs. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** One text line of the credits, with the colour (5-5-5) and the Unicode font in force when it was read. */
struct CreditsLine {
    std::u16string text;
    uint16_t colour = 0;
    int font = 0;
    /** Its size as drawn with its font (MeasureCreditsLines). */
    int width = 0;
    int height = 0;
};

/** The songs of the credits, played one after the other and from the first again after the last. */
class CreditsPlaylist {
public:
    static constexpr size_t kMostSongs = 32;

    void clear();
    /** Adds a song; past kMostSongs songs more are not kept. */
    void add(int song);
    /** The song at the present place, or -1 when the list is empty. */
    int current() const;
    /** Moves on (back to the first song after the last) and returns the song there, or -1. */
    int next();
    size_t size() const { return songs_.size(); }

private:
    std::vector<int> songs_;
    size_t position_ = 0;
};

struct CreditsScript {
    std::vector<CreditsLine> lines;
    CreditsPlaylist playlist;
};

/** The most bytes of credits.dat read: a larger file is refused, not held line by line. */
inline constexpr size_t kCreditsMostBytes = size_t{1} << 20;

/**
 * Reads credits.dat. Lines end at CR, LF, CR LF or LF CR. A line whose first token is "!" holds
 * settings (tokens are separated by blanks, tabs, form feeds and "="): "color" and "defaultcolor"
 * take a colour (#rrggbb, -n or a decimal 0xRRGGBB), "font" and "defaultfont" a Unicode font
 * (held to the fonts there are), "song" a song number; a keyword without a value ends the line.
 * Every other line, an empty one too, is a text line. The default font and colour are those of
 * a new line record: font 0, colour white (0x7FFF).
 */
CreditsScript ParseCredits(const uint8_t* data, size_t size);

/** Gives each line the width and height of its text in its font (an empty line is one line high). */
void MeasureCreditsLines(std::vector<CreditsLine>& lines);
