/** @file Fuzz target: a stream of server packets through the decoders of secure trade, the vendor buy and sell lists, the buy result and the skills list. */
#include "client/net/packets_trade.h"
#include "fuzz/net/packet_stream_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using packetfuzz::decode;
    return packetfuzz::run(data, size, [](const uint8_t* packet, size_t length) {
        switch (packet[0]) {
        case PKT_SecureTrade: return decode(DecodeSecureTrade, packet, length);
        case PKT_BuyList: return decode(DecodeBuyList, packet, length);
        case PKT_SellList: return decode(DecodeSellList, packet, length);
        case PKT_BuyItems: return decode(DecodeBuyResult, packet, length);
        case PKT_Skills: return decode(DecodeSkills, packet, length);
        default: return;
        }
    });
}
