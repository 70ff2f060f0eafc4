/** @file Waiting for sockets with poll(2) and an eventfd. */
#include "platform/net/socket_wait.h"

#include "platform/net/tcp_socket.h"

#include <cerrno>
#include <climits>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

void SocketWaitList::add(const TcpSocket& socket, bool wantWrite)
{
    const int handle = socket.waitHandle();
    if (handle >= 0)
        entries_.push_back({handle, wantWrite});
}

WakeSignal::WakeSignal() : handle_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal()
{
    if (handle_ >= 0)
        ::close(handle_);
}

void WakeSignal::raise()
{
    if (handle_ < 0)
        return;
    const uint64_t one = 1;
    // A full counter already wakes every wait: a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(handle_, &one, sizeof one);
}

bool WakeSignal::drain()
{
    if (handle_ < 0)
        return false;
    uint64_t count = 0;
    return ::read(handle_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count != 0;
}

bool waitForHandles(const SocketWaitList& sockets, const int* extraHandles, int extraCount, uint32_t timeoutMs)
{
    std::vector<pollfd> watched;
    watched.reserve(sockets.entries().size() + static_cast<size_t>(extraCount));
    for (const SocketWaitList::Entry& entry : sockets.entries())
        watched.push_back({entry.handle, static_cast<short>(POLLIN | (entry.write ? POLLOUT : 0)), 0});
    for (int i = 0; i < extraCount; ++i)
        if (extraHandles[i] >= 0)
            watched.push_back({extraHandles[i], POLLIN, 0});
    const int timeout = timeoutMs > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs);
    const int result = ::poll(watched.data(), watched.size(), timeout);
    // A signal ends the wait early: the caller looks at its flags and waits again.
    return result > 0;
}

} // namespace platform
