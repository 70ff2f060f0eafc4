/** @file The edit-server data packets applied: multi layouts, skill texts, tile data and art written to the data files, the rest handed to the edit hook. Nothing is written without an edit server. */
#pragma once

#include "client/net/packets_edit.h"

#include <cstdint>

/** Puts the handlers of these packets into the dispatch table. */
void InstallEditHandlers();

void ApplyMultiData(const MultiDataPacket& p);
void ApplySkillData(const SkillDataPacket& p);
void ApplyTileDataUpdate(const TileDataPacket& p);
void ApplyArtUpdate(const ArtUpdatePacket& p);
/** 0x3E, 0x3F, 0x40, 0x43, 0x44 and 0x45: their two values go to the edit hook. */
void ApplyEditRecord(const EditRecordPacket& p);

/** Stands where an editing back end would take the edit packets' values; does nothing. */
void EmptyHook(uint32_t a = 0, uint32_t b = 0);
