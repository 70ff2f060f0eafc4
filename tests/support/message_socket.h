/** @file The injected message socket: a stand-in for the message service that feeds lines to the client's message socket and records the lines the client queues. */
#pragma once

#include "client/net/net_facilities.h"
#include "platform/net/tcp_socket.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGMSSock;

namespace testsupport {

/**
 * Gives the client's message socket (made when there is none) an in-memory socket that stands
 * connected, so every command goes out and every fed line comes in through the socket's own poll
 * and split. With `hearLines` the test's net host takes the split lines (recorded in `heard`,
 * then passed to `onLine` when set); without it the host the program installed hears them. What
 * the client sent stays readable after it let go of the socket. The destructor deletes the
 * message socket and puts the host back.
 */
class InjectedMessageSocket {
public:
    explicit InjectedMessageSocket(bool hearLines = true);
    ~InjectedMessageSocket();
    InjectedMessageSocket(const InjectedMessageSocket&) = delete;
    InjectedMessageSocket& operator=(const InjectedMessageSocket&) = delete;

    /** A line as the service sends it (UTF-16 little-endian and a zero unit), then one poll. */
    void feed(std::u16string_view line);
    /** Raw bytes as received, then one poll. */
    void feedBytes(const std::vector<uint8_t>& bytes);
    /** One poll of the message socket (receive, split, send). */
    void poll();
    /** Everything the client queued so far, split at its zero units (a poll sends it first). */
    std::vector<std::u16string> queued();
    /** Forgets what was queued so far (a poll sends it first). */
    void clearQueued();
    /**
     * The whole lines queued since the last call (a poll sends them first), for a stand-in that
     * answers them; its own place in the stream, apart from queued() and clearQueued().
     */
    std::vector<std::u16string> takeQueued();

    /** Whether the client still holds the message socket this stand-in was given (a log-out lets go of it). */
    bool standing() const;

    std::vector<std::u16string> heard;
    std::function<void(const std::u16string&)> onLine;

private:
    class Host;
    class Watched;
    void sendWaiting();
    void socketGone(const std::vector<uint8_t>& sent);
    const std::vector<uint8_t>& sentBytes() const;
    platform::FakeTcpSocket* fake_ = nullptr;
    /** The message socket given the stand-in; null once the client let go of it. */
    CGMSSock* socket_ = nullptr;
    /** What was sent on the stand-in, kept when the client let go of it. */
    std::vector<uint8_t> kept_;
    size_t taken_ = 0;
    size_t served_ = 0;
    std::unique_ptr<Host> host_;
    NetHost* previous_ = nullptr;
    bool hearLines_;
};

} // namespace testsupport
