/** @file The tooltip frame, the options window's art and its "options" description in the sample install, drawn and written by code. */
#pragma once

#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_login_art.h"

#include <string>
#include <vector>

namespace sampleinstall {

/**
 * The tooltip frame 3000-3008 at its fixed sizes (the login screens' text fields draw the same
 * frame) and every art of the options window. Drawn after the other windows' art: it replaces
 * an earlier drawing of the same ids.
 */
void drawOptionsWindowArt(const AddGumpArt& add);

/** The entries of the "options" section: the restart message, then the tabs and their items. */
std::vector<std::u16string> optionsDescription();

/** The "options" section (language/options.enu and its copy beside the client): the window's tabs and items. */
bool writeOptionsTexts(const Layout& layout, std::string& error);

} // namespace sampleinstall
