/** @file Fuzz target: a stream of server packets through the decoders of target requests and previews, pickers, prompts, queries, name answers and walk-to. */
#include "client/net/packets_targets.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_Target: return decoder<DecodeTargetRequest>;
    case PKT_MultiPlacement: return decoder<DecodeMultiPlacement>;
    case PKT_TargetWithPreview: return decoder<DecodeTargetWithPreview>;
    case PKT_PickerMenu: return decoder<DecodePickerMenu>;
    case PKT_HuePicker: return decoder<DecodeHuePicker>;
    case PKT_Prompt: return decoder<DecodePrompt>;
    case PKT_UnicodePrompt: return decoder<DecodeUnicodePrompt>;
    case PKT_StringQuery: return decoder<DecodeStringQuery>;
    case PKT_MobileName: return decoder<DecodeMobileName>;
    case PKT_WalkToLocation: return decoder<DecodeWalkToLocation>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return packetfuzz::run(data, size, decoderOf);
}
