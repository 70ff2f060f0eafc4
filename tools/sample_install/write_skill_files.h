/** @file The skills of the sample install: its own invented skill names in the skill files, and the skills window's art. */
#pragma once

#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_login_art.h"

#include <string>

namespace sampleinstall {

/** How many skills the sample names (the local shard sends a value for each). */
inline constexpr int kSampleSkills = 12;

/**
 * skills.idx and skills.mul: 49 records, the first 12 named (a flag byte, the name and its
 * zero), the rest absent. Bit 0 of the flags marks the skills used directly. And the default
 * skillgrp.mul beside the client (one group holding every skill).
 */
bool writeSkillFiles(const Layout& layout, std::string& error);

/**
 * The skills window's art: the column 8000-8003 (345 wide), the expand and fold markers (2086,
 * 2087), the use button (2103, 2104), the ornaments (2100, 2102), the minimized picture (2105),
 * the new-group button (2106) and the lock marks for up and down (2436, 2438).
 */
void drawSkillWindowArt(const AddGumpArt& add);

} // namespace sampleinstall
