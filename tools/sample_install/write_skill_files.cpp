/** @file The sample install's skills and the skills window's art. */
#include "tools/sample_install/write_skill_files.h"

#include "tools/formats/data_formats.h"
#include "tools/sample_install/art_shapes.h"

#include <cstdint>
#include <vector>

namespace sampleinstall {

namespace {

struct SampleSkill {
    uint8_t flags;
    const char* name;
};

// Invented for the sample: nothing here names a skill of any other game.
constexpr SampleSkill kSkills[kSampleSkills] = {
    {1, "Lantern Craft"}, {0, "Rope Lore"},     {1, "Pebble Reading"}, {0, "Tide Watching"},
    {1, "Bread Making"},  {0, "Knot Tying"},    {3, "Star Counting"},  {0, "Mushroom Lore"},
    {1, "Weather Sense"}, {0, "Candle Work"},   {1, "Bird Calling"},   {0, "Hedge Trimming"},
};

const uint16_t kParchment = rgb(27, 25, 19), kParchmentEdge = rgb(17, 13, 7), kInk = rgb(6, 4, 2);

std::vector<uint16_t> parchment(uint32_t w, uint32_t h, bool rolledTop, bool rolledBottom)
{
    std::vector<uint16_t> px(static_cast<size_t>(w) * h, kParchment);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (x < 4 || x + 4 >= w || (rolledTop && y < 8) || (rolledBottom && y + 8 >= h))
                px[static_cast<size_t>(y) * w + x] = kParchmentEdge;
    return px;
}

std::vector<uint16_t> labelled(uint32_t w, uint32_t h, const char* text, uint16_t fill)
{
    std::vector<uint16_t> px = panel(w, h, kParchmentEdge, fill);
    drawLabel(px, w, h, text, kInk);
    return px;
}

/** A small triangle: pointing down (expanded) or right (folded), or up and down for the locks. */
std::vector<uint16_t> marker(uint32_t size, int direction, uint16_t colour)
{
    std::vector<uint16_t> px(static_cast<size_t>(size) * size, 0);
    const int n = static_cast<int>(size);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool in = false;
            switch (direction) {
            case 0: in = y >= 2 && y < n - 2 && x >= y - 1 && x <= n - y; break;         // down
            case 1: in = x >= 2 && x < n - 2 && y >= x - 1 && y <= n - x; break;         // right
            case 2: in = y >= 2 && y < n - 2 && x >= n - y - 1 && x <= y; break;         // up
            default: break;
            }
            if (in)
                px[static_cast<size_t>(y) * size + x] = colour;
        }
    return px;
}

} // namespace

bool writeSkillFiles(const Layout& layout, std::string& error)
{
    formats::IndexedFileWriter skills;
    for (int i = 0; i < kSampleSkills; ++i) {
        std::vector<uint8_t> record{kSkills[i].flags};
        for (const char* c = kSkills[i].name; *c != '\0'; ++c)
            record.push_back(static_cast<uint8_t>(*c));
        record.push_back(0);
        skills.add(static_cast<uint32_t>(i), record);
    }
    skills.reserve(49);
    // The default groups beside the client: one group, Miscellaneous, holding every skill (a
    // count of 1, no names, 50 group indexes of 0), read at start-up before a character is known.
    std::vector<uint8_t> groups(4 + 50 * 4, 0);
    groups[0] = 1;
    return writeWholeFile(layout.install / "skills.idx", skills.indexBytes(), error) &&
           writeWholeFile(layout.install / "skills.mul", skills.dataBytes(), error) &&
           writeWholeFile(layout.install / "skillgrp.mul", groups, error);
}

void drawSkillWindowArt(const AddGumpArt& add)
{
    add(8000, 345, 40, parchment(345, 40, true, false));
    add(8001, 329, 32, parchment(329, 32, false, false));
    add(8002, 329, 32, parchment(329, 32, false, false));
    add(8003, 345, 40, parchment(345, 40, false, true));
    add(2086, 12, 12, marker(12, 0, kInk));
    add(2087, 12, 12, marker(12, 1, kInk));
    // The title plate at x 118 ends before the Show Real box at x 200.
    add(2100, 72, 16, labelled(72, 16, "SKILLS", kParchment));
    add(2102, 200, 3, panel(200, 3, kParchmentEdge, kParchmentEdge));
    add(2103, 12, 12, button(12, rgb(6, 18, 6)));
    add(2104, 12, 12, button(12, rgb(3, 10, 3)));
    add(2105, 72, 20, labelled(72, 20, "SKILLS", kParchment));
    add(2106, 80, 18, labelled(80, 18, "NEW GROUP", rgb(22, 18, 10)));
    // The lock's up and down arts, 2436 and 2438, are the up and down arrows the macro editor's art draws.
}

} // namespace sampleinstall
