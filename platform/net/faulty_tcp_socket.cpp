/** @file The fault-injecting twin of the TCP socket. */
#include "platform/net/faulty_tcp_socket.h"

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>

namespace platform {

// Starting at the plan's current generation means resets requested before this socket existed
// never reach it.
FaultyTcpSocket::FaultyTcpSocket(std::unique_ptr<TcpSocket> inner, std::shared_ptr<SocketFaults> faults)
    : inner_(std::move(inner)), faults_(std::move(faults)), generation_(faults_->resetGeneration())
{
}

// Clears both fault states with the socket below, so after an injected error isOpen() is false and
// the next connect is judged by the plan again.
NetResult FaultyTcpSocket::fail(int error)
{
    inner_->close();
    hanging_ = false;
    resetPending_ = false;
    return {NetStatus::Error, 0, error};
}

bool FaultyTcpSocket::resetNow()
{
    // A changed generation means resetOpenConnections() was called since this socket last looked;
    // only an open or hanging socket takes it, and the flag then stays set until fail() or
    // close().
    if (generation_ != faults_->resetGeneration()) {
        generation_ = faults_->resetGeneration();
        if (inner_->isOpen() || hanging_) {
            inner_->close();
            hanging_ = false;
            resetPending_ = true;
        }
    }
    return resetPending_;
}

NetResult FaultyTcpSocket::connect(uint32_t address, uint16_t port)
{
    if (hanging_) {
        // Still unanswered: a non-blocking connect goes on being under way.
        if (!blocking_)
            return {NetStatus::WouldBlock, 0, 0};
        ++faults_->blockedCalls;
        current().clock->sleep(faults_->blockingConnectWaitMs);
        return fail(ETIMEDOUT);
    }
    // Only a connect on a closed socket draws on the plan; later calls that finish a connect under
    // way go straight below.
    if (!inner_->isOpen()) {
        // A new connect: the plan decides how it goes.
        ++faults_->connectCalls;
        generation_ = faults_->resetGeneration();
        resetPending_ = false;
        if (faults_->refuseConnects > 0) {
            --faults_->refuseConnects;
            return fail(ECONNREFUSED);
        }
        if (faults_->hangConnects > 0) {
            --faults_->hangConnects;
            hanging_ = true;
            // Re-entering lands in the hanging branch, so a blocking connect waits and fails at
            // once and a non-blocking one reports WouldBlock.
            return connect(address, port);
        }
    }
    // Counts the call that first turns the socket connected: a non-blocking connect giving
    // WouldBlock, then Ok, counts once.
    const bool before = inner_->isConnected();
    const NetResult r = inner_->connect(address, port);
    if (r.status == NetStatus::Ok && !before)
        ++faults_->connections;
    return r;
}

NetResult FaultyTcpSocket::send(const void* data, size_t size)
{
    if (resetNow())
        return fail(ECONNRESET);
    // Sends on a socket not yet connected skip the numbering and the send faults.
    if (!inner_->isConnected())
        return inner_->send(data, size);
    const int call = ++faults_->sendCalls;
    if (call == faults_->failSendAt)
        return fail(ECONNRESET);
    if (faults_->peerTakesNothing) {
        if (!blocking_)
            return {NetStatus::WouldBlock, 0, 0};
        ++faults_->blockedCalls;
        current().clock->sleep(faults_->blockingSendWaitMs);
        return fail(ETIMEDOUT);
    }
    if (faults_->shortWrites != 0)
        size = std::min(size, faults_->shortWrites);
    return inner_->send(data, size);
}

NetResult FaultyTcpSocket::receive(void* buffer, size_t capacity)
{
    if (resetNow())
        return fail(ECONNRESET);
    const NetResult r = inner_->receive(buffer, capacity);
    // The short-circuit numbers only receives that brought bytes; the failing one's bytes are
    // already in buffer but reported lost.
    if (r.status == NetStatus::Ok && r.bytes > 0 && ++faults_->receiveCalls == faults_->failReceiveAt)
        return fail(ECONNRESET);
    return r;
}

bool FaultyTcpSocket::readable()
{
    return resetNow() || inner_->readable();
}

void FaultyTcpSocket::close()
{
    inner_->close();
    hanging_ = false;
    resetPending_ = false;
}

bool FaultyTcpSocket::isOpen() const
{
    return hanging_ || resetPending_ || inner_->isOpen();
}

bool FaultyTcpSocket::isConnected() const
{
    return !hanging_ && !resetPending_ && inner_->isConnected();
}

Readiness FaultyTcpSocket::poll(bool wantWrite)
{
    if (resetNow()) {
        // The reset waits for receive() to report it.
        Readiness r;
        r.readable = true;
        return r;
    }
    // A hanging connect never becomes ready for either direction.
    if (hanging_)
        return {};
    return inner_->poll(wantWrite);
}

void FaultyTcpSocket::setBlocking(bool blocking)
{
    blocking_ = blocking;
    inner_->setBlocking(blocking);
}

} // namespace platform
