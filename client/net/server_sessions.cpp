/** @file The connection list, the login server choice, and opening, switching and closing shard connections. */
#include "client/net/server_sessions.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/net_services.h"
#include "client/core/player_files.h"
#include "client/core/shared_functions.h"
#include "client/net/client_sock.h"
#include "client/net/net_facilities.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_builders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {

std::vector<std::unique_ptr<CServerSession>>& sessions()
{
    return Connections().sessions;
}

bool sameName(const std::string& a, const char* b)
{
    const std::string other = b != nullptr ? b : "";
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void systemMessage(const char* text)
{
    netHost().SystemMessage(text);
}

/**
 * An entry's server: a numeric address as it is; a host name is only noted, for the connect to
 * look it up while the main loop goes on.
 */
ChosenServer entryServer(const LoginServerEntry& entry)
{
    ChosenServer chosen;
    if (entry.host[0] == 0) {
        chosen.address = entry.address;
        chosen.port = entry.port;
        return chosen;
    }
    const std::string text = std::string(entry.host) + "," + std::to_string(entry.port);
    SplitConfigHost(text.c_str(), chosen.host, chosen.port);
    return chosen;
}

/** Makes a connection to the chosen server; null (and nothing kept) when it fails. */
CClientSock* connectChosen()
{
    CClientSock* connection = CreateConnection();
    const ChosenServer chosen = Connections().chosenLoginServer;
    const int started =
        chosen.host.empty() ? connection->Connect(chosen.address, chosen.port) : connection->ConnectToHost(chosen.host, chosen.port);
    if (started != 0)
        return connection;
    ReleaseConnection(connection);
    return nullptr;
}

} // namespace

// ---- The list -------------------------------------------------------------------------------

const std::vector<std::unique_ptr<CServerSession>>& ServerSessions()
{
    return sessions();
}

CServerSession& AddServerSession(CClientSock* connection, const char* shardName)
{
    auto session = std::make_unique<CServerSession>();
    session->connection = connection;
    session->shardName = shardName != nullptr ? shardName : "";
    sessions().push_back(std::move(session));
    return *sessions().back();
}

CServerSession* FindServerSession(const CClientSock* connection)
{
    for (const auto& session : sessions())
        if (session->connection == connection)
            return session.get();
    return nullptr;
}

CServerSession* FindServerSessionByName(const char* shardName)
{
    for (const auto& session : sessions())
        if (sameName(session->shardName, shardName))
            return session.get();
    return nullptr;
}

CServerSession* FirstServerSession()
{
    return sessions().empty() ? nullptr : sessions().front().get();
}

void RemoveServerSession(CServerSession* session)
{
    if (session == Connections().current)
        Connections().current = nullptr;
    std::erase_if(sessions(), [session](const std::unique_ptr<CServerSession>& s) { return s.get() == session; });
}

void ForgetServerSessionsOf(const CClientSock* connection)
{
    while (CServerSession* session = FindServerSession(connection))
        RemoveServerSession(session);
}

void ClearServerSessions()
{
    sessions().clear();
    Connections().current = nullptr;
}

CServerSession* CurrentServerSession()
{
    return Connections().current;
}

void SetCurrentServerSession(CServerSession* session)
{
    Connections().current = session;
}

// ---- The login server -----------------------------------------------------------------------

int ChooseServer(int backup)
{
    KZReport::print("File:%s, Function:ChooseServer: begin.\n", __FILE__);
    g_bInGame = false;
    if (CClientSock* main = ActiveConnection()) {
        main->loginCipherOff = 0;
        main->gamePhase = 0;
    }
    if (EditServerGiven()) {
        Connections().chosenLoginServer = ChosenServer{EditServerAddress, EditServerPort, EditServerHost, true};
        return 1;
    }
    LoginServerList& list = backup != 0 ? BackupLoginServers : LoginServers;
    if (list.current < 0 || list.current >= list.count) {
        Quitting = 1;
        Connections().quiet = 1;
        return 0;
    }
    if (backup == 0 && list.current == 0)
        KZReport::print("ChooseServer: trying the first login server. Does login.cfg exist beside the client, and does "
                        "it hold a line such as LoginServer=login.example.net,7775 (a host and the port 7775)?\n");
    Connections().chosenLoginServer = entryServer(list.entries[list.current]);
    return 1;
}

namespace {

/**
 * Tries the login servers from `index` on, `tries` of them at most, until a connect stands or is
 * under way; that connection becomes the main one. A connect that fails later goes on with the
 * next server. `done` runs once, with whether a connection came to stand.
 */
int tryLoginServers(int index, int tries, const std::function<void(bool connected)>& done)
{
    const int count = LoginServers.count;
    for (; tries > 0; --tries) {
        LoginServers.current = index;
        index = (index + 1) % count;
        if (ChooseServer(0) == 0)
            continue;
        CClientSock* connection = connectChosen();
        if (connection == nullptr)
            continue;
        if (CClientSock* main = ActiveConnection(); main != nullptr && main != connection) {
            ForgetServerSessionsOf(main);
            ReleaseConnection(main);
        }
        connection->loginCipherOff = 0;
        connection->gamePhase = 0;
        CServerSession& session = AddServerSession(connection, nullptr);
        SetActiveConnection(connection);
        SetCurrentServerSession(&session);
        if (!connection->Connecting()) {
            if (done)
                done(true);
            return 1;
        }
        // A connect under way: the caller goes on once it stands, or the next server is tried.
        connection->OnConnected([done] {
            if (done)
                done(true);
        });
        connection->OnConnectFailed([connection, index, tries, done] {
            ForgetServerSessionsOf(connection);
            ReleaseConnection(connection);
            if (tryLoginServers(index, tries - 1, done) == 0 && done)
                done(false);
        });
        return 1;
    }
    return 0;
}

} // namespace

int ConnectToLoginServer(std::function<void(bool connected)> done)
{
    Connections().stayConnected = 1;
    CClientSock* main = ActiveConnection();
    if (main != nullptr && main->HasSocket()) {
        // Standing or under way: what is sent meanwhile waits for it.
        if (done)
            done(true);
        return 1;
    }
    // A login the player starts counts its losses afresh: the first one reconnects at once,
    // whatever an earlier login of this run counted.
    Connections().reconnectCountdown = 0;
    const int count = LoginServers.count;
    if (count <= 0) {
        LoginServers.current = -1;
        ChooseServer(0); // no login server: this ends the run quietly
        if (done)
            done(false);
        return 0;
    }
    if (tryLoginServers(RandomBelow(count), count, done) != 0)
        return 1;
    if (done)
        done(false);
    return 0;
}

void SendAccountLogin(const char* account, const char* password, uint8_t flag)
{
    CClientSock* main = ActiveConnection();
    if (main == nullptr)
        return;
    // A new login on the login server: nothing of an earlier game login counts for its lists.
    Connections().relayed = 0;
    uint8_t packet[64];
    BuildAccountLoginPacket(packet, account, password, flag);
    main->SendPacket(packet);
}

void ReconnectToLoginServer()
{
    if (CClientSock* old = ActiveConnection())
        ReleaseConnection(old);
    CClientSock* connection = CreateConnection();
    SetActiveConnection(connection);
    if (ChooseServer(0) != 0) {
        const ChosenServer& chosen = Connections().chosenLoginServer;
        if (chosen.host.empty())
            connection->Connect(chosen.address, chosen.port);
        else
            connection->ConnectToHost(chosen.host, chosen.port);
    }
    // The main loop polls only the connection list: the new connection joins it, also when its
    // connect failed (its poll then runs the loss procedure again, which counts to the next try).
    AddServerSession(connection, nullptr);
    // While its server's name is looked up, the login waits behind the seed to come.
    if (connection->HasSocket() || connection->LookingUp())
        SendAccountLogin(AcctID, AcctPassword, NextLoginKey);
}

// ---- Shard connections ----------------------------------------------------------------------

int OpenServerSession(const char* shardName, int32_t switchId)
{
    if (CServerSession* existing = FindServerSessionByName(shardName)) {
        systemMessage("You are already connected to that shard!");
        if (switchId != -1) {
            existing->switchId = switchId;
            SwitchServerSession(existing->connection != nullptr ? existing->connection->Id() : -1);
        }
        return 1;
    }
    CClientSock* connection = connectChosen();
    if (connection == nullptr)
        return 0;
    // The relay flag makes the login lists on this connection pick the shard and its first
    // character by themselves, instead of showing the login screens over the world.
    connection->relayFlag = 1;
    CServerSession& session = AddServerSession(connection, shardName);
    session.switchId = switchId;
    uint8_t packet[64];
    BuildAccountLoginPacket(packet, AcctID, AcctPassword, NextLoginKey);
    connection->SendPacket(packet);
    return 1;
}

int OpenServerSessionByName(const char* shardName)
{
    return OpenServerSession(shardName, -1);
}

void SwitchServerSession(int32_t connectionId)
{
    if (connectionId == -1) {
        ChooseServerSessionFromMenu(1, [](int32_t chosen) { SwitchServerSession(chosen); });
        return;
    }
    for (const auto& session : sessions()) {
        if (session->connection == nullptr || session->connection->Id() != connectionId)
            continue;
        if (session->connection != ActiveConnection()) {
            // The entry is looked up again once the world is dropped: the list may change meanwhile.
            DropWorldForServerSwitch([to = session->connection] {
                if (CServerSession* chosen = FindServerSession(to))
                    ActivateServerSession(*chosen);
            });
        }
        return;
    }
}

void ChooseServerSessionFromMenu(int markActive, std::function<void(int32_t connectionId)> chosen)
{
    std::vector<SessionMenuItem> items;
    for (const auto& session : sessions()) {
        SessionMenuItem item;
        item.text = session->shardName;
        item.connectionId = session->connection != nullptr ? session->connection->Id() : 0;
        const bool connecting = session->connection == nullptr || !session->connection->PastLoginPhase();
        if (connecting) {
            item.text += " (connecting)";
            item.greyed = true;
        }
        if (markActive != 0 && session->connection == ActiveConnection())
            item.greyed = true;
        items.push_back(std::move(item));
    }
    if (markActive != 0)
        SaveActiveSessionState();
    netHost().ShowSessionMenu(items, [items, chosen = std::move(chosen)](int index) {
        if (index < 0 || index >= static_cast<int>(items.size()) || items[static_cast<size_t>(index)].greyed)
            return;
        if (chosen)
            chosen(items[static_cast<size_t>(index)].connectionId);
    });
}

void MarkServerSessionClosed()
{
    ChooseServerSessionFromMenu(0, [](int32_t id) {
        // The entry is looked up again: the list may have changed while the menu was up.
        for (const auto& session : sessions())
            if (session->connection != nullptr && session->connection->Id() == id)
                session->closeFlag = true;
    });
}

void DropWorldForServerSwitch(std::function<void()> then)
{
    netHost().DropWorldForServerSwitch(std::move(then));
}

void ActivateServerSession(CServerSession& session)
{
    systemMessage("Switching server!");
    KZReport::print("Switching Server!\n");
    // The slot of the character played goes with her connection; the one switched to brings its own.
    CServerSession* left = FindServerSession(ActiveConnection());
    if (left != nullptr)
        left->characterSlot = DefaultChar;
    if (session.characterSlot >= 0) {
        DefaultChar = session.characterSlot;
        // She speaks in the hues of her slot, never in those of the character left.
        TakeSlotHues();
    }
    netHost().SwitchPlayedCharacter(left, session);
    SetActiveConnection(session.connection);
    Connections().lostShardName.clear();
    netHost().RestorePlayerState(session);
    char speech[64];
    const int length = std::snprintf(speech, sizeof speech, "=tp (%d %d %d)", session.x, session.y, session.z);
    SendAsciiSpeech(speech, length, 0);
    char title[128];
    std::snprintf(title, sizeof title, "%s (%s)", AcctID, session.shardName.c_str());
    SetMainWindowTitle(title);
}

std::string PlayedShardName()
{
    // Without a connection played, no session is (a session not yet connected has none either).
    const CClientSock* active = ActiveConnection();
    const CServerSession* played = active != nullptr ? FindServerSession(active) : nullptr;
    if (played != nullptr && !played->shardName.empty())
        return played->shardName;
    // The shard played was lost: its world stands until another shard's takes over.
    if (played == nullptr && !Connections().lostShardName.empty())
        return Connections().lostShardName;
    return ShardName;
}

void SaveActiveSessionState()
{
    CServerSession* session = FindServerSession(ActiveConnection());
    if (session != nullptr)
        netHost().SavePlayerState(*session);
}

// ---- The main loop's polls ------------------------------------------------------------------

void PollServerSessions()
{
    // The shards' answer-time test goes on beside the connections.
    PollShardPing();
    CollectReleasedConnections();
    CServerSession*& current = Connections().current;
    std::vector<CServerSession*> walk;
    for (const auto& session : sessions())
        walk.push_back(session.get());
    for (CServerSession* session : walk) {
        // A handler may have removed entries: only those still listed are polled.
        if (std::none_of(sessions().begin(), sessions().end(),
                         [session](const std::unique_ptr<CServerSession>& s) { return s.get() == session; }))
            continue;
        current = session;
        CClientSock* connection = session->connection;
        if (session->closeFlag && connection != nullptr)
            connection->Close();
        if (connection != nullptr)
            connection->SelectPoll();
        // A handler that removes entries clears the current entry, which ends the walk.
        if (current == nullptr)
            break;
    }
    current = nullptr;
    CollectReleasedConnections();
}

void AddSessionSocketsToWait(platform::SocketWaitList& list)
{
    for (const auto& session : sessions())
        if (session->connection != nullptr)
            session->connection->AddToWait(list,
                                           session->connection->SendLength() > 0 || session->connection->Connecting());
    if (MessageLine().socket != nullptr)
        MessageLine().socket->AddToWait(list, MessageLine().socket->SendLength() > 0);
}

void PollMessageSocket()
{
    if (MessageLine().socket != nullptr)
        MessageLine().socket->SelectPoll();
    else if (Connections().quiet == 0)
        RecreateMessageSocket("no message socket");
}

// ---- The core's view ------------------------------------------------------------------------

namespace {

class Services final : public NetServices {
public:
    int ConnectToLoginServer() override { return ::ConnectToLoginServer(); }
    void PollConnections() override { PollServerSessions(); }
    void PollMessageSocket() override { ::PollMessageSocket(); }
    int OpenServerSession(const char* shardName, int32_t switchId) override
    {
        return ::OpenServerSession(shardName, switchId);
    }
    void SwitchServerSession(int32_t connectionId) override { ::SwitchServerSession(connectionId); }
    void MarkServerSessionClosed() override { ::MarkServerSessionClosed(); }
    void SaveActiveSessionState() override { ::SaveActiveSessionState(); }
    void SetQuiet(bool quiet) override { Connections().quiet = quiet ? 1 : 0; }
};

} // namespace

NetServices& ConnectionNetServices()
{
    static Services services;
    return services;
}
