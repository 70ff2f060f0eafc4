/** @file The tooltip frame, the options window's art and its description. */
#include "tools/sample_install/write_options_art.h"

#include "tools/sample_install/art_shapes.h"

#include <vector>

namespace sampleinstall {

namespace {

using Image = std::vector<uint16_t>;

Image solid(uint32_t w, uint32_t h, uint16_t colour)
{
    return Image(static_cast<size_t>(w) * h, colour);
}

/** The tooltip frame: thin dark edges round a dark fill, each piece at the size the tooltip checks. */
void drawToolTipFrame(const AddGumpArt& add)
{
    const uint16_t edge = rgb(18, 16, 10), fill = rgb(3, 3, 4);
    add(3000, 4, 4, solid(4, 4, edge));
    add(3001, 245, 4, solid(245, 4, edge));
    add(3002, 4, 4, solid(4, 4, edge));
    add(3003, 4, 244, solid(4, 244, edge));
    add(3004, 240, 240, solid(240, 240, fill));
    add(3005, 4, 244, solid(4, 244, edge));
    add(3006, 4, 4, solid(4, 4, edge));
    add(3007, 245, 4, solid(245, 4, edge));
    add(3008, 4, 4, solid(4, 4, edge));
}

} // namespace

void drawOptionsWindowArt(const AddGumpArt& add)
{
    drawToolTipFrame(add);
}

} // namespace sampleinstall
