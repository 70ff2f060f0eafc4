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

InjectedMessageSocket::InjectedMessageSocket(bool hearLines) : hearLines_(hearLines)
{
    if (MessageLine().socket == nullptr)
        MessageLine().socket = new CGMSSock();
    auto fake = std::make_unique<platform::FakeTcpSocket>();
    fake->connect(0x7F000001, 5300);
    fake_ = fake.get();
    MessageLine().socket->AttachSocket(std::move(fake));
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
    fake_->pushIncoming(bytes);
    poll();
}

void InjectedMessageSocket::poll()
{
    if (MessageLine().socket != nullptr)
        MessageLine().socket->SelectPoll();
}

void InjectedMessageSocket::sendWaiting()
{
    // A poll sends what waits; a long queue may take more than one send.
    for (int i = 0; i < 8 && MessageLine().socket != nullptr && MessageLine().socket->SendLength() > 0; ++i)
        poll();
}

void InjectedMessageSocket::clearQueued()
{
    sendWaiting();
    taken_ = fake_->sent().size();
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
    return splitLines(fake_->sent(), taken_);
}

std::vector<std::u16string> InjectedMessageSocket::takeQueued()
{
    sendWaiting();
    return splitLines(fake_->sent(), served_, &served_);
}

} // namespace testsupport
