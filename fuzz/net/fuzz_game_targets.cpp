/** @file Fuzz target: a stream of server packets through the decoders of target requests and previews, pickers, prompts, queries, name answers and walk-to. */
#include "client/net/packets_targets.h"
#include "fuzz/net/packet_stream_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using packetfuzz::decode;
    return packetfuzz::run(data, size, [](const uint8_t* packet, size_t length) {
        switch (packet[0]) {
        case PKT_Target: return decode(DecodeTargetRequest, packet, length);
        case PKT_MultiPlacement: return decode(DecodeMultiPlacement, packet, length);
        case PKT_TargetWithPreview: return decode(DecodeTargetWithPreview, packet, length);
        case PKT_PickerMenu: return decode(DecodePickerMenu, packet, length);
        case PKT_HuePicker: return decode(DecodeHuePicker, packet, length);
        case PKT_Prompt: return decode(DecodePrompt, packet, length);
        case PKT_UnicodePrompt: return decode(DecodeUnicodePrompt, packet, length);
        case PKT_StringQuery: return decode(DecodeStringQuery, packet, length);
        case PKT_MobileName: return decode(DecodeMobileName, packet, length);
        case PKT_WalkToLocation: return decode(DecodeWalkToLocation, packet, length);
        default: return;
        }
    });
}
