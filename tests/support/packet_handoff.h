/** @file A server packet handed to the handler its id has, as the connection hands it. */
#pragma once

#include "client/net/packet_dispatch.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace testsupport {

/**
 * Hands the packet to its id's handler from a buffer of exactly its size (a read past its end is
 * a finding); an id without a handler fails the test.
 */
inline void HandToHandler(const Bytes& packet)
{
    if (packet.empty()) {
        ADD_FAILURE() << "an empty packet";
        return;
    }
    const PacketHandler handler = GetPacketHandler(packet[0]);
    if (handler == nullptr) {
        ADD_FAILURE() << "no handler for " << static_cast<int>(packet[0]);
        return;
    }
    auto copy = std::make_unique<uint8_t[]>(packet.size());
    std::copy(packet.begin(), packet.end(), copy.get());
    handler(copy.get(), packet.size());
}

} // namespace testsupport
