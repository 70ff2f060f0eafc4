/** @file The page queue's server packets as a shard writes them: 0xCB (the count) and 0xC3 (one call, its text little-endian). */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

/** The fields of one call; the defaults make a call of the shard "Brindle". */
struct PageCallFields {
    uint32_t callId = 42;
    uint32_t account = 7;
    uint32_t customerSerial = 0x1234;
    uint32_t mobileSerial = 0x5678;
    std::string customerName = "Ann";
    uint16_t value16 = 9;
    std::string shardName = "Brindle";
    uint32_t callTime = 3725;
    uint16_t map = 0;
    uint32_t x = 1500;
    uint32_t y = 1600;
    int32_t z = -5;
    uint32_t volume = 3;
    uint32_t rank = 2;
    uint32_t value32 = 0;
    uint32_t callType = 0;
    uint8_t flag = 1;
    std::string tag = "ABC";
    std::u16string text = u"I am stuck";
};

inline void PutBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> PageQueueCountBytes(uint32_t count)
{
    std::vector<uint8_t> p = {0xCB, 0, 0};
    PutBigEndian(p, count, 4);
    return p;
}

/** A whole 0xC3 (names of at most 255 bytes; the tag is written as 3 bytes, zero-filled). */
inline std::vector<uint8_t> PageQueueCallBytes(const PageCallFields& f)
{
    std::vector<uint8_t> p = {0xC3, 0, 0, 0, 0, 0, 0};
    PutBigEndian(p, f.callId, 4);
    PutBigEndian(p, f.account, 4);
    PutBigEndian(p, f.customerSerial, 4);
    PutBigEndian(p, f.mobileSerial, 4);
    p.push_back(static_cast<uint8_t>(f.customerName.size()));
    p.insert(p.end(), f.customerName.begin(), f.customerName.end());
    PutBigEndian(p, f.value16, 2);
    p.push_back(static_cast<uint8_t>(f.shardName.size()));
    p.insert(p.end(), f.shardName.begin(), f.shardName.end());
    PutBigEndian(p, f.callTime, 4);
    PutBigEndian(p, f.map, 2);
    PutBigEndian(p, f.x, 4);
    PutBigEndian(p, f.y, 4);
    PutBigEndian(p, static_cast<uint32_t>(f.z), 4);
    PutBigEndian(p, f.volume, 4);
    PutBigEndian(p, f.rank, 4);
    PutBigEndian(p, f.value32, 4);
    PutBigEndian(p, f.callType, 4);
    p.push_back(f.flag);
    for (size_t i = 0; i < 3; ++i)
        p.push_back(i < f.tag.size() ? static_cast<uint8_t>(f.tag[i]) : 0);
    PutBigEndian(p, f.text.size(), 2);
    for (char16_t unit : f.text) {
        p.push_back(static_cast<uint8_t>(unit));
        p.push_back(static_cast<uint8_t>(unit >> 8));
    }
    p[1] = static_cast<uint8_t>(p.size() >> 8);
    p[2] = static_cast<uint8_t>(p.size());
    return p;
}

} // namespace testsupport
