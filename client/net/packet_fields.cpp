/** @file Fields of received packets the decoders share and sending a built answer. */
#include "client/net/packet_fields.h"

#include "client/core/app.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_table.h"

#include <cstring>

namespace gamepackets {

namespace {
// Only ever incremented, so a caller keeps an earlier value and compares it with a later one; it
// wraps at 2^32.
uint32_t g_textCommandsSent = 0;
} // namespace

uint32_t textCommandsSent()
{
    return g_textCommandsSent;
}

void noteTextCommandSent()
{
    ++g_textCommandsSent;
}

void sendBuilt(uint8_t* packet)
{
    const uint16_t length = GetPacketLength(packet);
    // A variable-length id carries its total length big-endian in bytes 1-2: a length of 300
    // (0x012C) writes 0x01, then 0x2C.
    if (IsVariableLengthId(packet[0])) {
        packet[1] = static_cast<uint8_t>(length >> 8);
        packet[2] = static_cast<uint8_t>(length);
    }
    // Without a main connection the packet is neither sent nor counted.
    if (CPacketSink* connection = MainConnection()) {
        if (packet[0] == PKT_TextCommand)
            noteTextCommandSent();
        connection->SendPacket(packet, length);
    }
}

std::string text0(ByteReader& reader, size_t keep)
{
    // The cut comes after the read, so how far the reader moves does not depend on `keep`.
    std::string text = reader.zeroTerminated(reader.remaining());
    if (text.size() > keep)
        text.resize(keep);
    return text;
}

std::string fixedText(ByteReader& reader, size_t width, size_t keep)
{
    std::string text = reader.fixedString(width);
    if (text.size() > keep)
        text.resize(keep);
    return text;
}

void copyToSlot(char* slot, size_t size, const std::string& text)
{
    // At most size - 1 bytes are copied and the rest is zeroed: "hello" into a 4-byte slot becomes
    // "hel" and a zero.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(slot, text.data(), n);
    std::memset(slot + n, 0, size - n);
}

} // namespace gamepackets
