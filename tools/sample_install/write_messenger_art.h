/** @file The messenger windows' buttons of the sample install, drawn by code. */
#pragma once

#include "tools/sample_install/write_login_art.h"

namespace sampleinstall {

/**
 * The picture buttons the message line's windows use beyond those they share with the party
 * window: YES (4023/4025/4024) and NO (4020/4022/4021) of the question and notice boxes, FWD
 * (4005/4007/4006) of the mailbox and the read window, NEW (4011/4013/4012) of the mailbox and
 * EDIT (4026/4028/4027) of the address book. The frame is the login screens' 2600; the shared
 * buttons are drawn by drawSharedButtonArt.
 */
void drawMessengerArt(const AddGumpArt& add);

} // namespace sampleinstall
