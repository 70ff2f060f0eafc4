/** @file The server packet handler table and the unknown-packet report. */
#include "client/net/packet_dispatch.h"

#include "client/core/kz_report.h"
#include "client/net/client_sock.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_table.h"
#include "platform/message_box/message_box.h"

#include <cstdio>

namespace {

PacketHandler g_handlers[256];
bool g_standInLogged[256];
bool g_unknownShown = false;

void ignoredPacket(const uint8_t*, size_t) {}

/** Until its subsystem installs the real handler, a packet of the id is consumed with one log line. */
void standIn(const uint8_t* packet, size_t length)
{
    if (g_standInLogged[packet[0]])
        return;
    g_standInLogged[packet[0]] = true;
    const char* name = PacketName(packet[0]);
    KZReport::message("PacketManager: no handler yet for %s (0x%02X, %zu bytes); packets of this id are dropped.\n",
                      name != nullptr ? name : "?", packet[0], length);
}

// The ids a secondary connection passes on in the game phase (PassesSecondaryFilter); it drops
// every other packet before the statistics. A secondary connection is a background shard, one the
// player is logged into but not looking at: the world, the windows and the speech on the screen
// are the active shard's, and its packets of those kinds would land on them. It may send what
// carries its own connection and login through (pause, keep-alive, relay, character list, login
// confirm, the version exchange, and the extended commands, which keep what is the connection's
// in its record) and the game masters' global page queue, which spans the shards. The two
// unnamed ids have no packet in the client: they pass on to the unknown-packet report, as on the
// active connection.
constexpr uint8_t kSecondaryIds[] = {
    0x0E,                  // unnamed
    PKT_LoginConfirm,      // fills the connection's record only
    PKT_PauseControl,      // pauses and resumes this connection's own stream
    0x35,                  // unnamed
    PKT_Ping,              // the keep-alive's answer
    PKT_RelayToGameServer, // hands the connection on to its game server
    PKT_CharacterList,     // the shard's characters, to play one there
    PKT_ClientVersion,
    PKT_VersionQuery,
    PKT_ExtendedCommand,   // walk keys and the like go to the connection's record
    PKT_PageQueueDetails,
    PKT_PageQueueCount,
};

struct StartTable {
    StartTable() { ResetPacketHandlers(); }
};
const StartTable g_startTable;

} // namespace

void SetPacketHandler(uint8_t id, PacketHandler handler)
{
    g_handlers[id] = handler;
}

PacketHandler GetPacketHandler(uint8_t id)
{
    return g_handlers[id];
}

void ResetPacketHandlers()
{
    for (int id = 0; id < 256; ++id) {
        g_standInLogged[id] = false;
        switch (PacketRoleOf(static_cast<uint8_t>(id))) {
        case PacketRole::Handled: g_handlers[id] = standIn; break;
        case PacketRole::Ignored: g_handlers[id] = ignoredPacket; break;
        // The connection acts on the pause packet before it looks up a handler; its entry is
        // there for callers that run the table's handler of an id directly.
        case PacketRole::Connection: g_handlers[id] = ignoredPacket; break;
        case PacketRole::None: g_handlers[id] = nullptr; break;
        }
    }
}

bool PassesSecondaryFilter(uint8_t id)
{
    for (const uint8_t background : kSecondaryIds)
        if (background == id)
            return true;
    return false;
}

void ReportUnknownPacket(uint8_t id)
{
    char text[64];
    std::snprintf(text, sizeof text, "Unknown Packet: %d (last packet %d)", id, Connections().lastPacketId);
    // A server can send unknown packets in a stream: a box for each would hold the client up.
    if (!g_unknownShown) {
        g_unknownShown = true;
        platform::showMessageBox("Oops", text);
    }
    KZReport::warning("%s\n", text);
}

void ResetUnknownPacketReport()
{
    g_unknownShown = false;
}

PacketIn OpenPacket(const uint8_t* packet, size_t length)
{
    PacketIn in;
    in.bytes = packet;
    in.length = length;
    if (length == 0 || packet == nullptr) {
        in.payload = ByteReader().sub(1);
        return in;
    }
    in.id = packet[0];
    // The framer never cuts a packet short of its header or table length, but a decoder never trusts that.
    if (length < (IsVariableLengthId(packet[0]) ? 3u : PacketTableLength(packet[0])))
        in.payload = ByteReader().sub(1);
    else
        in.payload = PacketPayload(packet, length);
    return in;
}

void DropPacket(const uint8_t* packet, size_t length, const char* why)
{
    const char* name = length > 0 ? PacketName(packet[0]) : nullptr;
    KZReport::message("PacketManager: %s (0x%02X, %zu bytes) dropped: %s.\n", name != nullptr ? name : "?",
                      length > 0 ? packet[0] : 0, length, why);
}
