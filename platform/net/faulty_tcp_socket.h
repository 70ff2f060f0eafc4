/** @file A fault-injecting twin of the TCP socket: another socket's calls passed on, with refused, hanging, reset and short connections on request. */
#pragma once

#include "platform/net/tcp_socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

/**
 * The faults the sockets made with one plan inject; a test changes it while they run. Every
 * count covers all the plan's sockets together, so "the 7th send" is the 7th of the whole run.
 */
class SocketFaults {
public:
    /** The next this many connects are refused at once. */
    int refuseConnects = 0;
    /**
     * The next this many connects are never answered: they stay under way for ever. In blocking
     * mode such a connect waits as the system would (blockingConnectWaitMs on the platform's
     * clock) and then fails; the wait is counted in blockedCalls.
     */
    int hangConnects = 0;
    uint32_t blockingConnectWaitMs = 130000;
    /** Every send takes at most this many bytes (0: as many as the socket below takes). */
    size_t shortWrites = 0;
    /**
     * The peer takes no more bytes: a send takes nothing. In blocking mode such a send waits as
     * the system would (blockingSendWaitMs on the platform's clock) and then fails; the wait is
     * counted in blockedCalls.
     */
    bool peerTakesNothing = false;
    uint32_t blockingSendWaitMs = 130000;
    /** The send call with this number (1 = the first of the plan) fails as a reset connection; 0: none. */
    int failSendAt = 0;
    /**
     * The receive with this number (1 = the first of the plan that brings bytes) fails as a
     * reset connection instead, its bytes lost; 0: none.
     */
    int failReceiveAt = 0;

    /** Every connection of the plan open now is reset: its next call reports the error. */
    void resetOpenConnections() { ++resetGeneration_; }

    int connectCalls = 0;
    int sendCalls = 0;
    /** Receives that brought bytes (or would have: the failed one counts). */
    int receiveCalls = 0;
    /** Calls that blocked the caller (a blocking connect that was never answered, a blocking send the peer took nothing of). */
    int blockedCalls = 0;
    /** Connects that came to stand. */
    int connections = 0;

    uint32_t resetGeneration() const { return resetGeneration_; }

private:
    uint32_t resetGeneration_ = 0;
};

/**
 * A socket that passes its calls to another one (the real backend, or a fake) and injects the
 * faults of its plan: a refused or hanging connect, a reset connection (the next receive, send or
 * poll fails with ECONNRESET and the socket closes), short writes, and a failed send or receive at
 * a given call. Main thread only, as every socket.
 */
class FaultyTcpSocket final : public TcpSocket {
public:
    FaultyTcpSocket(std::unique_ptr<TcpSocket> inner, std::shared_ptr<SocketFaults> faults);

    NetResult connect(uint32_t address, uint16_t port) override;
    NetResult send(const void* data, size_t size) override;
    NetResult receive(void* buffer, size_t capacity) override;
    bool readable() override;
    void close() override;
    bool isOpen() const override;
    bool isConnected() const override;
    Readiness poll(bool wantWrite) override;
    void setBlocking(bool blocking) override;
    void setNoDelay(bool noDelay) override { inner_->setNoDelay(noDelay); }
    int waitHandle() const override { return hanging_ ? -1 : inner_->waitHandle(); }

private:
    /** A reset of the plan reached this socket: it is closed, and its next call says so. */
    bool resetNow();
    NetResult fail(int error);

    std::unique_ptr<TcpSocket> inner_;
    std::shared_ptr<SocketFaults> faults_;
    uint32_t generation_ = 0;
    bool blocking_ = false;
    bool hanging_ = false;
    /** A reset closed the socket below; the next call reports it once. */
    bool resetPending_ = false;
};

} // namespace platform
