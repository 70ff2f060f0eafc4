/** @file Fuzz target: a stream of server packets through the decoders of the chat messages, the chat lines and the server's open-chat answer. */
#include "client/net/packets_chat.h"
#include "fuzz/net/packet_stream_fuzz.h"

namespace {

PacketHandler decoderOf(uint8_t id)
{
    using packetfuzz::decoder;
    switch (id) {
    case PKT_ChatMessage: return decoder<DecodeChatMessage>;
    case PKT_ChatCommand: return decoder<DecodeChatLine>;
    case PKT_OpenChat: return decoder<DecodeOpenChatReply>;
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return packetfuzz::run(data, size, decoderOf);
}
