/** @file The player's Unicode speech out: the emote and keyword forms, the user's language, and the spam limit. */
#pragma once

#include <cstdint>
#include <string>

/**
 * Sends 0xAD on the active connection: an emote (mode 2) wrapped in '*' with the emote hue, other
 * speech with the speech hue; a line with a speech keyword goes out in its keyword form instead.
 */
void SendUnicodeSpeechText(const std::u16string& text, uint8_t mode);
/** Rate-limited sending: over the limit the notice shows as a system text and the line waits. */
void SpeakUnicode(const std::u16string& text, uint8_t mode);
