/** @file The launcher's password codes. */
#include "gatehouse/password_codec.h"

#include <string_view>

namespace gatehouse {

namespace {
constexpr std::string_view kScrambleKey = "QarnEvTolisuMendraKoBilTuvesHaNo";
}

std::string ScramblePassword(const std::string& password)
{
    std::string out = password;
    for (size_t i = 0; i < out.size(); ++i) {
        // Adding 128 wraps within unsigned char, so it only flips the key letter's top bit;
        // position i always meets the same key byte, so a second scramble restores the input, and
        // the output keeps the input's length.
        const auto keyByte = static_cast<unsigned char>(kScrambleKey[i % kScrambleKey.size()] + 128);
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ keyByte);
    }
    return out;
}

std::string EncodeConfigPassword(const std::string& password)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(password.size());
    for (const char ch : password) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c <= 126) {
            unsigned shifted = c + 13u;
            // For example 'A' (65) becomes 78, 'N', while 'z' (122) gives 135 and so 40, '('.
            if (shifted > 127)
                shifted -= 95;
            out += static_cast<char>(shifted);
        } else {
            // For example the byte 0xE9 becomes the three bytes 0xFF, 'E', '9'.
            out += '\xFF';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> ClientLoginText(const std::string& typed)
{
    std::string out;
    out.reserve(typed.size());
    for (size_t i = 0; i < typed.size();) {
        const auto lead = static_cast<unsigned char>(typed[i]);
        unsigned code = 0;
        if (lead < 0x80) {
            code = lead;
            i += 1;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < typed.size() &&
                   (static_cast<unsigned char>(typed[i + 1]) & 0xC0) == 0x80) {
            // For example "é", bytes C3 A9, gives (0x03 << 6) | 0x29 = 0xE9; a lead byte whose
            // continuation byte is missing or malformed falls to the else branch instead.
            code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(typed[i + 1]) & 0x3Fu);
            if (code < 0x80)
                return std::nullopt; // an overlong form is no UTF-8
            i += 2;
        } else {
            return std::nullopt; // no character of U+00A0..U+00FF takes more than two bytes
        }
        const bool typable = (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF);
        if (!typable)
            return std::nullopt;
        out += static_cast<char>(code);
    }
    // Empty input gives an empty string, not nullopt.
    return out;
}

} // namespace gatehouse
