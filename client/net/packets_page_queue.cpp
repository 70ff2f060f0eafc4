/** @file The page queue packets: decoding what the server sends. */
#include "client/net/packets_page_queue.h"

namespace {

/** A length-prefixed 8-bit text (the length is the byte before it). */
std::string shortText(ByteReader& r)
{
    const uint8_t length = r.u8();
    std::string text;
    for (uint8_t i = 0; i < length && r.has(1); ++i)
        text.push_back(static_cast<char>(r.u8()));
    if (text.size() < length)
        r.skip(length); // past the end: the reader fails and the packet is dropped as short
    return text;
}

} // namespace

bool DecodePageQueueCount(PacketIn& in, PageQueueCountPacket& out)
{
    ByteReader& r = in.payload;
    r.skip(2);
    out.count = r.u32be();
    return true;
}

bool DecodePageQueueCall(PacketIn& in, PageQueueCallPacket& out)
{
    ByteReader& r = in.payload;
    r.skip(4);
    out.callId = r.u32be();
    if (r.failed() || out.callId == kNoPageCall)
        return true;
    out.account = r.u32be();
    out.customerSerial = r.u32be();
    out.mobileSerial = r.u32be();
    out.customerName = shortText(r);
    out.value16 = r.u16be();
    out.shardName = shortText(r);
    out.callTime = r.u32be();
    out.map = r.u16be();
    out.x = r.u32be();
    out.y = r.u32be();
    out.z = r.s32be();
    out.volume = r.u32be();
    out.rank = r.u32be();
    out.value32 = r.u32be();
    out.callType = r.u32be();
    out.flag = r.u8();
    for (int i = 0; i < 3; ++i)
        out.tag.push_back(static_cast<char>(r.u8()));
    const uint16_t units = r.u16be();
    if (r.failed())
        return true;
    if (!r.has(size_t{2} * units))
        return in.refuse("page text longer than the packet");
    out.text.reserve(units);
    for (uint16_t i = 0; i < units; ++i)
        out.text.push_back(static_cast<char16_t>(r.u16le()));
    return true;
}
