/** @file Waiting for sockets: the sockets whose readiness ends a wait, a wake-up signal, and the wait itself. */
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class TcpSocket;

/**
 * The sockets a wait watches: each for received data (and, when asked, for room to send or the
 * end of a connect under way). Sockets without a system handle (the fakes) are left out.
 */
class SocketWaitList {
public:
    struct Entry {
        int handle = -1;
        bool write = false;
    };

    void clear() { entries_.clear(); }
    void add(const TcpSocket& socket, bool wantWrite);
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

/**
 * A wake-up another thread may raise to end a wait early. Raised until drained; raising it
 * twice before a wait ends that wait once.
 */
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    /** Any thread. */
    void raise();
    /** Takes the raised state back; true when it was raised. */
    bool drain();
    /** The handle a wait watches for it (-1 when the system gave none). */
    int handle() const { return handle_; }

private:
    int handle_ = -1;
};

/**
 * Blocks until a socket of the list is ready as asked, one of the extra handles is readable, or
 * timeoutMs passed; returns at once with a zero time-out. True when something became ready.
 * Handles below 0 are skipped.
 */
bool waitForHandles(const SocketWaitList& sockets, const int* extraHandles, int extraCount, uint32_t timeoutMs);

} // namespace platform
