/** @file The books' and the spellbook's art, drawn by code: the open book and its corners, the spellbook with its tabs, markers and spell icons, the books as items, the cast's sparkle. */
#pragma once

#include "tools/formats/data_formats.h"
#include "tools/formats/world_formats.h"
#include "tools/sample_install/write_login_art.h"

#include <cstdint>

namespace sampleinstall {

/** The items the local shard's backpack holds: a blank book, a book of tales, a spellbook; and the cast's sparkle. */
inline constexpr uint16_t kSampleBlankBook = 0x0FF1, kSampleTalesBook = 0x0FF0, kSampleSpellbook = 0x0EFA,
                          kSampleSparkle = 0x373A;

/**
 * The book window (510, its corners 511 and 512) and the spellbook (2220, its markers 2221 and
 * 2223, tabs 2225-2232, the minimized book 2234, corners 2235 and 2236, the rule 2101 and the 64
 * spell icons from 2240). Drawn after the login and mobile windows' art, whose ids it leaves alone.
 */
void drawBookWindowArt(const AddGumpArt& add);
/** The three books as item art, and the sparkle a cast shows. */
void drawBookItemArt(formats::IndexedFileWriter& art);
/** Their tile data: the spellbook is a container. */
void addBookTileData(formats::TileDataWriter& tiles);

} // namespace sampleinstall
