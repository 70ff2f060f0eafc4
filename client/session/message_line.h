/** @file The lines of the message service applied to the game-master chat, the web page window, the messenger and the system lines. */
#pragma once

#include <cstddef>
#include <string>

#include "client/net/message_line.h"

/**
 * One line of the message socket (its zero unit excluded), acted on by its first two characters,
 * compared ignoring the case of A-Z: "/h" a page and "/f" a failed page for an open web page
 * window; "/e" ends, "/i" asks for and "/m" carries a line of a game-master chat; "/p" asks the
 * messenger for its list; "/b", "/s" and "/r" go to the messenger; "/K" is a system line. Any
 * other line is ignored. Every line marks the message service as there.
 */
void HandleGMSMessage(const char16_t* text, size_t units);

/** The game-master chat's question kind: yes opens the chat window. */
inline constexpr int kGmChatQuestion = 51;
