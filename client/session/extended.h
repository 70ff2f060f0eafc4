/** @file The extended command packet (0xBF) applied: walk keys, gump closes, the party and the map. */
#pragma once

struct ExtendedCommandPacket;

/** Puts the extended command's handler into the dispatch table. */
void InstallExtendedHandlers();

void ApplyExtendedCommand(const ExtendedCommandPacket& p);
