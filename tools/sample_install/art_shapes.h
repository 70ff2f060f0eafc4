/** @file Small shapes the sample install draws its window art from: colours, panels, buttons, frames. */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sampleinstall {

uint16_t rgb(uint32_t r, uint32_t g, uint32_t b);
/** A bordered panel with a lighter inner field, w x h. */
std::vector<uint16_t> panel(uint32_t w, uint32_t h, uint16_t border, uint16_t fill);
/** A round button with a transparent surround. */
std::vector<uint16_t> button(uint32_t size, uint16_t colour);
/** A check box with a tick. */
std::vector<uint16_t> tick(uint32_t size, uint16_t border, uint16_t fill, uint16_t mark);
/** A round button with a white arrow pointing right (left when mirrored); the colour darkened until the arrow reads on it. */
std::vector<uint16_t> arrowButton(uint32_t size, uint16_t colour, bool mirrored = false);
/**
 * The fill to lay under letters of the ink: the fill itself, or, where light letters would not
 * read on it (under 4.8 : 1), the fill darkened step by step until they do.
 */
uint16_t labelGround(uint16_t ink, uint16_t fill);
/** Writes text (capital letters and blanks, 5 x 7 each) centred into a w x h image. */
void drawLabel(std::vector<uint16_t>& px, uint32_t w, uint32_t h, std::string_view text, uint16_t colour);
/** The same letters with their top left corner at (left, top). */
void drawLabelAt(std::vector<uint16_t>& px, uint32_t w, uint32_t h, uint32_t left, uint32_t top, std::string_view text,
                 uint16_t colour);

/**
 * A label as drawn: the image it went into, its text, colour and the pixels its letters set. A
 * mark (a tick, an arrow) is kept the same way, its text naming the mark.
 */
struct DrawnLabel {
    const uint16_t* image;
    std::string text;
    uint16_t ink;
    std::vector<uint32_t> inked; // indices into the image
    bool mark = false;
};
/** While set (non-null), every label and mark drawn is added to the list; null stops it. */
void recordLabels(std::vector<DrawnLabel>* into);
/** Adds a mark drawn into the image to the list while labels are recorded. */
void recordMark(const std::vector<uint16_t>& px, std::string_view what, uint16_t ink, std::vector<uint32_t> inked);

} // namespace sampleinstall
