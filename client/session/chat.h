/** @file The chat packets applied to the chat window. */
#pragma once

#include "client/net/packets_chat.h"

/** Puts the handlers of the chat packets into the dispatch table. */
void InstallChatHandlers();

/**
 * A chat message acts by its type: notices, users' lines, the conference and user lists and the
 * window's commands go to an open chat window (dropped without one); 1003 asks for a chat name and
 * 1005 opens the window whether one is open or not; an unknown type shows "Error".
 */
void ApplyChatMessage(const ChatMessagePacket& p);
/** A plain line in the colours of its type, for an open chat window (dropped without one). */
void ApplyChatLine(const ChatLinePacket& p);
/** The server's 0xB5: read and ignored. */
void HandleOpenChatReply(const OpenChatReplyPacket& p);
