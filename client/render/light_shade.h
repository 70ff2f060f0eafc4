/** @file The light passes' shading of a row of pixels: each channel darkened by a level 0..31, eight or sixteen pixels at a time where the CPU allows. */
#pragma once

#include <cstdint>

// Each 5-5-5 channel value c becomes c x (32 - level) / 32, the light tables' shade, and bit 15
// is cleared: exactly what a look-up of GetLightTables().shade per channel writes. Levels lie in
// 0..31.

/** Shades each pixel by its own three levels (red, green, blue planes of count bytes each). */
void ShadeRowByLevels(uint16_t* row, const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t count);
/** Shades every pixel of the row by one level. */
void ShadeRowByLevel(uint16_t* row, int32_t level, int32_t count);
