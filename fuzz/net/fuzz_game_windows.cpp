/** @file Fuzz target: a stream of server packets through the readers of books, bulletin boards, paperdolls, signs, server gumps, map courses and region texts. */
#include "client/net/packets_windows.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_BookHeader: return decoder<DecodeBookHeader>;
    case PKT_BookPages: return decoder<DecodeBookPages>;
    case PKT_BulletinBoard: return decoder<DecodeBulletinBoard>;
    case PKT_OpenPaperdoll: return decoder<DecodeOpenPaperdoll>;
    case PKT_Profile: return decoder<DecodeProfile>;
    case PKT_Id8B: return decoder<DecodeSign>;
    case PKT_GenericGump: return decoder<DecodeGenericGump>;
    case PKT_MapCourse: return decoder<DecodeMapCourse>;
    case PKT_RegionInfo: return decoder<DecodeRegionInfo>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return packetfuzz::run(data, size, decoderOf);
}
