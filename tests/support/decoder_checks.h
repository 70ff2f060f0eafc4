/** @file Checks shared by the decoder tests. */
#pragma once

#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace testsupport {

/** The whole packet decodes and every shorter prefix is dropped, but the one of `whole` bytes (a packet of its own). */
template <class T>
void ExpectEveryPrefixDropped(PacketDecoder<T> decoder, const Bytes& packet, size_t whole = 0)
{
    SCOPED_TRACE(hex(packet));
    ASSERT_TRUE(Decode(decoder, packet).has_value()) << "the whole packet decodes";
    for (size_t n = 1; n < packet.size(); ++n) {
        const Bytes prefix(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Decode(decoder, prefix).has_value(), n == whole) << n << " bytes";
    }
}

} // namespace testsupport
