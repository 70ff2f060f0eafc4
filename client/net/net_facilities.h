/** @file What the network code takes from the platform (sockets, name look-up) and what it asks of the higher subsystems. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/service_slot.h"
#include "platform/net/host_resolver.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/udp_socket.h"

class CServerSession;

/**
 * The platform facilities every connection is made with. Real by default; tests install fakes
 * or a resolver of their own and put the real ones back with ResetNetFacilities().
 */
struct NetFacilities {
    std::function<std::unique_ptr<platform::TcpSocket>()> makeTcpSocket;
    std::function<std::unique_ptr<platform::UdpSocket>()> makeUdpSocket;
    platform::HostResolver* resolver = nullptr;
};
NetFacilities& netFacilities();
void ResetNetFacilities();

/** One item of the connection menu. */
struct SessionMenuItem {
    std::string text;
    bool greyed = false;
    int32_t connectionId = 0;
};

/**
 * What the connection code asks of the world, the renderer and the gumps. The default does
 * nothing, except where a method says what it does instead.
 */
class NetHost {
public:
    virtual ~NetHost() = default;
    /** The loss procedure's one frame (by default the game tick's drawing). */
    virtual void DrawFrame();
    /** Deletes the gump of an item being dragged, before the "Connection lost" notice. */
    virtual void DeleteDragGump() {}
    /** A system line in the world view (hue 0, font 3); by default the core's system text. */
    virtual void SystemMessage(const char* text);
    /**
     * Releases the world for a server switch (its windows, worn items, other objects, map window,
     * walk state) while the connection left behind is still the active one, then runs `then`,
     * which makes another one active. By default at once.
     */
    virtual void DropWorldForServerSwitch(std::function<void()> then) { then(); }
    /** Puts an entry's saved player state back onto the player (serial, state byte, block, view). */
    virtual void RestorePlayerState(const CServerSession& /*session*/) {}
    /** Copies the player's state (position, direction, state byte, view, block) into an entry. */
    virtual void SavePlayerState(CServerSession& /*session*/) {}
    /**
     * At a switch: the name of the character played goes with the entry left (when there is one),
     * and the one switched to brings its own, once it knows it.
     */
    virtual void SwitchPlayedCharacter(CServerSession* /*left*/, const CServerSession& /*to*/) {}
    /**
     * Shows the connection menu at the pointer; once the user picks an item, `chosen` runs with its
     * index (never when the menu goes without a choice). By default no menu shows.
     */
    virtual void ShowSessionMenu(const std::vector<SessionMenuItem>& /*items*/, std::function<void(int index)> /*chosen*/)
    {
    }
    /** A message of the message service, zero unit excluded. */
    virtual void MessageServiceMessage(const char16_t* /*text*/, size_t /*units*/) {}
};
ServiceSlot<NetHost>& netHostSlot();
NetHost& netHost();
