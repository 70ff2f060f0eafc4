/** @file The socket base, the game connection (connect, poll, send, framing, dispatch, loss) and the message socket. */
#include "client/net/client_sock.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/gump_services.h"
#include "client/core/kz_report.h"
#include "client/net/huffman.h"
#include "client/net/message_line.h"
#include "client/net/net_facilities.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/net/server_sessions.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

/**
 * The number the next connection takes. It outlives the session's state on purpose: an id is never
 * reused in a run, so a menu or a switch holding an older connection's id cannot name a newer one.
 */
int32_t g_nextConnectionId = 1;

/**
 * The buffers of connections that went, for the next connection: a client that reconnects (or
 * changes from the login to the game server) does not ask for them again. At most two
 * connections' worth are kept.
 */
std::vector<std::unique_ptr<uint8_t[]>>& spareBuffers()
{
    // Never destroyed: connections held by other static objects may go after this file's statics.
    static auto* spares = new std::vector<std::unique_ptr<uint8_t[]>>();
    return *spares;
}

std::unique_ptr<uint8_t[]> takeConnectionBuffer()
{
    std::vector<std::unique_ptr<uint8_t[]>>& spares = spareBuffers();
    if (spares.empty())
        return std::unique_ptr<uint8_t[]>(new uint8_t[kConnectionBufferSize]);
    std::unique_ptr<uint8_t[]> buffer = std::move(spares.back());
    spares.pop_back();
    return buffer;
}

void keepConnectionBuffer(std::unique_ptr<uint8_t[]>& buffer)
{
    std::vector<std::unique_ptr<uint8_t[]>>& spares = spareBuffers();
    if (buffer != nullptr && spares.size() < 6)
        spares.push_back(std::move(buffer));
}

/** The look-up of the local host address, for the resolver it was asked of. */
struct LocalHost {
    platform::HostResolver* resolver = nullptr;
    std::unique_ptr<platform::HostLookup> lookup;
    bool known = false;
    uint32_t address = 0;
};

LocalHost& localHost()
{
    // Never destroyed: a look-up under way may outlive the statics at the end of the process.
    static auto* host = new LocalHost();
    return *host;
}

} // namespace

// ---- CSocket --------------------------------------------------------------------------------

CSocket::CSocket()
{
    KZReport::message("CSocket::CSocket() begin.\n");
}

CSocket::~CSocket()
{
    Close();
}

int CSocket::Close()
{
    if (socket_ == nullptr)
        return -1;
    socket_->close();
    socket_.reset();
    return 0;
}

int CSocket::SetNonBlocking()
{
    if (socket_ == nullptr)
        return -1;
    socket_->setBlocking(false);
    return 0;
}

int CSocket::SetBlocking()
{
    if (socket_ == nullptr)
        return -1;
    socket_->setBlocking(true);
    return 0;
}

// ---- GroupedPackets -------------------------------------------------------------------------

GroupedPackets::GroupedPackets()
{
    KZReport::message("GroupedPackets::GroupedPackets(): begin.\n");
}

GroupedPackets::~GroupedPackets() = default;

// ---- CClientSock: set-up and connect --------------------------------------------------------

CClientSock::CClientSock()
    : id_(g_nextConnectionId++),
      packets_(takeConnectionBuffer()),
      raw_(takeConnectionBuffer()),
      send_(takeConnectionBuffer())
{
    KZReport::message("CClientSock::CClientSock(): begin.\n");
    BuildHuffmanTree();
}

CClientSock::~CClientSock()
{
    ConnectionState& state = Connections();
    if (state.active == this)
        SetActiveConnection(nullptr);
    if (state.lastDropped == this)
        state.lastDropped = nullptr;
    keepConnectionBuffer(packets_);
    keepConnectionBuffer(raw_);
    keepConnectionBuffer(send_);
}

bool LocalHostAddressKnown(uint32_t* address)
{
    LocalHost& host = localHost();
    platform::HostResolver* resolver = netFacilities().resolver;
    if (host.resolver != resolver || (!host.known && host.lookup == nullptr)) {
        // A first call, or the tests put another resolver in place: the look-up starts (again).
        host = LocalHost{};
        host.resolver = resolver;
        host.lookup = resolver != nullptr ? resolver->lookUpLocalHost() : nullptr;
        host.known = host.lookup == nullptr;
    }
    if (!host.known && host.lookup->answered()) {
        const std::vector<uint32_t>& found = host.lookup->addresses();
        host.address = found.empty() ? 0 : found.front();
        host.known = true;
        host.lookup.reset();
    }
    if (address != nullptr)
        *address = host.known ? host.address : 0;
    return host.known;
}

void ForgetLocalHostAddress()
{
    localHost() = LocalHost{};
}

void CClientSock::resetForConnect()
{
    heldBytes_ = 0;
    paused_ = 0;
    held_.clear();
    sendLength_ = 0;
    encryptedPrefix_ = 0;
    rawLength_ = 0;
    packetLength_ = 0;
    bitPosition_ = 0;
    connecting_ = false;
    lookingUp_ = false;
    serverLookup_.reset();
    connectFailed_ = nullptr;
    connectStood_ = nullptr;
    // Nothing is enciphered before the seed is known: what is queued meanwhile stays plain.
    seeded_ = 0;
    Close();
}

int CClientSock::Connect(uint32_t address, uint16_t port)
{
    resetForConnect();
    const bool seedIsLocalHost = !Connections().chosenLoginServer.edit && Connections().relayKey == 0;
    if (seedIsLocalHost && !LocalHostAddressKnown()) {
        lookingUp_ = true;
        serverAddress_ = address;
        lookUpPort_ = port;
        connectStarted_ = platform::current().clock->tickCount();
        return 1;
    }
    return startConnect(address, port);
}

int CClientSock::ConnectToHost(const std::string& host, uint16_t port)
{
    uint32_t address = 0;
    if (ReadDottedQuad(host, address))
        return Connect(address, port);
    platform::HostResolver* resolver = netFacilities().resolver;
    std::unique_ptr<platform::HostLookup> lookup = resolver != nullptr ? resolver->lookUp(host) : nullptr;
    if (lookup == nullptr) {
        KZReport::message("CClientSock::ConnectToHost: '%s' cannot be looked up.\n", host.c_str());
        return 0;
    }
    if (lookup->answered()) {
        // Answered at once: on as with a numeric address (an unknown name fails the connect at once).
        const std::vector<uint32_t>& found = lookup->addresses();
        address = PickConfigAddress(found.data(), static_cast<int>(found.size()));
        if (address == 0)
            KZReport::message("CClientSock::ConnectToHost: '%s' was not found.\n", host.c_str());
        return address != 0 ? Connect(address, port) : 0;
    }
    resetForConnect();
    serverLookup_ = std::move(lookup);
    serverAddress_ = 0;
    lookingUp_ = true;
    lookUpPort_ = port;
    connectStarted_ = platform::current().clock->tickCount();
    return 1;
}

void CClientSock::AbandonConnect()
{
    lookingUp_ = false;
    serverLookup_.reset();
    connecting_ = false;
    connectFailed_ = nullptr;
    connectStood_ = nullptr;
}

bool CClientSock::pollLookUps()
{
    const bool timedOut = platform::current().clock->tickCount() - connectStarted_ >= kConnectTimeoutMs;
    const bool serverKnown = serverLookup_ == nullptr || serverLookup_->answered();
    const bool seedIsLocalHost = !Connections().chosenLoginServer.edit && Connections().relayKey == 0;
    const bool seedKnown = !seedIsLocalHost || LocalHostAddressKnown();
    if (!serverKnown || !seedKnown) {
        if (timedOut) {
            lookingUp_ = false;
            serverLookup_.reset();
            connectFailed("timed out looking its names up");
        }
        return false;
    }
    lookingUp_ = false;
    uint32_t address = serverAddress_;
    if (serverLookup_ != nullptr) {
        const std::vector<uint32_t>& found = serverLookup_->addresses();
        address = PickConfigAddress(found.data(), static_cast<int>(found.size()));
        serverLookup_.reset();
        if (address == 0) {
            connectFailed("has a server name that was not found");
            return false;
        }
    }
    // The connect's own time limit starts with the connect; its callbacks stay for it.
    if (startConnect(address, lookUpPort_) == 0) {
        connectFailed("failed");
        return false;
    }
    if (connecting_)
        return false;
    // It stood at once, its seed sent: what waits for the connect goes on.
    const std::function<void()> stood = std::move(connectStood_);
    connectFailed_ = nullptr;
    connectStood_ = nullptr;
    if (stood)
        stood();
    return HasSocket();
}

int CClientSock::startConnect(uint32_t address, uint16_t port)
{
    socket_ = netFacilities().makeTcpSocket ? netFacilities().makeTcpSocket() : nullptr;
    if (socket_ == nullptr) {
        DebugTrace("socklib", 355, "socket creation failed");
        sendLength_ = 0;
        return 0;
    }
    socket_->setNoDelay(true);
    // Never blocking: the connect goes on while the main loop runs, and SelectPoll sees it end.
    socket_->setBlocking(false);
    platform::NetResult started = socket_->connect(address, port);
    if (started.status == platform::NetStatus::WouldBlock)
        started = socket_->connect(address, port); // a near server may have answered already
    if (started.status != platform::NetStatus::Ok && started.status != platform::NetStatus::WouldBlock) {
        Close();
        sendLength_ = 0;
        return 0;
    }
    serverAddress_ = address;
    serverPort_ = port;
    connecting_ = started.status == platform::NetStatus::WouldBlock;
    connectStarted_ = platform::current().clock->tickCount();
    LocalHostAddressKnown(&localHostAddress_);

    // A fixed edit server: no seed, no cipher, no Huffman coding. What the login chose decides, not
    // the settings in use now: a character's copy naming an edit server changes no connection of
    // the login servers chosen before it was read (`.con` opens the next shard through them).
    if (Connections().chosenLoginServer.edit) {
        seeded_ = 0;
    } else {
        seeded_ = 1;
        uint32_t& relayKey = Connections().relayKey;
        if (relayKey == 0)
            relayKey = localHostAddress_;
        const uint32_t seed = relayKey;
        loginCipher_.Setup(seed);
        // The seed leads the send buffer, plain: it goes out first, as soon as the connection
        // stands. What was queued while the connect looked its names up follows it, enciphered
        // now as it would have been then.
        const uint8_t seedBytes[4] = {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                                      static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed)};
        const size_t queued = std::min(sendLength_, kConnectionBufferSize - sizeof seedBytes);
        std::memmove(send_.get() + sizeof seedBytes, send_.get(), queued);
        std::memcpy(send_.get(), seedBytes, sizeof seedBytes);
        if (loginCipherOff == 0)
            loginCipher_.Apply(send_.get() + sizeof seedBytes, queued);
        sendLength_ = sizeof seedBytes + queued;
        encryptedPrefix_ = sizeof seedBytes;
        gameCipher_.SetKey(seedBytes);
        DeriveReceiveKey(gameCipher_.KeystreamBlock(), receiveKey_);
        receiveCounter_ = 0;
        // The seed, as far as the socket takes it now. One that cannot be sent fails this connect
        // (the caller tries the next server or tells the player); it is no loss of a connection
        // that stood, so the loss procedure, with its reconnect and second login, stays out of it.
        if (!connecting_ && !flushSeed()) {
            KZReport::message("CClientSock::Connect: the seed to %08x:%u could not be sent.\n", address, port);
            sendLength_ = 0;
            return 0;
        }
    }
    return 1;
}

void CClientSock::OnConnectFailed(std::function<void()> failed)
{
    connectFailed_ = std::move(failed);
}

void CClientSock::OnConnected(std::function<void()> stood)
{
    connectStood_ = std::move(stood);
}

bool CClientSock::pollConnect()
{
    const platform::NetResult r = socket_->connect(serverAddress_, serverPort_);
    const char* failure = r.status == platform::NetStatus::WouldBlock ? "timed out" : "failed";
    if (r.status == platform::NetStatus::Ok) {
        // The seed (and what waits behind it) goes out at once, as far as the socket takes it; a
        // seed that cannot be sent fails the connect, as a refused one does.
        if (flushSeed()) {
            connecting_ = false;
            connectFailed_ = nullptr;
            const std::function<void()> stood = std::move(connectStood_);
            connectStood_ = nullptr;
            if (stood)
                stood();
            return HasSocket();
        }
        failure = "could not send its seed";
    } else if (r.status == platform::NetStatus::WouldBlock &&
               platform::current().clock->tickCount() - connectStarted_ < kConnectTimeoutMs) {
        return false;
    }
    connectFailed(failure);
    return false;
}

void CClientSock::connectFailed(const char* failure)
{
    KZReport::message("CClientSock::SelectPoll: the connect to %08x:%u %s.\n", serverAddress_, serverPort_, failure);
    connecting_ = false;
    connectStood_ = nullptr;
    Close();
    sendLength_ = 0;
    encryptedPrefix_ = 0;
    if (connectFailed_) {
        const std::function<void()> failed = std::move(connectFailed_);
        connectFailed_ = nullptr;
        failed();
    } else if (Connections().quiet == 0) {
        OnConnectionLost("connect failed");
    }
}

// ---- Sending --------------------------------------------------------------------------------

void CClientSock::QueueSend(const uint8_t* bytes, size_t count)
{
    if (Connections().active == nullptr)
        return;
    if (count > kConnectionBufferSize - sendLength_) {
        KZReport::error("CClientSock::QueueSend: send buffer full (%zu pending, %zu more); packet 0x%02X dropped.\n",
                        sendLength_, count, count > 0 ? bytes[0] : 0);
        return;
    }
    uint8_t* at = send_.get() + sendLength_;
    if (count > 0)
        std::memcpy(at, bytes, count);
    if (seeded_ != 0 && loginCipherOff == 0)
        loginCipher_.Apply(at, count);
    sendLength_ += count;
}

int CClientSock::SendPending()
{
    return sendPending(true);
}

bool CClientSock::flushSeed()
{
    for (size_t before = sendLength_ + 1; sendLength_ > 0 && sendLength_ < before;) {
        before = sendLength_;
        if (sendPending(false) == 0)
            break;
    }
    return HasSocket();
}

int CClientSock::sendPending(bool lossOnFailure)
{
    if (!HasSocket()) {
        if (lossOnFailure && Connections().quiet == 0)
            OnConnectionLost("dunno, select with invalid socket");
        return 0;
    }
    if (coded() && encryptedPrefix_ < sendLength_) {
        gameCipher_.Crypt(send_.get() + encryptedPrefix_, sendLength_ - encryptedPrefix_);
        encryptedPrefix_ = sendLength_;
    }
    if (sendLength_ == 0)
        return 0;
    const platform::NetResult r = socket_->send(send_.get(), sendLength_);
    if (r.status == platform::NetStatus::WouldBlock)
        return 1; // the socket takes nothing now: not a loss, the bytes wait
    if (r.status != platform::NetStatus::Ok) {
        Close();
        if (lossOnFailure)
            OnConnectionLost("socket error in send");
        return 0;
    }
    const size_t n = std::min(r.bytes, sendLength_);
    std::memmove(send_.get(), send_.get() + n, sendLength_ - n);
    sendLength_ -= n;
    encryptedPrefix_ = encryptedPrefix_ > n ? encryptedPrefix_ - n : 0;
    rateMeters[1].Record(static_cast<uint32_t>(n));
    return sendLength_ > 0 ? 1 : 0;
}

void CClientSock::Flush()
{
    // A socket left non-blocking may take nothing for a while: stop then instead of spinning.
    for (size_t before = sendLength_ + 1; sendLength_ > 0 && sendLength_ < before;) {
        before = sendLength_;
        if (SendPending() == 0)
            break;
    }
}

void CClientSock::SendPacket(uint8_t* packet)
{
    const size_t length = GetPacketLength(packet);
    if (IsVariableLengthId(packet[0])) {
        packet[1] = static_cast<uint8_t>(length >> 8);
        packet[2] = static_cast<uint8_t>(length);
    }
    SendPacket(static_cast<const uint8_t*>(packet), length);
}

bool CClientSock::SendPacket(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return false;
    packetStatistics[1].Record(bytes[0], static_cast<uint32_t>(length));
    packetCounters[1].Record(static_cast<uint32_t>(length));
    const size_t before = sendLength_;
    QueueSend(bytes, length);
    return sendLength_ != before;
}

// ---- Receiving ------------------------------------------------------------------------------

void CClientSock::SelectPoll()
{
    if (lookingUp_ && !pollLookUps())
        return;
    if (!HasSocket()) {
        if (Connections().quiet == 0)
            OnConnectionLost("dunno, select with invalid socket");
        return;
    }
    if (connecting_ && !pollConnect())
        return;
    const platform::Readiness ready = socket_->poll(sendLength_ > 0);
    if (ready.failed) {
        Close();
        OnConnectionLost("exception state on socket");
        return;
    }
    if (ready.readable) {
        for (;;) {
            const size_t room = kConnectionBufferSize - rawLength_;
            if (room == 0)
                break;
            uint8_t* at = raw_.get() + rawLength_;
            const platform::NetResult r = socket_->receive(at, room);
            if (r.status == platform::NetStatus::WouldBlock)
                break;
            if (r.status != platform::NetStatus::Ok || r.bytes == 0) {
                // The peer closed (a read of 0 bytes) or the connection failed: either way it is gone.
                const int code = r.status == platform::NetStatus::Error ? SocketErrorCode(r.errorCode) : 10053;
                DebugTrace("socklib", 616, SocketErrorText(code));
                Close();
                OnConnectionLost("Exiting due to closed connection.");
                return;
            }
            if (coded())
                ApplyReceiveKey(receiveKey_, receiveCounter_, at, r.bytes);
            rateMeters[0].Record(static_cast<uint32_t>(r.bytes));
            rawLength_ += r.bytes;
            if (r.bytes != room)
                break;
        }
    }
    if (ready.writable && sendLength_ > 0) {
        SendPending();
        if (!HasSocket())
            return;
    }
    if (rawLength_ > 0)
        decodeAndFrame();
}

void CClientSock::decode()
{
    size_t out = packetLength_;
    const size_t bit = HuffmanDecode(raw_.get(), rawLength_, static_cast<size_t>(bitPosition_), packets_.get(), out,
                                     kConnectionBufferSize);
    packetLength_ = out;
    const size_t whole = bit / 8;
    std::memmove(raw_.get(), raw_.get() + whole, rawLength_ - whole);
    rawLength_ -= whole;
    bitPosition_ = static_cast<int>(bit % 8);
}

void CClientSock::decodeAndFrame()
{
    if (coded())
        decode();
    frame();
}

void CClientSock::removeHead(size_t count)
{
    uint8_t* buffer = frameBuffer();
    size_t& length = frameLength();
    count = std::min(count, length);
    std::memmove(buffer, buffer + count, length - count);
    length -= count;
}

void CClientSock::dropStream(const char* why, int value)
{
    KZReport::error("CClientSock::frame: %s (%d); the connection is closed.\n", why, value);
    frameLength() = 0;
    rawLength_ = 0;
    Close();
    OnConnectionLost("Exiting due to closed connection.");
}

void CClientSock::frame()
{
    // Held packets stay where they lie: the head of the buffer moves only once they are released.
    // Unpaused, the packets dispatched in one pass leave the head together at its end (or when a
    // pause begins), so a pass moves the rest of the buffer once instead of once per packet.
    size_t consumed = 0;
    // Held packets that leave no room for the next packet, or for the bytes that tell its length,
    // would stop the stream for good (not even a resume could be read): dispatch resumes instead.
    auto resumeFull = [this] {
        KZReport::message("CClientSock::frame: %zu held bytes leave no room for the next packet; the pause ends.\n",
                          heldBytes_);
        paused_ = 0;
        release();
    };
    for (;;) {
        uint8_t* buffer = frameBuffer();
        const size_t length = frameLength();
        const size_t start = paused_ != 0 ? heldBytes_ : consumed;
        if (length < start + 1) {
            if (paused_ != 0 && start + 1 > kConnectionBufferSize) {
                resumeFull();
                continue;
            }
            break;
        }
        const uint8_t id = buffer[start];
        const uint16_t tableLength = PacketTableLength(id);
        size_t packetLength = tableLength;
        if (tableLength == 0) {
            dropStream("packet id past the length table", id);
            return;
        }
        if (tableLength == kVariableLength) {
            if (length < start + 3) {
                if (paused_ != 0 && start + 3 > kConnectionBufferSize) {
                    resumeFull();
                    continue;
                }
                break;
            }
            packetLength = static_cast<size_t>(buffer[start + 1]) << 8 | buffer[start + 2];
            if (packetLength < 3) {
                dropStream("variable packet length below its header", static_cast<int>(packetLength));
                return;
            }
        }
        if (paused_ != 0 && heldBytes_ + packetLength > kConnectionBufferSize) {
            resumeFull();
            continue;
        }
        if (length < start + packetLength)
            break;
        if (paused_ != 0) {
            DispatchPacket(start, packetLength);
            continue;
        }
        const bool wasCoded = coded();
        DispatchPacket(start, packetLength);
        consumed += packetLength;
        if (!HasSocket()) {
            // The packet closed this connection (a relay that moved on to the game server, a
            // login that ended): what it still holds is nobody's, and none of it may act (a
            // second relay would send a second game login on the relay's connection).
            frameLength() = 0;
            rawLength_ = 0;
            return;
        }
        if (coded() != wasCoded) {
            enterCodedStream(consumed, true);
            return;
        }
        if (paused_ != 0) {
            removeHead(consumed);
            consumed = 0;
        }
    }
    removeHead(consumed);
}

void CClientSock::hold(size_t offset, size_t length)
{
    if (held_.size() == held_.capacity())
        held_.reserve(held_.capacity() + 16);
    held_.push_back(HeldPacket{offset, length});
    paused_ = 1;
    heldBytes_ += length;
}

void CClientSock::enterCodedStream(size_t consumed, bool andFrame)
{
    // Only a plain stream turns coded: the packets read so far leave the raw buffer, and what
    // follows them arrived coded.
    consumed = std::min(consumed, rawLength_);
    std::memmove(raw_.get(), raw_.get() + consumed, rawLength_ - consumed);
    rawLength_ -= consumed;
    if (!coded() || rawLength_ == 0)
        return;
    ApplyReceiveKey(receiveKey_, receiveCounter_, raw_.get(), rawLength_);
    decode();
    if (andFrame)
        frame();
}

void CClientSock::release()
{
    // The held packets are dispatched in arrival order while they still lie at their offsets, in
    // the buffer they were framed in: a held relay may turn the stream coded on the way.
    const bool wasCoded = coded();
    const uint8_t* buffer = frameBuffer();
    std::vector<HeldPacket> held;
    held.swap(held_);
    for (const HeldPacket& packet : held) {
        handle(buffer + packet.offset, packet.length);
        if (!HasSocket()) {
            // The packet closed this connection: what it still holds, held or behind the resume,
            // is nobody's (a second held relay would send a second game login).
            held_.clear();
            heldBytes_ = 0;
            paused_ = 0;
            frameLength() = 0;
            rawLength_ = 0;
            return;
        }
    }
    // The list keeps its room for the next pause (unless a handler held packets meanwhile).
    if (held_.empty()) {
        held.clear();
        held_.swap(held);
    }
    const size_t released = heldBytes_;
    heldBytes_ = 0;
    if (!wasCoded && coded()) {
        // The framing goes on in the packet buffer, from its start.
        enterCodedStream(released, false);
        return;
    }
    removeHead(released);
}

void CClientSock::DispatchPacket(size_t offset, size_t length)
{
    uint8_t* packet = frameBuffer() + offset;
    // Step 1: a pause holds everything but the pause packet.
    if (paused_ != 0) {
        if (packet[0] != PKT_PauseControl) {
            hold(offset, length);
        } else if (packet[1] == 0) {
            paused_ = 0;
            heldBytes_ += length;
            release();
        } else {
            // A second pause inside a pause: cut it out, the bytes behind it move down.
            size_t& total = frameLength();
            std::memmove(packet, packet + length, total - offset - length);
            total -= length;
        }
        return;
    }
    handle(packet, length);
}

void CClientSock::handle(const uint8_t* packet, size_t length)
{
    SetCurrentServerSession(FindServerSession(this));
    const uint8_t id = packet[0];
    if (this != Connections().active && gamePhase != 0 && !PassesSecondaryFilter(id))
        return;
    packetStatistics[0].Record(id, static_cast<uint32_t>(length));
    packetCounters[0].Record(static_cast<uint32_t>(length));
    // The pause is this connection's state, so its packet never reaches the handler table.
    if (id == PKT_PauseControl)
        pauseControl(packet);
    else if (PacketHandler handler = GetPacketHandler(id))
        handler(packet, length);
    else
        ReportUnknownPacket(id);
    Connections().lastPacketId = id;
}

void CClientSock::pauseControl(const uint8_t* packet)
{
    if (packet[1] != 0)
        paused_ = 1;
}

// ---- Loss ----------------------------------------------------------------------------------

void CClientSock::OnConnectionLost(const char* text)
{
    KZReport::message("CClientSock::OnConnectionLost: %s\n", text != nullptr ? text : "");
    // The record of this connection (not whichever record was dispatched last) goes.
    ConnectionState& state = Connections();
    if (CServerSession* record = FindServerSession(this)) {
        // The world shown stays the lost shard's (whose desktop, whose files) until another takes over.
        if (this == state.active)
            state.lostShardName = record->shardName;
        RemoveServerSession(record);
        Close();
        SetLastDroppedConnection(this);
        if (this != state.active)
            return;
        // The world goes on with the first shard still listed that has passed its login: one
        // still logging in (its server's name perhaps still looked up) has no world to take over,
        // and the switch's requests would go to its login server.
        for (const std::unique_ptr<CServerSession>& next : ServerSessions()) {
            if (next->connection == nullptr || !next->connection->PastLoginPhase())
                continue;
            // The lost world's windows close while this closed connection is still the active
            // one: what they would send reaches no server, the shard that takes over neither.
            DropWorldForServerSwitch([to = next->connection] {
                if (CServerSession* taking = FindServerSession(to))
                    ActivateServerSession(*taking);
            });
            return;
        }
    }
    if (state.stayConnected == 0)
        return;
    if (!state.lostNoticeShown) {
        netHost().DeleteDragGump();
        // In the world the notice's OK goes back to the main menu: nothing there goes on.
        state.lostNotice = gumpManager().ShowMessageGump("Connection lost", nullptr, 1, g_bInGame ? 1 : 0, 0);
        state.lostNoticeShown = true;
    }
    if (--state.reconnectCountdown <= 0) {
        state.reconnectCountdown = 13;
        // In the world a lost connection is not re-established: the notice stays.
        if (!g_bInGame)
            ReconnectToLoginServer();
    }
    // Outside the world the active connection stays listed while it has no socket, so the next
    // poll runs this procedure again and the countdown reaches the next attempt.
    if (!g_bInGame && state.active != nullptr && FindServerSession(state.active) == nullptr)
        AddServerSession(state.active, nullptr);
    netHost().DrawFrame();
    platform::current().clock->sleep(76);
}

// ---- Registry of connections ----------------------------------------------------------------

ConnectionState& Connections()
{
    static ConnectionState state;
    return state;
}

bool ConnectionState::IsFresh() const
{
    // A log-out leaves an active connection for the next login: one that has never connected.
    const bool activeFresh = active == nullptr ||
                             (!active->HasSocket() && active->ServerAddress() == 0 && !active->Seeded() &&
                              active->gamePhase == 0 && active->loginCipherOff == 0 && active->relayFlag == 0 &&
                              active->SendLength() == 0 && active->RawLength() == 0 && active->PacketLength() == 0);
    const bool onlyActive = connections.empty() || (connections.size() == 1 && connections.front().get() == active);
    const bool mainFollows = MainConnection() == static_cast<CPacketSink*>(active);
    return activeFresh && onlyActive && mainFollows && released.empty() && lastDropped == nullptr &&
           sessions.empty() && current == nullptr && lostShardName.empty() && chosenLoginServer.address == 0 && chosenLoginServer.port == 0 && !chosenLoginServer.edit &&
           !lostNoticeShown && lostNotice == nullptr && quiet == 0 && stayConnected == 0 && reconnectCountdown == 0 && relayKey == 0 &&
           relayed == 0 && lastPacketId == -1 && !ShardPingRunning();
}

void ResetConnectionState()
{
    ConnectionState& state = Connections();
    // The records go before the connections they point to; the connections go last, once the
    // state no longer names them (their destructors look at it).
    std::vector<std::unique_ptr<CClientSock>> connections = std::move(state.connections);
    state = ConnectionState{};
    ForgetLocalHostAddress();
    StopShardPing();
    SetMainConnection(nullptr);
    connections.clear();
}

void FlushConnections()
{
    // The client leaves on its own: a send that fails now is no loss (no notice, no switch to
    // another shard), so the records go first and stay-connected is cleared.
    ClearServerSessions();
    Connections().stayConnected = 0;
    for (const std::unique_ptr<CClientSock>& connection : Connections().connections)
        if (connection->HasSocket())
            connection->Flush();
    if (CGMSSock* line = MessageLine().socket)
        line->Flush();
}

CClientSock* ActiveConnection()
{
    return Connections().active;
}

void SetActiveConnection(CClientSock* connection)
{
    Connections().active = connection;
    SetMainConnection(connection);
}

uint32_t ActiveConnectionHostAddress()
{
    CClientSock* active = Connections().active;
    return active != nullptr ? active->LocalHostAddress() : 0;
}

CClientSock* CreateConnection()
{
    std::vector<std::unique_ptr<CClientSock>>& connections = Connections().connections;
    connections.push_back(std::make_unique<CClientSock>());
    return connections.back().get();
}

void ReleaseConnection(CClientSock* connection)
{
    ConnectionState& state = Connections();
    if (connection == nullptr || std::find(state.released.begin(), state.released.end(), connection) != state.released.end())
        return;
    connection->AbandonConnect();
    connection->Close();
    if (state.active == connection)
        SetActiveConnection(nullptr);
    if (state.lastDropped == connection)
        state.lastDropped = nullptr;
    state.released.push_back(connection);
}

void CollectReleasedConnections()
{
    ConnectionState& state = Connections();
    std::vector<CClientSock*> released = std::move(state.released);
    state.released.clear();
    for (CClientSock* connection : released) {
        ForgetServerSessionsOf(connection);
        std::erase_if(state.connections,
                      [connection](const std::unique_ptr<CClientSock>& c) { return c.get() == connection; });
    }
}

bool ConnectionAlive(const CClientSock* connection)
{
    const std::vector<std::unique_ptr<CClientSock>>& connections = Connections().connections;
    return std::any_of(connections.begin(), connections.end(),
                       [connection](const std::unique_ptr<CClientSock>& c) { return c.get() == connection; });
}

CClientSock* LastDroppedConnection()
{
    return Connections().lastDropped;
}

void SetLastDroppedConnection(CClientSock* connection)
{
    ConnectionState& state = Connections();
    CClientSock* previous = state.lastDropped;
    state.lastDropped = connection;
    // The connection dropped before is nobody's any more.
    if (previous != nullptr && previous != connection && previous != state.active &&
        FindServerSession(previous) == nullptr)
        ReleaseConnection(previous);
}

bool ConnectionLostNoticeShown()
{
    return Connections().lostNoticeShown;
}

// ---- The message socket ---------------------------------------------------------------------

CGMSSock::CGMSSock() : receive_(new uint8_t[kConnectionBufferSize]), send_(new uint8_t[kConnectionBufferSize])
{
    KZReport::message("CGMSSock::CGMSSock(): begin.\n");
    // Nothing has come on this connection yet: the messenger's state goes back to 0 (the socket
    // made at start-up comes before the messenger is installed, whose state starts at 0).
    if (messengerSinkSlot().installed())
        messengerSink().SetState(0);
}

CGMSSock::~CGMSSock() = default;

int CGMSSock::Connect(uint16_t /*port*/)
{
    return 1;
}

void CGMSSock::SelectPoll()
{
    if (!HasSocket()) {
        if (Connections().quiet == 0)
            RecreateMessageSocket("message socket without a socket");
        return;
    }
    const platform::Readiness ready = socket_->poll(sendLength_ > 0);
    if (ready.failed) {
        Close();
        RecreateMessageSocket("exception state on socket");
        return;
    }
    if (ready.readable) {
        for (;;) {
            const size_t room = kConnectionBufferSize - receiveLength_;
            if (room == 0)
                break;
            const platform::NetResult r = socket_->receive(receive_.get() + receiveLength_, room);
            if (r.status == platform::NetStatus::WouldBlock)
                break;
            if (r.status != platform::NetStatus::Ok || r.bytes == 0) {
                Close();
                RecreateMessageSocket("closed connection");
                return;
            }
            rateMeters[0].Record(static_cast<uint32_t>(r.bytes));
            receiveLength_ += r.bytes;
            if (r.bytes != room)
                break;
        }
    }
    if (ready.writable && sendLength_ > 0) {
        const platform::NetResult r = socket_->send(send_.get(), sendLength_);
        if (r.status == platform::NetStatus::Ok) {
            std::memmove(send_.get(), send_.get() + r.bytes, sendLength_ - r.bytes);
            sendLength_ -= r.bytes;
            rateMeters[1].Record(static_cast<uint32_t>(r.bytes));
        } else if (r.status != platform::NetStatus::WouldBlock) {
            Close();
            RecreateMessageSocket("socket error in send");
            return;
        }
    }
    if (receiveLength_ > 0)
        SplitMessages();
}

void CGMSSock::AppendReceived(const uint8_t* bytes, size_t count)
{
    count = std::min(count, kConnectionBufferSize - receiveLength_);
    if (count == 0)
        return;
    std::memcpy(receive_.get() + receiveLength_, bytes, count);
    receiveLength_ += count;
}

void CGMSSock::SplitMessages()
{
    uint8_t* buffer = receive_.get();
    const auto zeroAt = [buffer](size_t at) { return buffer[at] == 0 && buffer[at + 1] == 0; };
    const auto removeFront = [this, buffer](size_t count) {
        std::memmove(buffer, buffer + count, receiveLength_ - count);
        receiveLength_ -= count;
    };
    // Only whole units are read: a read that ends inside a unit leaves that unit's first byte at
    // the end of the buffer for the next read to complete.
    for (;;) {
        size_t at = 0;
        while (at + 1 < receiveLength_ && at < kMaxMessageLineBytes && !zeroAt(at))
            at += 2;
        const bool ended = at + 1 < receiveLength_ && zeroAt(at);
        if (!ended) {
            if (droppingLine_)
                removeFront(at); // the whole units of a cut line's rest
            if (at < kMaxMessageLineBytes)
                return; // the line is still arriving
            if (droppingLine_)
                continue;
        }
        // One message: the units before the zero unit, or the first units of a line that long
        // without one (the line is cut there and the rest of it dropped up to its zero unit).
        if (!droppingLine_) {
            std::u16string text(at / 2, u'\0');
            for (size_t i = 0; i < at / 2; ++i)
                text[i] = static_cast<char16_t>(buffer[2 * i] | buffer[2 * i + 1] << 8);
            netHost().MessageServiceMessage(text.data(), text.size());
        }
        droppingLine_ = !ended;
        size_t next = at;
        if (ended) {
            // The zero unit, and the zero units that follow it: they are no lines.
            next += 2;
            while (next + 1 < receiveLength_ && zeroAt(next))
                next += 2;
        }
        removeFront(next);
    }
}

size_t CGMSSock::QueueMessage(const char16_t* text)
{
    const size_t freeUnits = (kConnectionBufferSize - sendLength_) / 2;
    size_t units = 0;
    while (units < freeUnits && text[units] != 0)
        ++units;
    if (units >= freeUnits)
        return 0; // no terminator within the free part: nothing queued
    uint8_t* at = send_.get() + sendLength_;
    for (size_t i = 0; i <= units; ++i) {
        at[2 * i] = static_cast<uint8_t>(text[i]);
        at[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    sendLength_ += units * 2 + 2;
    return units * 2 + 2;
}

void CGMSSock::Flush()
{
    while (HasSocket() && sendLength_ > 0) {
        const platform::NetResult r = socket_->send(send_.get(), sendLength_);
        if (r.status != platform::NetStatus::Ok || r.bytes == 0)
            return; // taken later by the poll, or lost with the socket
        const size_t n = std::min(r.bytes, sendLength_);
        std::memmove(send_.get(), send_.get() + n, sendLength_ - n);
        sendLength_ -= n;
        rateMeters[1].Record(static_cast<uint32_t>(n));
    }
}

MessageLineState& MessageLine()
{
    static MessageLineState line;
    return line;
}

bool MessageLineState::IsFresh() const
{
    const bool socketFresh =
        socket == nullptr || (!socket->HasSocket() && socket->SendLength() == 0 && socket->ReceiveLength() == 0);
    return socketFresh && userNumber == -1 && available == 0 && !attempted && lastAttempt == 0;
}

void ResetMessageLine()
{
    const bool hadSocket = MessageLine().socket != nullptr;
    DropMessageLine();
    if (hadSocket)
        MessageLine().socket = new CGMSSock();
}

void DropMessageLine()
{
    delete MessageLine().socket;
    MessageLine() = MessageLineState{};
}

void RecreateMessageSocket(const char* /*text*/)
{
    MessageLineState& line = MessageLine();
    line.available = 0;
    CClientSock* game = ActiveConnection();
    if (game == nullptr || !game->HasSocket() || line.userNumber < 0)
        return;
    const time_t now = static_cast<time_t>(platform::current().clock->wallTime());
    if (line.attempted && now - line.lastAttempt < 60)
        return;
    if (line.socket == nullptr)
        line.socket = new CGMSSock();
    line.socket->Connect(5300);
    line.attempted = true;
    line.lastAttempt = now;
}

// ---- CNetInfo -------------------------------------------------------------------------------

CNetInfo::CNetInfo()
{
    KZReport::message("CNetInfo::CNetInfo(): begin.\n");
    // Known long before the first login needs it, and never waited for on the way.
    LocalHostAddressKnown();
}

CNetInfo::~CNetInfo() = default;
