/** @file The messenger windows' buttons of the sample install, drawn by code. */
#pragma once

#include "tools/sample_install/write_login_art.h"

namespace sampleinstall {

/**
 * The picture buttons the message line's windows use beyond the party window's: YES
 * (4023/4025/4024) and NO (4020/4022/4021) of the question and notice boxes, FWD
 * (4005/4007/4006) of the mailbox and the read window, NEW (4011/4013/4012) of the mailbox,
 * EDIT (4026/4028/4027) of the address book, and the greeting card's pressed and hover pictures
 * (4004, 4003). The frame is the login screens' 2600; reply (4014), delete (4017), the address
 * book (4008), send (4029) and the greeting card's normal picture (4002) are the party window's,
 * whose 4014 is also the web page window's back button.
 */
void drawMessengerArt(const AddGumpArt& add);

} // namespace sampleinstall
