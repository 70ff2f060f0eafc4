/** @file A UDP socket that passes every call to a fake the test keeps, for code that takes and drops its own socket. */
#pragma once

#include "platform/net/udp_socket.h"

#include <cstddef>
#include <cstdint>

namespace testsupport {

/** Lends the test's fake to the code under test, which may close and drop it when done. */
class BorrowedUdpSocket final : public platform::UdpSocket {
public:
    explicit BorrowedUdpSocket(platform::FakeUdpSocket& socket) : socket_(socket) {}
    bool open() override { return socket_.open(); }
    bool bind(uint16_t port) override { return socket_.bind(port); }
    platform::NetResult sendTo(uint32_t address, uint16_t port, const void* data, size_t size) override
    {
        return socket_.sendTo(address, port, data, size);
    }
    platform::NetResult receiveFrom(void* buffer, size_t capacity, uint32_t* address, uint16_t* port) override
    {
        return socket_.receiveFrom(buffer, capacity, address, port);
    }
    void close() override { socket_.close(); }

private:
    platform::FakeUdpSocket& socket_;
};

} // namespace testsupport
