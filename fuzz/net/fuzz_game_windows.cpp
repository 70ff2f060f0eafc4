/** @file Fuzz target: a stream of server packets through the readers of books, bulletin boards, paperdolls, signs, server gumps, map courses and region texts. */
#include "client/core/kz_report.h"
#include "client/net/packet_table.h"
#include "client/net/packets_windows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

/** Reads the packet from a buffer of exactly its size. */
template <class T>
void decode(PacketDecoder<T> decoder, const uint8_t* bytes, size_t length)
{
    const std::vector<uint8_t> packet(bytes, bytes + length);
    T decoded{};
    DecodePacket<T>(decoder, packet.data(), packet.size(), decoded);
}

} // namespace

/**
 * Packets back to back: the id, then for a variable id its big-endian length; a packet is cut at
 * the input's end, as a damaged stream would give it. Each packet of the group is read from a
 * buffer of exactly its size; the other ids are passed over by their length.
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
        const uint8_t* packet = data + at;
        switch (id) {
        case PKT_BookHeader: decode(DecodeBookHeader, packet, length); break;
        case PKT_BookPages: decode(DecodeBookPages, packet, length); break;
        case PKT_BulletinBoard: decode(DecodeBulletinBoard, packet, length); break;
        case PKT_OpenPaperdoll: decode(DecodeOpenPaperdoll, packet, length); break;
        case PKT_Id8B: decode(DecodeSign, packet, length); break;
        case PKT_GenericGump: decode(DecodeGenericGump, packet, length); break;
        case PKT_MapCourse: decode(DecodeMapCourse, packet, length); break;
        case PKT_RegionInfo: decode(DecodeRegionInfo, packet, length); break;
        default: break;
        }
        at += length;
    }
    return 0;
}
