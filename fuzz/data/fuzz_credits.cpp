/** @file Fuzz target: a credits.dat text parsed, its playlist walked, and the roll stepped to its end. */
#include "client/data/credits_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CreditsScript script = ParseCredits(data, size);
    if (script.playlist.size() > CreditsPlaylist::kMostSongs)
        __builtin_trap();
    for (size_t i = 0; i < 2 * script.playlist.size() + 1; ++i)
        script.playlist.next();
    for (const CreditsLine& line : script.lines)
        if (line.font < 0 || line.font > 2 || line.colour > 0x7FFF)
            __builtin_trap();
    return 0;
}
