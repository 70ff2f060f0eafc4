/** @file Writes the numbered texts of the item property windows the local shard shows. */
#pragma once

#include "tools/sample_install/sample_install.h"

#include <string>

namespace sampleinstall {

/**
 * Writes cliloc42.enu (the item titles from 1042000 and the property names from 1042010), and
 * the "crafted by" (1037009) and "unidentified" (1038000) texts in cliloc37.enu and
 * cliloc38.enu, into the install folder.
 */
bool writeItemPropertyTexts(const Layout& layout, std::string& error);

} // namespace sampleinstall
