/** @file The chat windows' art and the chat texts of the sample install, drawn and written by code. */
#pragma once

#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_login_art.h"

#include <string>

namespace sampleinstall {

/**
 * The chat windows' pieces: the window backgrounds 2642 and 2643, the border strips 2700 and
 * 2701, the resize handle 2703, the close (2708/2709), minimize (2710/2711) and OK (2714/2715)
 * buttons. The scroll bar pieces 250-256 are the login screens' list pieces.
 */
void drawChatArt(const AddGumpArt& add);

/**
 * The "chat" section (language/chat.enu and its copy beside the client): the window's labels, the
 * notices, the users' line forms, the command words and the dialogs' titles.
 */
bool writeChatTexts(const Layout& layout, std::string& error);

} // namespace sampleinstall
