/** @file The game windows' art and files of the sample install: pickers, text query, fighting style, radar, course map, credits. */
#pragma once

#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_login_art.h"

#include <string>

namespace sampleinstall {

/** The pickers', the fighting style window's, the radar's, the course map's and the credits roll's art (drawn after the mobile windows' art: ids of their own). */
void drawGameWindowArt(const AddGumpArt& add);

/**
 * The saved desktop of the ready-made character (guest on Brindle, Tessa) with the fighting
 * style window, which only a saved desktop opens; the credits text; the radar's colour table;
 * the course maps' world overview (mdavavep.rle).
 */
bool writeGameWindowFiles(const Layout& layout, std::string& error);

} // namespace sampleinstall
