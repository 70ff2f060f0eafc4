/** @file The radar's colour table (radarcol.mul): one 5-5-5 colour per land tile (0 to 0x3FFF) and per item graphic (0x4000 + graphic). */
#pragma once

#include <cstddef>
#include <cstdint>

namespace RadarColours {

inline constexpr size_t kEntries = 65536;
inline constexpr uint32_t kItemBase = 0x4000;

/** Reads radarcol.mul of the install; false (the table all 0) when it cannot be read. */
bool Load();
/** Takes the file's bytes: little-endian 16-bit colours; a short file fills what it holds, the rest stays 0. */
void LoadFrom(const uint8_t* data, size_t size);
/** The colour of an entry; 0 past the table. */
uint16_t Get(uint32_t index);
/** Entries read from the file. */
size_t Count();

} // namespace RadarColours
