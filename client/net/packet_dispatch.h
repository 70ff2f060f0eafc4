/**
 * @file The handler table of server packets: one handler per id, the secondary-connection filter and the unknown-packet report.
 * A connection runs them in the steps of CClientSock::DispatchPacket (client_sock.h).
 */
#pragma once

#include "client/core/byte_reader.h"

#include <cstddef>
#include <cstdint>

/**
 * A server packet handler: the packet's bytes as received (byte 0 the id) and its length.
 * Handlers read the payload through PacketPayload (packet_buffer.h) and stop at the first
 * failed read; they run inside their connection's poll, on the main thread.
 */
using PacketHandler = void (*)(const uint8_t* packet, size_t length);

/** Installs the handler of an id (null: the id has none and reports as unknown). */
void SetPacketHandler(uint8_t id, PacketHandler handler);
PacketHandler GetPacketHandler(uint8_t id);
/**
 * Back to the start-up table, from the roles of the packet table (packet_table.h): ids whose
 * handlers later subsystems bring get a stand-in that logs the first packet of its id and does
 * nothing; ignored ids and the pause packet do nothing; the rest have none.
 */
void ResetPacketHandlers();

/** Whether a packet of this id may come through a connection other than the active one in the game phase (a background shard). */
bool PassesSecondaryFilter(uint8_t id);

/** "Unknown Packet: %d (last packet %d)": a message box the first time in a run, a log line after. */
void ReportUnknownPacket(uint8_t id);
/** Lets the next unknown packet show its box again (tests). */
void ResetUnknownPacketReport();

// ---- Decoders -----------------------------------------------------------------------------------
//
// A server packet is handled in two halves: a decoder here turns its bytes into a plain struct
// and touches nothing else; the session layer applies the struct to the world and the windows.
// The dispatcher runs the decoder and drops a packet that does not decode, with one log line.

/**
 * A received packet as its decoder sees it. `payload` starts after the id (and the length bytes of
 * a variable-length id) and fails at once when the packet is shorter than its header or than its
 * table length. A decoder reads every field through it; the packet is dropped when a read failed
 * or the decoder refused it.
 */
struct PacketIn {
    uint8_t id = 0;
    /** The packet as received (byte 0 the id); valid until the apply half returns. */
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    ByteReader payload;
    /** Why the decoder refused the packet (logged when it is dropped). */
    const char* refusal = nullptr;
    /** Set when the decoder drops the packet without a log line (a sub-command nobody handles). */
    bool quiet = false;

    /** Drops the packet with the reason; returns false so a decoder can `return in.refuse(...)`. */
    bool refuse(const char* why)
    {
        refusal = why;
        return false;
    }
    /** Drops the packet without a log line. */
    bool ignore()
    {
        quiet = true;
        return false;
    }
};

/** The decoder's view of a received packet. */
PacketIn OpenPacket(const uint8_t* packet, size_t length);
/** The one log line of a dropped packet: its name, id, length and the reason. */
void DropPacket(const uint8_t* packet, size_t length, const char* why);

template <class T>
using PacketDecoder = bool (*)(PacketIn& in, T& out);

/** Runs the decoder over the packet; false, after the drop's log line, when it does not decode. */
template <class T>
bool DecodePacket(PacketDecoder<T> decode, const uint8_t* packet, size_t length, T& out)
{
    PacketIn in = OpenPacket(packet, length);
    const bool decoded = decode(in, out);
    if (decoded && in.payload.ok())
        return true;
    if (!in.quiet)
        DropPacket(packet, length, in.refusal != nullptr ? in.refusal : "short");
    return false;
}

namespace packetdispatch {
template <class F>
struct DecodedOf;
template <class T>
struct DecodedOf<bool (*)(PacketIn&, T&)> {
    using type = T;
};

template <auto Decode, auto Apply>
void DecodeThenApply(const uint8_t* packet, size_t length)
{
    using Decoded = typename DecodedOf<decltype(Decode)>::type;
    Decoded decoded{};
    if (DecodePacket<Decoded>(Decode, packet, length, decoded))
        Apply(decoded);
}
} // namespace packetdispatch

/** Installs the handler of an id as a decoder and the apply half it feeds. */
template <auto Decode, auto Apply>
void SetPacketHandler(uint8_t id)
{
    SetPacketHandler(id, &packetdispatch::DecodeThenApply<Decode, Apply>);
}
