/** @file The launcher's codes: the scramble of the account store, the shift of kz.cfg, and the client's 8-bit text. */
#pragma once

#include <optional>
#include <string>

namespace gatehouse {

/**
 * XOR of every byte with the matching letter of the 32-letter key, top bit flipped. Positions
 * past the key's end wrap to its start, so the scramble stays its own inverse for any length.
 */
std::string ScramblePassword(const std::string& password);

/**
 * The form in which the client stores a password in kz.cfg, exactly the client's own rule:
 * every byte from 32 to 126 becomes c + 13, less 95 when that is above 127; every other byte
 * becomes the byte 0xFF and its two upper-case hexadecimal digits. So the client's decoder
 * gives back every character, accented ones too.
 */
std::string EncodeConfigPassword(const std::string& password);

/**
 * Text typed in the launcher (UTF-8) as the client's login field holds it: one byte per
 * character, the character's own code. That field takes the printable characters both of its
 * keyboard modes give the same byte: U+0020 to U+007E and U+00A0 to U+00FF. nullopt for text
 * with any other character (or that is no UTF-8), which the client's login screen cannot type.
 */
std::optional<std::string> ClientLoginText(const std::string& typed);

} // namespace gatehouse
