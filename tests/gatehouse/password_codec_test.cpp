/** @file The launcher's scramble and its kz.cfg password code against the client's decoding rule. */
#include "gatehouse/password_codec.h"

#include "client/core/player_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gatehouse::EncodeConfigPassword;
using gatehouse::ScramblePassword;

// The client's own decoder reads what the launcher writes.
std::string clientDecode(const std::string& text) { return DecodeStoredPassword(text); }

TEST(PasswordCodec, ScrambleIsItsOwnInverseAtAnyLength)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    for (const std::string& password : {std::string(), std::string("hunter2"), std::string(32, 'x'),
                                        std::string(33, 'x'), all}) {
        const std::string scrambled = ScramblePassword(password);
        EXPECT_EQ(scrambled.size(), password.size());
        EXPECT_EQ(ScramblePassword(scrambled), password);
    }
    // First letter of the key is 'Q' (0x51) with its top bit flipped: 'a' ^ 0xD1.
    EXPECT_EQ(ScramblePassword("a"), std::string(1, static_cast<char>('a' ^ 0xD1)));
    // Past the 32nd letter the key starts again.
    EXPECT_EQ(ScramblePassword(std::string(33, 'a')).back(), ScramblePassword("a")[0]);
    // A character equal to a key letter + 128 scrambles to a zero byte, which is kept.
    EXPECT_EQ(ScramblePassword(std::string(1, static_cast<char>(0xD1))), std::string(1, '\0'));
}

TEST(PasswordCodec, EncodeFollowsTheClientRuleForEveryCharacter)
{
    struct Row {
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {"!", "."}, {"\"", "/"}, {"0", "="}, {"9", "F"}, {"A", "N"}, {"Z", "g"}, {"a", "n"}, {"q", "~"},
        {"r", "\x7f"}, {"s", "!"}, {"z", "("},
        // What the shift cannot carry goes as 0xFF and two hexadecimal digits.
        {"\xA4", "\xFF" "A4"}, {"caf\xE9", "pns\xFF" "E9"}, {"\x7F", "\xFF" "7F"}, {"\x01", "\xFF" "01"},
        // Characters a narrower table would have turned into blanks.
        {"$", "1"}, {"@", "M"}, {"_", "l"}, {"-", ":"}, {".", ";"}, {" ", "-"}, {"~", ","},
    };
    for (const Row& row : rows)
        EXPECT_EQ(EncodeConfigPassword(row.in), row.out) << "input " << row.in;
}

TEST(PasswordCodec, EveryPrintablePasswordRoundTripsThroughTheClientDecoder)
{
    std::string printable;
    for (int c = 32; c < 127; ++c)
        printable += static_cast<char>(c);
    const std::string encoded = EncodeConfigPassword(printable);
    EXPECT_EQ(encoded.find(' '), std::string::npos);
    EXPECT_EQ(clientDecode(encoded), printable);
}

// The same passwords as the client's own test of its stored form: what the login field takes
// reads back as typed, and the stored form holds nothing that ends or trims a kz.cfg value.
TEST(PasswordCodec, EveryCharacterTheLoginFieldTakesRoundTripsThroughTheClientDecoder)
{
    std::string high;
    for (int c = 0x80; c <= 0xFF; ++c)
        high += static_cast<char>(c);
    const std::string passwords[] = {"caf\xE9", "se\xF3r", "gr\xFCn", "\xA0lead and trail\xA0", "\x80\xFF\x9F",
                                     "r r", high, "\xFF" "41"};
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        const std::string encoded = EncodeConfigPassword(password);
        EXPECT_EQ(encoded.find_first_of(std::string(" \t\r\n\0", 5)), std::string::npos);
        EXPECT_EQ(clientDecode(encoded), password);
    }
}

} // namespace
