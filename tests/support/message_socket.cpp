/** @file The injected message socket. */
#include "tests/support/message_socket.h"

#include "client/net/client_sock.h"

namespace testsupport {

class InjectedMessageSocket::Host final : public NetHost {
public:
    explicit Host(InjectedMessageSocket& owner) : owner_(owner) {}
    void MessageServiceMessage(const char16_t* text, size_t units) override
    {
        const std::u16string line(text, units);
        owner_.heard.push_back(line);
        if (owner_.onLine)
            owner_.onLine(line);
    }

private:
    InjectedMessageSocket& owner_;
};

/**
 * The in-memory socket as the message socket holds it: when the client lets go of its message
 * socket (a log-out makes a new one), what was sent on it stays readable through the owner.
 */
class InjectedMessageSocket::Watched final : public platform::TcpSocket {
public:
    explicit Watched(InjectedMessageSocket& owner) : owner_(owner) {}
    ~Watched() override { owner_.socketGone(inner.sent()); }
    platform::NetResult connect(uint32_t address, uint16_t port) override { return inner.connect(address, port); }
    platform::NetResult send(const void* data, size_t size) override { return inner.send(data, size); }
    platform::NetResult receive(void* buffer, size_t capacity) override { return inner.receive(buffer, capacity); }
    bool readable() override { return inner.readable(); }
    void close() override { inner.close(); }
    bool isOpen() const override { return inner.isOpen(); }
    bool isConnected() const override { return inner.isConnected(); }
    platform::Readiness poll(bool wantWrite) override { return inner.poll(wantWrite); }
    void setBlocking(bool blocking) override { inner.setBlocking(blocking); }
    void setNoDelay(bool noDelay) override { inner.setNoDelay(noDelay); }

    platform::FakeTcpSocket inner;

private:
    InjectedMessageSocket& owner_;
};

InjectedMessageSocket::InjectedMessageSocket(bool hearLines) : hearLines_(hearLines)
{
    if (MessageLine().socket == nullptr)
        MessageLine().socket = new CGMSSock();
    auto watched = std::make_unique<Watched>(*this);
    watched->inner.connect(0x7F000001, 5300);
    fake_ = &watched->inner;
    socket_ = MessageLine().socket;
    MessageLine().socket->AttachSocket(std::move(watched));
    if (hearLines_) {
        host_ = std::make_unique<Host>(*this);
        previous_ = netHostSlot().install(host_.get());
    }
}

InjectedMessageSocket::~InjectedMessageSocket()
{
    if (hearLines_)
        netHostSlot().install(previous_);
    delete MessageLine().socket;
    MessageLine().socket = nullptr;
}

void InjectedMessageSocket::socketGone(const std::vector<uint8_t>& sent)
{
    kept_ = sent;
    fake_ = nullptr;
    socket_ = nullptr;
}

bool InjectedMessageSocket::standing() const
{
    return fake_ != nullptr;
}

void InjectedMessageSocket::feed(std::u16string_view line)
{
    std::vector<uint8_t> bytes;
    for (char16_t unit : line) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    feedBytes(bytes);
}

void InjectedMessageSocket::feedBytes(const std::vector<uint8_t>& bytes)
{
    if (fake_ == nullptr)
        return;
    fake_->pushIncoming(bytes);
    poll();
}

void InjectedMessageSocket::poll()
{
    // Only the message socket this stand-in was given: a later one is the client's own.
    if (socket_ != nullptr && MessageLine().socket == socket_)
        socket_->SelectPoll();
}

void InjectedMessageSocket::sendWaiting()
{
    // A poll sends what waits; a long queue may take more than one send.
    for (int i = 0; i < 8 && socket_ != nullptr && MessageLine().socket == socket_ && socket_->SendLength() > 0; ++i)
        poll();
}

const std::vector<uint8_t>& InjectedMessageSocket::sentBytes() const
{
    return fake_ != nullptr ? fake_->sent() : kept_;
}

void InjectedMessageSocket::clearQueued()
{
    sendWaiting();
    taken_ = sentBytes().size();
}

namespace {

/** The lines of the sent bytes from `from` on, split at their zero units; `end` is left after the last whole one. */
std::vector<std::u16string> splitLines(const std::vector<uint8_t>& sent, size_t from, size_t* end = nullptr)
{
    std::vector<std::u16string> lines;
    std::u16string line;
    if (end != nullptr)
        *end = from;
    for (size_t i = from; i + 1 < sent.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(sent[i] | sent[i + 1] << 8);
        if (unit == 0) {
            lines.push_back(line);
            line.clear();
            if (end != nullptr)
                *end = i + 2;
        } else {
            line.push_back(unit);
        }
    }
    return lines;
}

} // namespace

std::vector<std::u16string> InjectedMessageSocket::queued()
{
    sendWaiting();
    return splitLines(sentBytes(), taken_);
}

std::vector<std::u16string> InjectedMessageSocket::takeQueued()
{
    sendWaiting();
    return splitLines(sentBytes(), served_, &served_);
}

} // namespace testsupport
