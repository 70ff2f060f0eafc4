/** @file A hostile server's stream for the release client's stress check (scripts/stress_release.sh). */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hostile {

using Bytes = std::vector<uint8_t>;

/**
 * `count` packets a broken or hostile server might send into a world, the same for the same seed:
 * handled ids framed by the packet table with hostile fields (counts and lengths at their
 * extremes, known and unknown serials, long strings without an end), variable packets whose
 * length field disagrees with their bytes, fixed packets cut short or run long (the stream goes
 * out of phase), and last a random 0x41 from a server that is no edit server. `serials` are
 * objects the client holds (the player, its clothes).
 */
std::vector<Bytes> Stream(uint32_t seed, size_t count, const std::vector<uint32_t>& serials);

} // namespace hostile
