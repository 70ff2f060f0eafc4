/** @file The messenger windows' buttons of the sample install, drawn by code. */
#pragma once

#include "tools/sample_install/write_login_art.h"

namespace sampleinstall {

/**
 * The picture buttons the message line's windows use beyond the party window's: YES
 * (4023/4025/4024) and NO (4020/4022/4021) of the question and notice boxes, and BACK
 * (4005/4007/4006). The frame is the login screens' 2600 and the web page window's back button
 * the party window's 4014.
 */
void drawMessengerArt(const AddGumpArt& add);

} // namespace sampleinstall
