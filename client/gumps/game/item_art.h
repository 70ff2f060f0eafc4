/** @file Item art drawn into window bitmaps with the hue rules, in one place for every window that shows items (containers, the drag, the shop, trade); and the art remap of shown items. */
#pragma once

#include "client/gumps/framework/gump.h"

#include <cstdint>

/**
 * Draws item art into a bitmap of 5-5-5 pixels at (x, y): hovered items in hue 53, else hue h > 0
 * as h - 1 (60001 and above as 1), partially for tile flag 0x40000; blood by the censor setting;
 * a drawn-as-stack item a second time 5 pixels right and down. A missing art draws art 0.
 */
void DrawItemArtInto(GumpBitmap& bitmap, int32_t artId, uint16_t hue, uint32_t tileFlags, bool flesh, bool blood,
                     bool hovered, bool asStack, int x, int y);
/** The item art id drawn for a graphic and amount (piles by amount), with the flesh censor. */
int32_t ItemArtFor(uint16_t graphic, uint16_t amount, bool flesh);

/**
 * Lays item pixels drawn in 5-5-5 over a bitmap in the display's format: the non-zero pixels of
 * `items` (the same size as `bitmap`) replace those of `bitmap`, converted to 5-6-5 when the
 * display uses it. When `items` is `bitmap` itself and the display is 5-5-5, nothing is done.
 */
void LayItemPixelsOver(GumpBitmap& bitmap, const GumpBitmap& items);

/**
 * Draws one item's art with the hue rules at (x, y) of a bitmap in the display's format (through
 * a 5-5-5 work bitmap of the art's size). Returns the art's size in w and h (0 when it has none).
 */
void DrawItemArtAt(GumpBitmap& bitmap, uint16_t graphic, uint16_t hue, int x, int y, int* w = nullptr,
                   int* h = nullptr);
/** The size of an item graphic's art (the art of graphic 0 when it has none): false when neither exists. */
bool ItemArtSize(uint16_t graphic, int& w, int& h);

/**
 * The art remap of shown items: a graphic the remap table names is shown as its replacement, and
 * when the remap gives a hue and the item's own hue is 0, in that hue.
 */
void RemapItemArt(uint16_t& graphic, uint16_t& hue);
