/** @file Fuzz target: a stream of server packets through the decoders of the edit-server data: multi and skill data, tile data and art updates, the edit records. */
#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/net/packets_edit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

template <auto Decode>
void decode(const uint8_t* packet, size_t length)
{
    typename packetdispatch::DecodedOf<decltype(Decode)>::type out{};
    DecodePacket(Decode, packet, length, out);
}

PacketHandler decoderOf(uint8_t id)
{
    switch (id) {
    case PKT_VersionedData92: return decode<DecodeMultiData>;
    case PKT_VersionedData94: return decode<DecodeSkillData>;
    case PKT_TileDataUpdate: return decode<DecodeTileDataUpdate>;
    case PKT_Id42: return decode<DecodeArtUpdate>;
    case PKT_Id3E: return decode<DecodeEditData3E>;
    case PKT_Id3F: return decode<DecodeEditData3F>;
    case PKT_Id40: return decode<DecodeEditData40>;
    case PKT_Id43: return decode<DecodeEditData43>;
    case PKT_Id44: return decode<DecodeEditData44>;
    case PKT_Id45: return decode<DecodeEditData45>;
    default: return nullptr;
    }
}

} // namespace

/**
 * Packets back to back: the id, then for a variable id its big-endian length; a packet is cut at
 * the input's end, as a damaged stream would give it. Each is decoded from a copy of exactly its
 * size; ids outside the group are passed over by their length.
 */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Drops are reported but not written: a log line per packet would cost more than the decoding.
    static const bool quiet = (KZReport::setStateForTests(true, false), true);
    (void)quiet;
    // With an edit server: tile data is decoded only then.
    EditServerAddress = 0x7F000001;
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
        if (const PacketHandler decoder = decoderOf(id)) {
            const std::vector<uint8_t> packet(data + at, data + at + length);
            decoder(packet.data(), length);
        }
        at += length;
    }
    return 0;
}
