/** @file The art of the macro command editor, drawn by code. */
#pragma once

#include "tools/sample_install/write_login_art.h"

namespace sampleinstall {

/**
 * The list's arrows (2435-2438: up, up hovered, down, down hovered), the action and argument
 * fields (2445, 2446) and the column of the drop-down list (2485 top, 2486-2488 middle pieces,
 * 2489 end).
 */
void drawMacroEditorArt(const AddGumpArt& add);

} // namespace sampleinstall
