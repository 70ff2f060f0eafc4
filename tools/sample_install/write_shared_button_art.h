/** @file The picture buttons the party window and the messenger windows share, drawn by code. */
#pragma once

#include "tools/sample_install/write_login_art.h"

namespace sampleinstall {

/**
 * The buttons whose ids the party window and the messenger windows both use, each with a
 * picture or word that reads right in both (normal, pressed, hover):
 * - 4029/4031/4030 SEND: the party's tell a member and message the party, the write window's
 *   send and the address book's new message to an entry;
 * - 4017/4019/4018 a red cross: the party's kick and the messenger's delete message;
 * - 4014/4016/4015 a back arrow: the party's leave or disband, the messenger's reply and the web
 *   page window's back;
 * - 4008/4010/4009 a figure: the party's add member and the mailbox's address book (4009 is also
 *   the party's loot switch turned on: the party may loot);
 * - 4002/4004/4003 a crossed-out card: the messenger's delete greeting card (4002 is also the
 *   party's loot switch turned off: the party cannot loot).
 */
void drawSharedButtonArt(const AddGumpArt& add);

} // namespace sampleinstall
