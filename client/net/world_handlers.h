/** @file Server packet handlers of speech; the Unicode speech packets. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Speech -----------------------------------------------------------------------------------

/** The shared speech display of 0xAE, 0xC1 and 0xCC. */
void DisplayUnicodeSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                          const char* language, const std::string& name, const std::u16string& text);
/** The display of 8-bit speech (0x1C). */
void DisplaySpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                   const std::string& name, const std::string& text);
/** A system line of UTF-16 text; records the last speaker as kind 1. */
void AddSystemUnicodeText(uint16_t hue, uint16_t font, const std::u16string& text, const char* language);
/** Builds and sends 0xAD: an emote (mode 2) wrapped in '*', with the emote or the speech hue and font. */
void SendUnicodeSpeechText(const std::u16string& text, uint8_t mode);
/** Rate-limited sending: over the limit the notice shows and the text waits. */
void SpeakUnicode(const std::u16string& text, uint8_t mode);

// ---- Handlers and installation ----------------------------------------------------------------

void HandleSpeech(const uint8_t* packet, size_t length);          // 0x1C
void HandleUnicodeSpeech(const uint8_t* packet, size_t length);   // 0xAE
void HandleLocalizedMessage(const uint8_t* packet, size_t length); // 0xC1
void HandleLocalizedMessageAffix(const uint8_t* packet, size_t length); // 0xCC

/** Installs the speech handlers and the speech sender of the core. */
void InstallWorldHandlers();
/** Forgets the world entry's values (see client/world/world_entry.h) and the last speaker (tests; a new login). */
void ResetWorldHandlerState();
