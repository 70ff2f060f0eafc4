/** @file The launcher's two password codes: the scramble of the account store and the shift of kz.cfg. */
#pragma once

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

} // namespace gatehouse
