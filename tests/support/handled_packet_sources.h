/**
 * @file Server packets for every handled id of the packet table, written for the scripted shard's
 * player: a source of the largest packets of each kind of thing a server can make the client keep,
 * and a packet filled to its length for every other handled id.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

/** The player the packets are written for (the scripted shard's), the mobile beside it and its backpack. */
inline constexpr uint32_t kSourcePlayer = 0x101, kSourceNeighbour = 0x202, kSourceBackpack = 0x40000001;
/** The player's cell. */
inline constexpr uint16_t kSourceX = 30, kSourceY = 24;

/** A source of packets: packet(i) is the i-th of a run; the first packets of a run make what the later ones act on. */
struct PacketSource {
    /** The id of the packet that makes the client keep something (the others of the row lead to it). */
    uint8_t id;
    std::string what;
    std::function<Bytes(uint32_t)> packet;
    /** How often the held-budget check sends it. */
    uint32_t times;
};

/** Every kind of thing a server can make the client keep, with its largest packet and how often it is sent. */
const std::vector<PacketSource>& ServerPacketSources();
/**
 * Rows of their own for the ids whose sub-commands act differently, drawn from the lists the
 * client reads them by: the extended command's sub-commands and party operations it reads, the
 * kinds of chat message and of skills packet it tells apart (every value of a kind in turn).
 */
const std::vector<PacketSource>& SubCommandPacketSources();
/**
 * A fixed id's packet filled to its length, a variable id's to the largest length a packet has:
 * a fresh serial (0x40400000 + i) after the id (and the length), every other byte 'A'.
 */
Bytes FilledPacket(uint8_t id, uint32_t i);
/** The handled ids no source makes: each has its filled packet. */
const std::vector<uint8_t>& FilledPacketIds();
/** The hued effect that lasts longest, at the player's feet. */
Bytes LongestEffect(uint8_t type);

} // namespace testsupport
