/** @file Fuzz target: a stream of server packets through the extended command packet's reader: walk keys, mail, gump closes, the party, the map and item properties. */
#include "client/core/kz_report.h"
#include "client/net/packet_table.h"
#include "client/net/packets_extended.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/**
 * Packets back to back: the id, then for a variable id its big-endian length; a packet is cut at
 * the input's end, as a damaged stream would give it. Each 0xBF packet is read from a buffer of
 * exactly its size; the other ids are passed over by their length.
 */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (KZReport::setStateForTests(true, false), true);
    (void)quiet;
    size_t at = 0;
    while (at < size) {
        const uint8_t id = data[at];
        size_t length = PacketTableLength(id);
        if (IsVariableLengthId(id))
            length = at + 2 < size ? static_cast<size_t>(data[at + 1] << 8 | data[at + 2]) : 1;
        if (length == 0)
            length = 1;
        if (length > size - at)
            length = size - at;
        if (id == PKT_ExtendedCommand) {
            const std::vector<uint8_t> packet(data + at, data + at + length);
            ExtendedCommandPacket decoded;
            DecodePacket<ExtendedCommandPacket>(DecodeExtendedCommand, packet.data(), packet.size(), decoded);
        }
        at += length;
    }
    return 0;
}
