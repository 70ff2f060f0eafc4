/** @file Shard connections: the connection list, the login server choice, opening, switching and closing connections. */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class SocketWaitList;
}

class CClientSock;

/** One open server connection and the player state kept for it while another one is active. */
class CServerSession {
public:
    std::string shardName;               // compared without regard to case
    std::string characterName;           // the character played on the connection
    int32_t characterSlot = -1;          // her slot on the account (-1: not known yet)
    CClientSock* connection = nullptr;   // not owned: the connection registry owns it
    int32_t playerSerial = -1;
    uint16_t x = 0, y = 0, z = 0;
    uint8_t viewByte = 0;
    int32_t viewValue = 0;
    uint8_t direction = 0;
    uint8_t state = 18;
    uint8_t playerBlock[20] = {};
    int32_t switchId = -1;
    bool closeFlag = false;
    /** Walk keys and the map index the server sent for this connection while another was active. */
    std::array<uint32_t, 5> walkKeys{};
    uint16_t mapIndex = 0;
    /** Values later subsystems keep per connection. */
    std::map<std::string, int32_t> savedData;
};

/** The connection list, in the order the main loop polls it. */
const std::vector<std::unique_ptr<CServerSession>>& ServerSessions();
/** A new entry for a connection, added at the end of the list. */
CServerSession& AddServerSession(CClientSock* connection, const char* shardName);
CServerSession* FindServerSession(const CClientSock* connection);
CServerSession* FindServerSessionByName(const char* shardName);
CServerSession* FirstServerSession();
void RemoveServerSession(CServerSession* session);
/** Removes every entry of a connection that is going away. */
void ForgetServerSessionsOf(const CClientSock* connection);
void ClearServerSessions();
/** The entry whose connection is being polled or dispatched; null between polls. */
CServerSession* CurrentServerSession();
void SetCurrentServerSession(CServerSession* session);

/** The login server ChooseServer picked (kept in the connection state, client_sock.h). */
struct ChosenServer {
    uint32_t address = 0;
    uint16_t port = 0;
    /** A server given by name: looked up at each connect (the address stays 0). */
    std::string host;
    /** The fixed edit server: its connections, and those it relays to, go plain (no seed, no cipher). */
    bool edit = false;
};

/** Fills the chosen login server from the primary (or, with the flag, the backup) list; non-zero when one was found. */
int ChooseServer(int backup);
/**
 * Makes the main connection when it has no socket, trying the login servers in turn from a random
 * one. 1 when it stands or its connect is under way, 0 when every login server failed at once.
 * `done` runs once with whether the connection came to stand: at once when that is known, else
 * from the poll that sees the last connect under way end. With a connect still under way (or no
 * `done`) the main connection stands in the connection list meanwhile.
 */
int ConnectToLoginServer(std::function<void(bool connected)> done = {});
/** The loss procedure's reconnect: a new main connection to the chosen login server and the account login again. */
void ReconnectToLoginServer();
/** Sends the account login (0x80) with the stored account name and password on the main connection. */
void SendAccountLogin(const char* account, const char* password, uint8_t flag);

int OpenServerSession(const char* shardName, int32_t switchId);
int OpenServerSessionByName(const char* shardName);
/** Switches to the connection with this id; -1 lets the user pick from the menu. */
void SwitchServerSession(int32_t connectionId);
/** The user picks a connection from the menu; the main loop closes it on its next pass. */
void MarkServerSessionClosed();
/**
 * The menu of connections (with markActive, the active one's state saved first and its item
 * greyed); `chosen` runs with the id of the connection the user picks, when the user picks one
 * that is not greyed.
 */
void ChooseServerSessionFromMenu(int markActive, std::function<void(int32_t connectionId)> chosen);
/** Drops the world of the active connection; `then` runs once it is gone (see NetHost). */
void DropWorldForServerSwitch(std::function<void()> then);
void ActivateServerSession(CServerSession& session);
void SaveActiveSessionState();
/** The shard of the world played: the active connection's (after a switch, the shard switched to), else the one the login chose. */
std::string PlayedShardName();

/** The main loop's walk: each entry in list order, its close flag honoured, then deletion of released connections. */
void PollServerSessions();
/** The main loop's poll of the message socket. */
void PollMessageSocket();
/** Adds every open connection and the message socket to the main loop's wait (both polls' sockets). */
void AddSessionSocketsToWait(platform::SocketWaitList& list);

class NetServices;
/** The core's view of the connections, which the client's wiring installs at start-up. */
NetServices& ConnectionNetServices();
