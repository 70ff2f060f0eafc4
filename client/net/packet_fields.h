/** @file Fields of received packets the decoders share (texts cut to their slots) and sending a built answer. */
#pragma once

#include "client/core/byte_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gamepackets {

/** Finishes the length of a built packet and sends it on the main connection (nothing without one). */
void sendBuilt(uint8_t* packet);

/**
 * Counts the text commands (0x12: casts, skills, typed commands) the player sends, through
 * sendBuilt or noteTextCommandSent: what waits for the outcome of one command ends with the next.
 */
uint32_t textCommandsSent();
void noteTextCommandSent();

/**
 * Zero-terminated 8-bit text that must end inside the reader's bytes; longer than `keep`
 * characters it is cut. Without a terminator the read fails.
 */
std::string text0(ByteReader& reader, size_t keep);
/** The text of a field of `width` bytes (terminated within or not), cut to `keep` characters. */
std::string fixedText(ByteReader& reader, size_t width, size_t keep);
/** Copies a text into a fixed slot, cut to the slot and terminated. */
void copyToSlot(char* slot, size_t size, const std::string& text);

} // namespace gamepackets
