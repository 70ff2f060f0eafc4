/** @file The credits text: settings lines and text lines, the colour and font forms, the playlist. */
#include "client/data/credits_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hands ParseCredits the string's bytes with its length, so the parser sees exactly the text and
// needs no terminating zero.
CreditsScript parse(const std::string& text)
{
    return ParseCredits(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(CreditsFile, SettingsLinesSetTheColourFontAndSongsOfTheTextLinesThatFollow)
{
    // The text, colour and font one text line is expected to carry.
    struct Line {
        std::u16string text;
        uint16_t colour;
        int font;
    };
    // Each case gives the file text, the lines expected from it and the songs the playlist should
    // hold in order; 0x7FFF is the colour a line gets with no setting, and -42 & 0x7FFF keeps its
    // low 15 bits.
    const struct {
        const char* what;
        std::string file;
        std::vector<Line> lines;
        std::vector<int> songs;
    } cases[] = {
        {"plain lines, the defaults", "a\nb", {{u"a", 0x7FFF, 0}, {u"b", 0x7FFF, 0}}, {}},
        {"settings only", "! song 3\n! color #FF0000\n", {}, {3}},
        {"the colour forms", "! color #FF0000\nr\n! color=-42\nh\n! defaultcolor 65280\ng\n",
         {{u"r", 0x7C00, 0}, {u"h", static_cast<uint16_t>(-42 & 0x7FFF), 0}, {u"g", 0x03E0, 0}}, {}},
        {"fonts held to the three there are", "! font 2\nx\n! defaultfont 9\ny\n! font -1\nz\n",
         {{u"x", 0x7FFF, 2}, {u"y", 0x7FFF, 2}, {u"z", 0x7FFF, 0}}, {}},
        {"a keyword without a value ends the line", "! song 1 font\nx\n! song\n", {{u"x", 0x7FFF, 0}}, {1}},
        {"= and tabs separate", "!\tsong=4\tfont = 1\nx\n", {{u"x", 0x7FFF, 1}}, {4}},
        {"a ! inside a line is text", "Hi!\n !x\n", {{u"Hi!", 0x7FFF, 0}, {u" !x", 0x7FFF, 0}}, {}},
        {"every line end, empty lines kept", "a\r\nb\n\rc\rd\n\ne", {{u"a", 0x7FFF, 0}, {u"b", 0x7FFF, 0}, {u"c", 0x7FFF, 0}, {u"d", 0x7FFF, 0}, {u"", 0x7FFF, 0}, {u"e", 0x7FFF, 0}}, {}},
        {"an 8-bit character widened", "caf\xE9\n", {{u"caf\u00E9", 0x7FFF, 0}}, {}},
    };
    // Lines are compared field by field after their count, so a mismatch names the case and line.
    for (const auto& c : cases) {
        CreditsScript script = parse(c.file);
        ASSERT_EQ(script.lines.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(script.lines[i].text, c.lines[i].text) << c.what << ", line " << i;
            EXPECT_EQ(script.lines[i].colour, c.lines[i].colour) << c.what << ", line " << i;
            EXPECT_EQ(script.lines[i].font, c.lines[i].font) << c.what << ", line " << i;
        }
        // Calling current then next size() times reads each song once in order, since next moves
        // one place.
        std::vector<int> songs;
        for (size_t i = 0; i < script.playlist.size(); ++i) {
            songs.push_back(script.playlist.current());
            script.playlist.next();
        }
        EXPECT_EQ(songs, c.songs) << c.what;
    }
}

TEST(CreditsFile, ThePlaylistWrapsKeepsThirtyTwoSongsAndPlaysNothingWhenEmpty)
{
    // An empty list answers -1 to both current and next, which the test takes as nothing to play.
    CreditsPlaylist list;
    EXPECT_EQ(list.current(), -1);
    EXPECT_EQ(list.next(), -1);
    list.add(5);
    list.add(9);
    EXPECT_EQ(list.current(), 5);
    EXPECT_EQ(list.next(), 9);
    // With two songs, next after the last comes back to the first.
    EXPECT_EQ(list.next(), 5) << "the first follows the last";

    // Forty song lines, more than kMostSongs, so the playlist size shows that it stops growing at
    // kMostSongs.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "! song " + std::to_string(i) + "\n";
    const CreditsScript script = parse(many);
    EXPECT_EQ(script.playlist.size(), CreditsPlaylist::kMostSongs);
}

} // namespace
