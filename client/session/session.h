/** @file The session: the handler of every server packet, a decoder of the network layer feeding an apply half here. */
#pragma once

/** Puts every server packet's handler into the dispatch table. */
void InstallSessionHandlers();
