/** @file Fuzz target: a stream of server packets through the extended command packet's reader: walk keys, mail, gump closes, the party, the map and item properties. */
#include "client/net/packets_extended.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_ExtendedCommand: return decoder<DecodeExtendedCommand>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return packetfuzz::run(data, size, decoderOf);
}
