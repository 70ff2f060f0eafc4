/** @file Fuzz target: a stream of server packets through the decoders of the page queue's count and calls. */
#include "client/net/packets_page_queue.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_PageQueueCount: return decoder<DecodePageQueueCount>;
    case PKT_PageQueueDetails: return decoder<DecodePageQueueCall>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return packetfuzz::run(data, size, decoderOf);
}
