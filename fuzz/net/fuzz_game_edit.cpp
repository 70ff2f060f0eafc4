/** @file Fuzz target: a stream of server packets through the decoders of the edit-server data: multi and skill data, tile data and art updates, the edit records. */
#include "client/core/config_store.h"
#include "client/net/packets_edit.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_VersionedData92: return decoder<DecodeMultiData>;
    case PKT_VersionedData94: return decoder<DecodeSkillData>;
    case PKT_TileDataUpdate: return decoder<DecodeTileDataUpdate>;
    case PKT_Id42: return decoder<DecodeArtUpdate>;
    case PKT_Id3E: return decoder<DecodeEditData3E>;
    case PKT_Id3F: return decoder<DecodeEditData3F>;
    case PKT_Id40: return decoder<DecodeEditData40>;
    case PKT_Id43: return decoder<DecodeEditData43>;
    case PKT_Id44: return decoder<DecodeEditData44>;
    case PKT_Id45: return decoder<DecodeEditData45>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With an edit server: tile data is decoded only then.
    EditServerAddress = 0x7F000001;
    return packetfuzz::run(data, size, decoderOf);
}
