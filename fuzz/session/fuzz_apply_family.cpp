/** @file Fuzz target: one family's server packets (the build names it) and the world's objects through their decoders and appliers, into a client standing in a world, with client actions between them. */
#include "fuzz/session/client_in_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return worldfuzz::runFamily(KZ_FUZZ_FAMILY, data, size);
}
