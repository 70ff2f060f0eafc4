/** @file Writes the sample install's spell names: a language section of 64 invented names. */
#pragma once

#include "tools/sample_install/sample_install.h"

#include <string>
#include <vector>

namespace sampleinstall {

/**
 * The 64 spell names of the sample install, each written "Name (Words)"; entry n names spell
 * n + 1. Made up for the sample: two words from small lists of our own and two invented syllables.
 */
std::vector<std::u16string> sampleSpellNames();

/** Writes spells.enu (the section "spells") into the language folder and beside the client. */
bool writeSpellNames(const Layout& layout, std::string& error);

} // namespace sampleinstall
