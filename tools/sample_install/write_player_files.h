/** @file The sample install's small client files: palette, speech and emote hues, filter lists, speech keywords, key names and macros. */
#pragma once

#include "tools/sample_install/sample_install.h"

#include <string>

namespace sampleinstall {

/**
 * Writes palette.mul (256 RGB entries), chardata.mul (the default hues of every slot), an empty
 * ignore.lst and kzbscene.lst, a short speech.mul, keynames.txt (the name of every scan code) and an
 * empty macros.txt into the install folder, so the client finds each file it looks for at start-up.
 */
bool writePlayerFiles(const Layout& layout, std::string& error);

} // namespace sampleinstall
