/** @file The options window's art and its "options" description in the sample install, drawn and written by code. */
#pragma once

#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_login_art.h"

#include <string>
#include <vector>

namespace sampleinstall {

/**
 * Every art of the options window.
 */
void drawOptionsWindowArt(const AddGumpArt& add);

/** The entries of the "options" section: the restart message, then the tabs and their items. */
std::vector<std::u16string> optionsDescription();

/** The "options" section (language/options.enu and its copy beside the client): the window's tabs and items. */
bool writeOptionsTexts(const Layout& layout, std::string& error);

} // namespace sampleinstall
