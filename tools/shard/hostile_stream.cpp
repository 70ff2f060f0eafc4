/** @file A hostile server's stream: random packets framed or not by the packet table. */
#include "tools/shard/hostile_stream.h"

#include "client/net/packet_table.h"

#include <algorithm>

namespace hostile {

namespace {

/** xorshift32: the same stream for a seed on every machine. */
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
};

/** A field value a hostile server likes: an extreme, a small count, a serial the client holds. */
uint32_t hostileValue(Random& r, const std::vector<uint32_t>& serials)
{
    switch (r.below(8)) {
    case 0: return 0;
    case 1: return 0xFFFFFFFFu;
    case 2: return 0x7FFFFFFFu + r.below(3);
    case 3: return 1 + r.below(8);
    case 4: return serials.empty() ? r.next() : serials[r.below(static_cast<uint32_t>(serials.size()))];
    case 5: return 0x8000u + r.below(0x8000);
    default: return r.next();
    }
}

void putBody(Random& r, Bytes& out, size_t length, const std::vector<uint32_t>& serials)
{
    while (out.size() < length) {
        switch (r.below(4)) {
        case 0: { // a big-endian word or long
            const uint32_t v = hostileValue(r, serials);
            const int width = r.below(2) != 0 ? 4 : 2;
            for (int i = width - 1; i >= 0 && out.size() < length; --i)
                out.push_back(static_cast<uint8_t>(v >> (8 * i)));
            break;
        }
        case 1: // text without an end
            for (uint32_t n = 1 + r.below(40); n > 0 && out.size() < length; --n)
                out.push_back(static_cast<uint8_t>('A' + r.below(26)));
            break;
        default: out.push_back(static_cast<uint8_t>(r.next())); break;
        }
    }
}

uint8_t handledId(Random& r)
{
    for (;;) {
        const auto id = static_cast<uint8_t>(r.below(kPacketIdCount));
        if (PacketRoleOf(id) == PacketRole::Handled || PacketRoleOf(id) == PacketRole::Ignored)
            return id;
    }
}

Bytes framed(Random& r, uint8_t id, size_t length, const std::vector<uint32_t>& serials)
{
    Bytes out{id};
    if (IsVariableLengthId(id)) {
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(length));
    }
    putBody(r, out, length, serials);
    return out;
}

} // namespace

std::vector<Bytes> Stream(uint32_t seed, size_t count, const std::vector<uint32_t>& serials)
{
    Random r(seed);
    std::vector<Bytes> out;
    for (size_t i = 0; i + 1 < count; ++i) {
        const uint8_t id = handledId(r);
        const bool variable = IsVariableLengthId(id);
        const size_t tableLength = variable ? 0 : PacketTableLength(id);
        switch (r.below(10)) {
        case 0: { // a variable packet whose length field says more or less than it holds
            const uint8_t v = variable ? id : 0xBF;
            Bytes p = framed(r, v, 3 + r.below(200), serials);
            const uint32_t said = r.below(2) != 0 ? r.below(0x10000) : static_cast<uint32_t>(p.size()) + 1;
            p[1] = static_cast<uint8_t>(said >> 8);
            p[2] = static_cast<uint8_t>(said);
            out.push_back(std::move(p));
            break;
        }
        case 1: { // a fixed packet cut short or run long: what follows is read out of phase
            Bytes p = framed(r, id, variable ? 3 + r.below(64) : std::max<size_t>(tableLength, 1), serials);
            const long resized = static_cast<long>(p.size()) + static_cast<long>(r.below(9)) - 4;
            p.resize(static_cast<size_t>(std::max(1L, resized)));
            out.push_back(std::move(p));
            break;
        }
        case 2: // a large variable packet
            out.push_back(framed(r, variable ? id : 0xBF, 3 + r.below(0x4000), serials));
            break;
        default: // framed as the table says, hostile inside
            out.push_back(framed(r, id, variable ? 3 + r.below(400) : tableLength, serials));
            break;
        }
    }
    if (count > 0)
        out.push_back(framed(r, 0x41, 3 + r.below(2000), serials));
    return out;
}

} // namespace hostile
