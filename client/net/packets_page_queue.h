/** @file The game master's page queue packets as decoded values: 0xCB (the count) and 0xC3 (one call). */
#pragma once

#include "client/net/packet_dispatch.h"

#include <cstdint>
#include <string>

/** 0xCB: the calls in the global queue that the game master may answer. */
struct PageQueueCountPacket {
    uint32_t count = 0;
};
bool DecodePageQueueCount(PacketIn& in, PageQueueCountPacket& out);

/** The call id of a 0xC3 that says the queue holds nothing for this game master. */
inline constexpr uint32_t kNoPageCall = 0xFFFFFFFF;
/** The mobile serial of a customer who is offline. */
inline constexpr uint32_t kCustomerOffline = 0xFFFFFFFF;

/** 0xC3: one call of the page queue, kept whole as the current call. */
struct PageQueueCallPacket {
    uint32_t callId = kNoPageCall;
    uint32_t account = 0;
    uint32_t customerSerial = 0;
    uint32_t mobileSerial = kCustomerOffline;
    std::string customerName;
    uint16_t value16 = 0;
    std::string shardName;
    uint32_t callTime = 0;
    uint16_t map = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    int32_t z = 0;
    uint32_t volume = 0;
    uint32_t rank = 0;
    uint32_t value32 = 0;
    uint32_t callType = 0;
    uint8_t flag = 0;
    std::string tag;
    /** The page text, sent little-endian inside the big-endian packet. */
    std::u16string text;

    bool operator==(const PageQueueCallPacket&) const = default;
};
/**
 * Reads a call field by field; a call id of -1 is complete by itself (nothing else is read). A
 * packet that ends before its fields do is dropped as short.
 */
bool DecodePageQueueCall(PacketIn& in, PageQueueCallPacket& out);
