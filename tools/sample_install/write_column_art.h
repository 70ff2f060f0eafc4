/** @file The art of the scroll-column windows (journal, tips, profile), the bulletin board and its messages, drawn by code. */
#pragma once

#include "tools/formats/data_formats.h"
#include "tools/formats/world_formats.h"
#include "tools/sample_install/write_login_art.h"

#include <cstdint>

namespace sampleinstall {

/** The bulletin board the local shard places (an item that stands in the world). */
inline constexpr uint16_t kSampleBoard = 0x1E5E;

/**
 * The column pieces (2080-2085), the minimize button, resize handle and thumb, the journal's
 * title, rule, stay mark and picture (2090-2096), the tips window's title, buttons, box and
 * pictures (2506-2516), the bars 92-97, and the bulletin board (2170) with its line mark, box
 * area (5411, 5401) and the message window's rule, title and buttons (2101, 2179-2182). Drawn
 * after the login and mobile window art, whose ids it does not reuse.
 */
void drawColumnWindowArt(const AddGumpArt& add);
/** The board's item art. */
void drawColumnWindowItemArt(formats::IndexedFileWriter& art);
/** The board's tile data. */
void addColumnWindowTiles(formats::TileDataWriter& tiles);

} // namespace sampleinstall
