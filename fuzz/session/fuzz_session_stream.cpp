/** @file Fuzz targets: a stream of mixed server packets, coded as the game server codes them, through the game connection, the dispatcher and every applier, into a client standing in a world, with client actions between the packets; sent once, or many times into the same world. */
#include "client/core/config_store.h"
#include "client/net/client_sock.h"
#include "client/net/huffman.h"
#include "fuzz/net/net_fuzz_setup.h"
#include "fuzz/session/client_in_world.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// How many times an input's stream is sent into one world: more than once in the repeating
// target, so that what the client keeps from packet to packet adds up under the fuzzer's limits.
#ifndef KZ_FUZZ_REPEATS
#define KZ_FUZZ_REPEATS 1
#endif

namespace {

/** Appends a packet in the game stream's coding: the codes of its bytes, the end code, zero bits to the byte's end. */
void huffmanEncode(const uint8_t* packet, size_t length, std::vector<uint8_t>& out)
{
    uint32_t pending = 0; // bits not yet written, at the low end
    int count = 0;
    const auto put = [&](const HuffmanCode& code) {
        for (int bit = static_cast<int>(code.bits) - 1; bit >= 0; --bit) {
            pending = pending << 1 | ((code.code >> bit) & 1u);
            if (++count == 8) {
                out.push_back(static_cast<uint8_t>(pending));
                pending = 0;
                count = 0;
            }
        }
    };
    for (size_t i = 0; i < length; ++i)
        put(kHuffmanCodes[packet[i]]);
    put(kHuffmanCodes[kHuffmanEndSymbol]);
    if (count > 0)
        out.push_back(static_cast<uint8_t>(pending << (8 - count)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    worldfuzz::startClientOnce();
    if (size < 1)
        return 0;
    // Byte 0: the windows open in the world (see enterWorld), and in its low bits the size of the
    // slices the stream arrives in.
    CClientSock* connection = worldfuzz::enterWorld(data[0]);
    // Every other input (an odd length) comes as from an edit server, whose data packets (tile
    // data among them) are taken only then; the connection keeps the game stream's coding.
    EditServerAddress = (size & 1) != 0 ? 0x7F000001 : 0;
    const size_t slice = static_cast<size_t>(data[0] & 0x0F) * 64 + 1;
    static std::vector<uint8_t> stream; // keeps its room from input to input
    size_t sent = 0;                    // bytes of the stream so far, for the receive key's XOR
    const int64_t entered = worldfuzz::heldBytes();
    for (int pass = 0; pass < KZ_FUZZ_REPEATS; ++pass) {
        worldfuzz::forEachRun(data + 1, size - 1, [&](const uint8_t* run, size_t length) {
            stream.clear();
            for (size_t at = 0; at < length;) {
                const size_t n = worldfuzz::framedLength(run + at, length - at);
                huffmanEncode(run + at, n, stream);
                at += n;
            }
            const uint8_t* key = connection->ReceiveKey();
            for (uint8_t& b : stream)
                b ^= key[sent++ % 16];
            worldfuzz::guarded([&] { netfuzz::feed(connection, stream.data(), stream.size(), slice); });
        });
    }
    // Each kind of thing a server makes the client keep stays within its budget however often it
    // is sent, and a stream's kinds together within the world's: the whole heap counted, as the
    // held-budget table counts it, whether the stream is sent once or many times.
    const int64_t held = worldfuzz::heldBytes() - entered;
    if (held > worldfuzz::kWorldHeldBytesBudget) {
        std::fprintf(stderr, "fuzz: the world holds %lld bytes more after %d passes of the input, past %lld\n",
                     static_cast<long long>(held), KZ_FUZZ_REPEATS,
                     static_cast<long long>(worldfuzz::kWorldHeldBytesBudget));
        std::abort();
    }
    worldfuzz::leaveWorld();
    EditServerAddress = 0;
    return 0;
}
