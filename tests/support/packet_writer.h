/** @file Writing server packets field by field for the tests, and showing bytes as hex. */
#pragma once

#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

/** Writes a server packet field by field; a variable id gets its length at bytes 1-2 from done(). */
class Pkt {
public:
    // Made whole rather than grown: GCC 12 at -O2 and above takes an insert after the first byte
    // for a copy past that byte's bounds (-Warray-bounds), a false alarm.
    explicit Pkt(uint8_t id) : bytes_(IsVariableLengthId(id) ? Bytes{id, 0, 0} : Bytes{id}) {}
    Pkt& u8(uint32_t v)
    {
        bytes_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Pkt& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Pkt& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    /** The text's bytes, then zeros to the width (no terminator when it fills the field). */
    Pkt& field(const std::string& text, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            u8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        return *this;
    }
    Pkt& text0(const std::string& text) { return field(text, text.size() + 1); }
    Pkt& raw(const std::string& text) { return field(text, text.size()); }
    Pkt& utf16z(const std::u16string& text)
    {
        for (char16_t c : text)
            u16(c);
        return u16(0);
    }
    Pkt& zeros(size_t n) { return field("", n); }
    Bytes done() const
    {
        Bytes out = bytes_;
        if (IsVariableLengthId(out[0])) {
            out[1] = static_cast<uint8_t>(out.size() >> 8);
            out[2] = static_cast<uint8_t>(out.size());
        }
        return out;
    }
    operator Bytes() const { return done(); }

private:
    Bytes bytes_;
};

/** A shard list (0xA8, key 0x22): the count field, then `present` entries named "Shard<i>" (the first `firstName` when given) with index i and time zone 0. */
inline Bytes NumberedShardList(uint16_t count, size_t present, const std::string& firstName = "")
{
    Pkt p(0xA8);
    p.u8(0x22).u16(count);
    for (size_t i = 0; i < present; ++i)
        p.u16(static_cast<uint32_t>(i)).field(i == 0 && !firstName.empty() ? firstName : "Shard" + std::to_string(i), 32)
            .u8(0).u8(0).u32(0);
    return p.done();
}

inline std::string hex(const Bytes& bytes)
{
    std::string out;
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

/**
 * A tile data group (0x41): the header, then `entries` entries whose first field (flags) is the
 * entry's index + base; groups from 512 on hold items, the ones below land.
 */
inline Bytes TileDataGroupPacket(uint32_t group, uint32_t base, size_t entries = 32)
{
    Pkt p(0x41);
    p.u32(group).u32(0x11223344);
    const bool items = group >= 512;
    for (size_t i = 0; i < entries; ++i) {
        p.u32(base + static_cast<uint32_t>(i));
        if (items)
            p.u8(1).u8(2).u32(3).u16(4).u16(5).u16(6).u8(7).field("item", 20);
        else
            p.u16(0x0102).field("land", 20);
    }
    return p;
}

/**
 * Runs a decoder over the packet from a buffer of exactly its size, as the dispatcher does: the
 * decoded struct, or nothing when the packet is dropped.
 */
template <class T>
std::optional<T> Decode(PacketDecoder<T> decoder, const Bytes& packet)
{
    auto copy = std::make_unique<uint8_t[]>(packet.size() > 0 ? packet.size() : 1);
    std::copy(packet.begin(), packet.end(), copy.get());
    T out{};
    if (!DecodePacket<T>(decoder, copy.get(), packet.size(), out))
        return std::nullopt;
    return out;
}

/** Why the decoder refused the packet, "quiet" when it dropped it silently, "" when it decoded. */
template <class T>
std::string RefusalOf(PacketDecoder<T> decoder, const Bytes& packet)
{
    auto copy = std::make_unique<uint8_t[]>(packet.size() > 0 ? packet.size() : 1);
    std::copy(packet.begin(), packet.end(), copy.get());
    PacketIn in = OpenPacket(copy.get(), packet.size());
    T out{};
    decoder(in, out);
    return in.quiet ? "quiet" : in.refusal != nullptr ? in.refusal : "";
}

} // namespace testsupport
