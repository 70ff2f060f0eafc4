/** @file The messenger windows' buttons of the sample install. */
#include "tools/sample_install/write_messenger_art.h"

#include "tools/sample_install/art_shapes.h"

#include <string_view>
#include <vector>

namespace sampleinstall {

namespace {

void button(const AddGumpArt& add, uint32_t normal, uint32_t pressed, uint32_t third, std::string_view text, uint16_t tone)
{
    constexpr uint32_t w = 40, h = 20;
    // The pressed face halves each five-bit channel of the tone, and the mask keeps bits from
    // sliding into the next channel, so the YES tone (6, 18, 6) presses to (3, 9, 3).
    for (const auto& [id, fill] : {std::pair{normal, tone}, std::pair{pressed, static_cast<uint16_t>((tone >> 1) & 0x3DEF)},
                                   std::pair{third, tone}}) {
        const uint16_t ink = rgb(31, 31, 28);
        // Only the third id gets the light yellow rim; the normal and pressed faces share the dark
        // one.
        std::vector<uint16_t> px = panel(w, h, id == third ? rgb(31, 28, 12) : rgb(4, 3, 2), labelGround(ink, fill));
        drawLabel(px, w, h, text, ink);
        add(id, w, h, px);
    }
}

} // namespace

void drawMessengerArt(const AddGumpArt& add)
{
    // The ids go normal, pressed, third, so the third is the middle one of each run.
    button(add, 4023, 4025, 4024, "YES", rgb(6, 18, 6));
    button(add, 4020, 4022, 4021, "NO", rgb(20, 8, 6));
    button(add, 4005, 4007, 4006, "FWD", rgb(8, 10, 18));
    // The mailbox's new message and the address book's edit description.
    button(add, 4011, 4013, 4012, "NEW", rgb(6, 18, 6));
    button(add, 4026, 4028, 4027, "EDIT", rgb(8, 10, 18));
}

} // namespace sampleinstall
