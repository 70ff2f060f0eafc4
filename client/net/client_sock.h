/** @file The server connections: the socket base with its meters, the pause queue, the game connection and the message socket. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/app.h"
#include "client/net/ciphers.h"
#include "client/net/net_stats.h"
#include "client/net/server_sessions.h"
#include "platform/net/host_resolver.h"
#include "platform/net/socket_wait.h"
#include "platform/net/tcp_socket.h"

// One connection object is one connection: a lost or replaced connection gets a new object.
// There is no network thread: the main loop polls every open connection once per idle pass
// and all packet handling runs inside that poll. Main thread only.

class CGump;

inline constexpr size_t kConnectionBufferSize = 65536;
/** How long one connect may take before it counts as failed (the next server of a retry order is tried then). */
inline constexpr uint32_t kConnectTimeoutMs = 10000;

/** The socket handle and the traffic meters: [0] received, [1] sent. */
class CSocket {
public:
    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    /** Closes the socket; 0 when there was one, -1 when there was none. */
    int Close();
    int SetNonBlocking();
    int SetBlocking();
    bool HasSocket() const { return socket_ != nullptr && socket_->isOpen(); }
    /** Adds the socket to a wait of the main loop: for received data, and for room to send when asked. */
    void AddToWait(platform::SocketWaitList& list, bool wantWrite) const
    {
        if (HasSocket())
            list.add(*socket_, wantWrite);
    }

    RateMeter rateMeters[2];
    PacketStatistics packetStatistics[2];
    PacketCounter packetCounters[2];

protected:
    std::unique_ptr<platform::TcpSocket> socket_;
};

/** The packets kept back while the server has paused dispatch: where each lies in the framing buffer. */
class GroupedPackets : public CSocket {
public:
    GroupedPackets();
    ~GroupedPackets() override;

    int32_t HeldCount() const { return static_cast<int32_t>(held_.size()); }
    int32_t HeldCapacity() const { return static_cast<int32_t>(held_.capacity()); }

protected:
    struct HeldPacket {
        size_t offset;
        size_t length;
    };
    std::vector<HeldPacket> held_; // grows in steps of 16
};

/** A connection to a login or game server. */
class CClientSock final : public GroupedPackets, public CPacketSink {
public:
    CClientSock();
    ~CClientSock() override;

    /**
     * Starts the connection without blocking, keys the ciphers and puts the seed in front of the
     * send buffer (sent at once when the connection stands already). 1 when it stands or is under
     * way, 0 when it failed at once. A connect under way ends in a later SelectPoll: it stands, or
     * it failed or took longer than kConnectTimeoutMs, which closes the socket and runs the
     * failure callback (OnConnectFailed) or, without one, the loss procedure. A seed made of the
     * local host address waits (under way, in the polls) until that address is looked up.
     */
    int Connect(uint32_t address, uint16_t port);
    /**
     * Connect to a server given by name: the name is looked up first, in the polls (the connect is
     * under way meanwhile, within the same time limit), and the connect made to the address the
     * look-up gives (PickConfigAddress). An unknown name fails the connect as a refused one does.
     */
    int ConnectToHost(const std::string& host, uint16_t port);
    /** Whether a connect is under way (its look-ups included). */
    bool Connecting() const { return lookingUp_ || (connecting_ && HasSocket()); }
    /** Whether the connect waits for a look-up: no socket yet, and what is sent meanwhile waits behind the seed. */
    bool LookingUp() const { return lookingUp_; }
    /** Gives up a connect under way without its callbacks (the connection is let go). */
    void AbandonConnect();
    /** What a connect under way does when it fails, instead of the loss procedure (once). */
    void OnConnectFailed(std::function<void()> failed);
    /** What a connect under way does once it stands and its seed is sent (once). */
    void OnConnected(std::function<void()> stood);
    /** One poll: receive, decode, dispatch, send. Never blocks. */
    void SelectPoll();
    /** Appends to the send buffer through the login-phase cipher while it is on; an overflow drops the bytes. */
    void QueueSend(const uint8_t* bytes, size_t count);
    /** One send of the pending bytes; 1 while bytes remain. */
    int SendPending();
    /** Sends until the buffer is empty (or the socket takes no more). */
    void Flush();
    /** The loss procedure. */
    void OnConnectionLost(const char* text);

    /** Sends a packet built with the packet buffer's writers (bytes 1-2 of a variable id in host order). */
    void SendPacket(uint8_t* packet);
    /** Sends a packet in its wire form (a variable id's length big-endian). */
    bool SendPacket(const uint8_t* bytes, size_t length) override;
    bool PastLoginPhase() const override { return gamePhase != 0; }

    /**
     * Handles one framed packet of `length` bytes at `offset` in the framing buffer. The steps:
     * 1. While paused, the pause packet (0x33) is the connection's own: 0 resumes (the held
     *    packets run, in arrival order), another value is cut out; every other packet is held.
     * 2. The connection's record becomes the current one.
     * 3. A secondary connection in the game phase drops, silently, an id off its list
     *    (PassesSecondaryFilter, packet_dispatch.h).
     * 4. The packet is counted in the received statistics and counter.
     * 5. The pause packet stays the connection's own (pauseControl); every other id goes to its
     *    handler of the handler table (packet_dispatch.h), or to the unknown-packet report.
     * 6. The id becomes the last id.
     */
    void DispatchPacket(size_t offset, size_t length);

    /** The relay handler's switch to the game phase, right after Connect. */
    void EnterGamePhase()
    {
        loginCipherOff = 1;
        gamePhase = 1;
    }

    /** A number naming this connection in menus and switches; never reused in a run. */
    int32_t Id() const { return id_; }
    uint32_t LocalHostAddress() const { return localHostAddress_; }
    /** The server address and port of the last successful Connect (0 before one). */
    uint32_t ServerAddress() const { return serverAddress_; }
    uint16_t ServerPort() const { return serverPort_; }
    bool Seeded() const { return seeded_ != 0; }
    bool Paused() const { return paused_ != 0; }
    size_t HeldBytes() const { return heldBytes_; }
    size_t SendLength() const { return sendLength_; }
    const uint8_t* SendBuffer() const { return send_.get(); }
    size_t EncryptedPrefix() const { return encryptedPrefix_; }
    size_t RawLength() const { return rawLength_; }
    size_t PacketLength() const { return packetLength_; }
    int BitPosition() const { return bitPosition_; }
    const LoginCipher& LoginRegisters() const { return loginCipher_; }
    const uint8_t* ReceiveKey() const { return receiveKey_; }
    uint32_t ReceiveCounter() const { return receiveCounter_; }
    /** The socket, for tests that drive a fake one. */
    platform::TcpSocket* Socket() { return socket_.get(); }

    int32_t relayFlag = 0;
    int32_t loginCipherOff = 0;
    int32_t gamePhase = 0;

private:
    /** Huffman-decodes the raw buffer onto the end of the packet buffer. */
    void decode();
    void decodeAndFrame();
    /** A connect under way: true once it stands; false while it goes on or when it failed (handled). */
    bool pollConnect();
    /** The look-ups of a connect: false while they go on; then the connect starts (or fails, handled). */
    bool pollLookUps();
    /** The connect's own start once its address and seed are known; what was queued meanwhile follows the seed. */
    int startConnect(uint32_t address, uint16_t port);
    /** A connect that did not come to stand: closed, and its failure callback (or the loss procedure) run. */
    void connectFailed(const char* failure);
    /** Forgets what a connect before left behind (buffers, pause, callbacks, socket). */
    void resetForConnect();
    /**
     * Sends the seed of a connect that stands (and what waits behind it) as far as the socket
     * takes it now; false when a send failed, which closes the socket and is left to the connect.
     */
    bool flushSeed();
    /** SendPending; a failed send runs the loss procedure only with `lossOnFailure`. */
    int sendPending(bool lossOnFailure);
    void frame();
    /**
     * Whether the received stream is XORed and Huffman-coded (and what is sent enciphered): a
     * seeded connection in the game phase. An edit-server connection stays plain throughout.
     */
    bool coded() const { return gamePhase != 0 && seeded_ != 0; }
    uint8_t* frameBuffer() { return coded() ? packets_.get() : raw_.get(); }
    size_t& frameLength() { return coded() ? packetLength_ : rawLength_; }
    /**
     * The relay turned this connection to the game phase after `consumed` bytes of the plain
     * buffer were dispatched: they leave it, and what follows them is read as the coded stream
     * (decoded into the packet buffer; framed too when `andFrame` is set).
     */
    void enterCodedStream(size_t consumed, bool andFrame);
    void removeHead(size_t count);
    void hold(size_t offset, size_t length);
    void release();
    /** Steps 2 to 6 of DispatchPacket. */
    void handle(const uint8_t* packet, size_t length);
    /** The pause packet outside a pause: byte 1 other than 0 pauses this connection's dispatch; 0 does nothing. */
    void pauseControl(const uint8_t* packet);
    /** A stream that cannot be framed further: the connection is closed and counts as lost. */
    void dropStream(const char* why, int value);

    int32_t id_;
    bool connecting_ = false;
    bool lookingUp_ = false;
    std::unique_ptr<platform::HostLookup> serverLookup_;
    uint16_t lookUpPort_ = 0;
    uint32_t connectStarted_ = 0;
    std::function<void()> connectFailed_;
    std::function<void()> connectStood_;
    size_t encryptedPrefix_ = 0;
    std::unique_ptr<uint8_t[]> packets_;
    size_t packetLength_ = 0;
    int bitPosition_ = 0;
    std::unique_ptr<uint8_t[]> raw_;
    size_t rawLength_ = 0;
    std::unique_ptr<uint8_t[]> send_;
    size_t sendLength_ = 0;
    LoginCipher loginCipher_;
    int32_t seeded_ = 0;
    uint32_t localHostAddress_ = 0;
    uint32_t serverAddress_ = 0;
    uint16_t serverPort_ = 0;
    int32_t paused_ = 0;
    size_t heldBytes_ = 0;
    CNetCipher gameCipher_;
    uint8_t receiveKey_[16] = {};
    uint32_t receiveCounter_ = 0;
};

/**
 * The message socket of the message service. Its connect step does nothing and reports success,
 * so it never opens a socket; its poll and split rules stand ready for a socket all the same.
 */
class CGMSSock final : public CSocket {
public:
    /** Also sets the messenger's state to 0: no list has come on this connection. */
    CGMSSock();
    ~CGMSSock() override;

    /** Does nothing and reports success (the caller passes port 5300). */
    int Connect(uint16_t port);
    void SelectPoll();
    /** Appends the zero-terminated text and its terminator when it fits; the bytes queued, 0 when it does not fit. */
    size_t QueueMessage(const char16_t* text);
    /** Sends what is queued as far as the socket takes it now, without reading; nothing without a socket. */
    void Flush();

    /** A received line keeps at most this many bytes: a longer one is cut there and the rest of it dropped. */
    static constexpr size_t kMaxMessageLineBytes = 60000;

    /** Splits the received bytes at zero units into messages (the poll's last step; tests call it). */
    void SplitMessages();
    /** Received bytes, as a test puts them in front of the split. */
    void AppendReceived(const uint8_t* bytes, size_t count);
    /**
     * Takes a socket that already stands (a test's stand-in for the service); the poll then reads,
     * splits and sends through it. The running client never hands one in.
     */
    void AttachSocket(std::unique_ptr<platform::TcpSocket> socket) { socket_ = std::move(socket); }
    size_t SendLength() const { return sendLength_; }
    size_t ReceiveLength() const { return receiveLength_; }

private:
    std::unique_ptr<uint8_t[]> receive_;
    size_t receiveLength_ = 0;
    /** A line was cut at its longest: its rest is dropped up to its zero unit. */
    bool droppingLine_ = false;
    std::unique_ptr<uint8_t[]> send_;
    size_t sendLength_ = 0;
};

/**
 * This machine's own address, the seed of a first connection: looked up once, in the background
 * (the first call starts the look-up). Whether it is known yet; `address` is 0 until it is (and
 * when the machine's name has no address).
 */
bool LocalHostAddressKnown(uint32_t* address = nullptr);
/** Forgets the local host address (a new run, or tests with a resolver of their own): the next call looks it up again. */
void ForgetLocalHostAddress();

/** Starts and stops the network facilities; starts the look-up of the local host address. */
class CNetInfo {
public:
    CNetInfo();
    ~CNetInfo();
};

// ---- Connection state shared by the loss procedure, the login flows and the handlers --------

/**
 * The connections of a session, their records, and the flags the loss procedure, the login flows
 * and the handlers share: one instance, main thread only. A fresh one holds no connection, or only
 * an active connection that has never connected (a log-out makes one for the next login).
 */
struct ConnectionState {
    /** Every connection object alive: the registry owns them (CreateConnection). */
    std::vector<std::unique_ptr<CClientSock>> connections;
    /** The connections marked for deletion once no poll runs on them (ReleaseConnection). */
    std::vector<CClientSock*> released;
    /** The connection every sender uses; null while there is none. The core's main connection follows it. */
    CClientSock* active = nullptr;
    /** The connection the loss procedure closed last (the relay and login handlers read it). */
    CClientSock* lastDropped = nullptr;
    /** The connection list, in the order the main loop polls it. */
    std::vector<std::unique_ptr<CServerSession>> sessions;
    /** The entry whose connection is being polled or dispatched; null between polls. */
    CServerSession* current = nullptr;
    /**
     * The shard of the active connection the loss procedure closed (its record gone): the world
     * shown stays that shard's until another entry is activated.
     */
    std::string lostShardName;
    /** The login server ChooseServer picked for this session's login. */
    ChosenServer chosenLoginServer;
    /**
     * Whether the "Connection lost" notice has been shown for the loss under way (it is shown once
     * a loss), and the notice itself; both are forgotten when a login reaches the world (the notice
     * closes then) or a login flow closes the connection itself.
     */
    bool lostNoticeShown = false;
    CGump* lostNotice = nullptr;
    /** Set while gumps are torn down and for good once the window closes or no login server was found. */
    int32_t quiet = 0;
    /** Set when the login starts; cleared when a login flow closes the connection itself. */
    int32_t stayConnected = 0;
    /** Counts loss procedure calls down to the next reconnect attempt (starts at 0). */
    int32_t reconnectCountdown = 0;
    /** The relay key: the seed of the next connection (0: the local host address is used and kept). */
    uint32_t relayKey = 0;
    /** Set once the client has sent the game login (0x91) on a game server. */
    int32_t relayed = 0;
    /** The id of the packet dispatched last; -1 before the first. */
    int32_t lastPacketId = -1;

    /** As a new session's: see the type's comment. */
    bool IsFresh() const;
};
ConnectionState& Connections();
/**
 * The one reset of the connection state (a log-out, the tests, a new run in the process): every
 * connection object is deleted, every record and flag forgotten, and the core's main connection
 * cleared. The message line is a part of its own (ResetMessageLine).
 */
void ResetConnectionState();
/**
 * Sends what every standing connection and the message line have queued, as far as their sockets
 * take it now: what the windows sent on closing goes out before the connections are let go. For
 * a client that leaves (a log-out, an exit): the server records are forgotten and stay-connected
 * cleared first, so that a failed send is no loss.
 */
void FlushConnections();

/** The message line of a session: one instance, main thread only. */
struct MessageLineState {
    /** The message socket (at most one). */
    CGMSSock* socket = nullptr;
    /** The message service's user number, -1 until set; and whether the service is there. */
    int32_t userNumber = -1;
    int32_t available = 0;
    /** The last attempt to make the message socket again (RecreateMessageSocket tries once a minute). */
    bool attempted = false;
    time_t lastAttempt = 0;

    /**
     * As a new session's line: no user number, no service, no attempt, and no socket or one that
     * holds no socket and nothing received or to send.
     */
    bool IsFresh() const;
};
MessageLineState& MessageLine();
/** The one reset of the message line (a logout): a socket made anew when there was one, nothing else kept. */
void ResetMessageLine();
/** No message line at all, as before the start-up makes its socket (a new run in the process; tests). */
void DropMessageLine();

/** The connection every sender uses; null while there is none. Also the core's main connection. */
CClientSock* ActiveConnection();
void SetActiveConnection(CClientSock* connection);
/** The local host address of the active connection, 0 without one. */
uint32_t ActiveConnectionHostAddress();

/** A new connection object; it lives until ReleaseConnection and the next collection. */
CClientSock* CreateConnection();
/** Marks a connection for deletion once no poll runs on it any more. */
void ReleaseConnection(CClientSock* connection);
/** Deletes the released connections (called by the poll walk when no poll runs). */
void CollectReleasedConnections();
/** Whether a connection object is still alive (not yet collected). */
bool ConnectionAlive(const CClientSock* connection);
/** The connection the loss procedure closed last (the relay and login handlers read it). */
CClientSock* LastDroppedConnection();
void SetLastDroppedConnection(CClientSock* connection);
/** Whether the "Connection lost" notice has been shown (it is shown once). */
bool ConnectionLostNoticeShown();

/** Re-creates the message socket at most once a minute while the game connection stands. */
void RecreateMessageSocket(const char* text);

/** The winsock error text of an error code (the table's texts; "UNKNOWN ERROR." otherwise). */
const char* SocketErrorText(int code);
/** The table's code for a system error number (0 when it has none). */
int SocketErrorCode(int systemError);
