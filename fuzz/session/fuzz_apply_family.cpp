/** @file Fuzz target: one family's server packets and the world's objects through their decoders and appliers, into a client standing in a world, with client actions between them. */
#include <cstdlib>

#include "fuzz/session/client_in_world.h"

namespace {

// Under libFuzzer each family is a program of its own and the build names its family. The test
// build's replay links one program for every family (each would hold the whole client again) and
// each of its tests names the family in KZ_FUZZ_FAMILY; a family the harness does not know ends
// the run.
const char* family()
{
#ifdef KZ_FUZZ_FAMILY
    return KZ_FUZZ_FAMILY;
#else
    const char* named = std::getenv("KZ_FUZZ_FAMILY");
    return named != nullptr ? named : "";
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return worldfuzz::runFamily(family(), data, size);
}
