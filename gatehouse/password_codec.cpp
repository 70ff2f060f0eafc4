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
            if (shifted > 127)
                shifted -= 95;
            out += static_cast<char>(shifted);
        } else {
            out += '\xFF';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

} // namespace gatehouse
