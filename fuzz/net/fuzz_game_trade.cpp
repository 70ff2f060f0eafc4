/** @file Fuzz target: a stream of server packets through the decoders of secure trade, the vendor buy and sell lists, the buy result and the skills list. */
#include "client/net/packets_trade.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_SecureTrade: return decoder<DecodeSecureTrade>;
    case PKT_BuyList: return decoder<DecodeBuyList>;
    case PKT_SellList: return decoder<DecodeSellList>;
    case PKT_BuyItems: return decoder<DecodeBuyResult>;
    case PKT_Skills: return decoder<DecodeSkills>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return packetfuzz::run(data, size, decoderOf);
}
