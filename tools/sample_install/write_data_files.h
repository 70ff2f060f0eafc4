/** @file The sample install's game data files: map, statics, window art, animated tiles, sounds, hues, remap tables, digest table. */
#pragma once

#include "tools/sample_install/art_shapes.h"
#include "tools/sample_install/sample_install.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sampleinstall {

/** Writes the data files into the install folder, all drawn by code, the world files included. */
bool writeDataFiles(const Layout& layout, std::string& error);

/** A label a window art carries, with that art (art 0, and no pixels: a label no art was added with). */
struct ArtWords {
    uint32_t art;
    uint32_t width, height;
    std::vector<uint16_t> pixels;
    DrawnLabel label;
};
/** Every label the sample's window art carries, the art drawn again (nothing is written). */
std::vector<ArtWords> sampleArtWords();

} // namespace sampleinstall
