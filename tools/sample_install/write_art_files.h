/** @file The sample install's world art, drawn by code: land tiles and their textures, item art, a walking body with worn layers, and lights. */
#pragma once

#include "tools/formats/data_formats.h"
#include "tools/formats/render_formats.h"

#include <cstdint>

namespace sampleinstall {

/** Worn items of the sample body: graphic, layer and body animation. */
inline constexpr uint16_t kSampleShirt = 0x1517, kSamplePants = 0x152E, kSampleHair = 0x203B;
inline constexpr uint16_t kShirtAnimation = 430, kPantsAnimation = 431, kHairAnimation = 432;
/** A lit torch, held in the hand of layer 2: a light source of light 1 (the local shard's night). */
inline constexpr uint16_t kSampleTorch = 0x0B11;
/** The hair styles character creation offers; each is worn as the sample hair. */
inline constexpr uint16_t kSampleHairStyles[] = {0x203B, 0x203C, 0x203D, 0x2044, 0x2045,
                                                 0x2046, 0x2047, 0x2048, 0x2049, 0x204A};

/**
 * The colours of the sample figure: its body and what it wears. The world's animation frames and
 * the paperdoll's art draw from this one set, so that a worn item shows alike in the world and on
 * the paperdoll: as drawn when it has no hue, and in the same entry of its hue's ramp when it has.
 * The body's colours are greys, for the skin hue.
 */
struct FigureColours {
    uint16_t skin, torso, legs, feet, shirt, pants, hair, outline, cloak;
};
const FigureColours& SampleFigureColours();

/** Adds the land tiles (grass, dirt, water, rock) and the item art of the map's statics and the house to the art file. */
void drawWorldArt(formats::IndexedFileWriter& art);
/** The human bodies (400, 401) walking in every direction, and the shirt, pants and hair worn over them. */
formats::IndexedFileWriter drawAnimations();
/** A 64 x 64 texture for each land tile, under the land's texture id. */
formats::IndexedFileWriter drawTextures();
/** Lights 0 (a lamp), 1 (a torch) and 2 (a small glow): round falls from bright to nothing. */
formats::LightFiles drawLights();

} // namespace sampleinstall
