/** @file Host name look-up through getaddrinfo (waiting) and getaddrinfo_a (asked for, never waited on), and the table-driven fake. */
#include "platform/net/host_resolver.h"

#include <algorithm>
#include <csignal>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

/** The IPv4 addresses of a look-up's list, each once, in host order. */
std::vector<uint32_t> addressesOf(const addrinfo* list, size_t capacity)
{
    std::vector<uint32_t> out;
    for (const addrinfo* at = list; at != nullptr && out.size() < capacity; at = at->ai_next) {
        if (at->ai_family != AF_INET || at->ai_addr == nullptr)
            continue;
        sockaddr_in address{};
        std::copy_n(reinterpret_cast<const unsigned char*>(at->ai_addr), sizeof address,
                    reinterpret_cast<unsigned char*>(&address));
        const uint32_t value = ntohl(address.sin_addr.s_addr);
        if (std::find(out.begin(), out.end(), value) == out.end())
            out.push_back(value);
    }
    return out;
}

addrinfo ipv4Hints()
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    return hints;
}

/** What the system's asynchronous look-up writes into: it must stay where it is until the look-up ends. */
struct Request {
    std::string host;
    addrinfo hints = ipv4Hints();
    gaicb block{};
};

/**
 * Look-ups let go before their answer that the system could not call off: kept until they end
 * (looked at whenever a look-up starts), then their answer is freed. Never destroyed: the process
 * may end with one still under way.
 */
std::vector<std::unique_ptr<Request>>& abandoned()
{
    static auto* list = new std::vector<std::unique_ptr<Request>>();
    return *list;
}

void freeAnswer(Request& request)
{
    if (request.block.ar_result != nullptr)
        ::freeaddrinfo(request.block.ar_result);
    request.block.ar_result = nullptr;
}

void collectAbandoned()
{
    std::erase_if(abandoned(), [](const std::unique_ptr<Request>& request) {
        if (::gai_error(&request->block) == EAI_INPROGRESS)
            return false;
        freeAnswer(*request);
        return true;
    });
}

/** A look-up whose answer is known as it starts (an empty name, no host name). */
class KnownLookup final : public HostLookup {
public:
    explicit KnownLookup(std::vector<uint32_t> addresses) : addresses_(std::move(addresses)) {}
    bool answered() override { return true; }
    const std::vector<uint32_t>& addresses() const override { return addresses_; }

private:
    std::vector<uint32_t> addresses_;
};

class SystemLookup final : public HostLookup {
public:
    explicit SystemLookup(std::unique_ptr<Request> request) : request_(std::move(request)) {}
    ~SystemLookup() override
    {
        if (answered_)
            return;
        const int cancelled = ::gai_cancel(&request_->block);
        if (cancelled == EAI_NOTCANCELED || (cancelled != EAI_CANCELED && cancelled != EAI_ALLDONE &&
                                             ::gai_error(&request_->block) == EAI_INPROGRESS)) {
            abandoned().push_back(std::move(request_));
            return;
        }
        freeAnswer(*request_);
    }
    bool answered() override
    {
        if (answered_)
            return true;
        const int state = ::gai_error(&request_->block);
        if (state == EAI_INPROGRESS)
            return false;
        if (state == 0)
            addresses_ = addressesOf(request_->block.ar_result, 64);
        freeAnswer(*request_);
        answered_ = true;
        return true;
    }
    const std::vector<uint32_t>& addresses() const override { return addresses_; }

private:
    std::unique_ptr<Request> request_;
    bool answered_ = false;
    std::vector<uint32_t> addresses_;
};

std::unique_ptr<HostLookup> startLookup(const std::string& host)
{
    collectAbandoned();
    if (host.empty())
        return std::make_unique<KnownLookup>(std::vector<uint32_t>{});
    auto request = std::make_unique<Request>();
    request->host = host;
    request->block.ar_name = request->host.c_str();
    request->block.ar_request = &request->hints;
    gaicb* list[1] = {&request->block};
    sigevent none{};
    none.sigev_notify = SIGEV_NONE;
    if (::getaddrinfo_a(GAI_NOWAIT, list, 1, &none) != 0)
        return nullptr;
    return std::make_unique<SystemLookup>(std::move(request));
}

class SystemHostResolver final : public HostResolver {
public:
    int resolve(const char* host, uint32_t* addresses, int capacity) override
    {
        if (host == nullptr || *host == 0 || capacity <= 0)
            return 0;
        const addrinfo hints = ipv4Hints();
        addrinfo* list = nullptr;
        if (::getaddrinfo(host, nullptr, &hints, &list) != 0)
            return 0;
        const std::vector<uint32_t> found = addressesOf(list, static_cast<size_t>(capacity));
        ::freeaddrinfo(list);
        std::copy(found.begin(), found.end(), addresses);
        return static_cast<int>(found.size());
    }

    std::unique_ptr<HostLookup> lookUp(const std::string& host) override { return startLookup(host); }

    std::unique_ptr<HostLookup> lookUpLocalHost() override
    {
        // The name is the system's own (no look-up); its address may need the name service.
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0)
            return std::make_unique<KnownLookup>(std::vector<uint32_t>{});
        return startLookup(name);
    }
};

} // namespace

std::unique_ptr<HostResolver> makeHostResolver()
{
    return std::make_unique<SystemHostResolver>();
}

// ---- The fake -----------------------------------------------------------------------------

struct FakeHostResolver::Answer {
    bool answered = false;
    std::vector<uint32_t> addresses;
};

namespace {

class FakeLookup final : public HostLookup {
public:
    explicit FakeLookup(std::shared_ptr<const bool> answered, std::shared_ptr<const std::vector<uint32_t>> addresses)
        : answered_(std::move(answered)), addresses_(std::move(addresses))
    {
    }
    bool answered() override { return *answered_; }
    const std::vector<uint32_t>& addresses() const override
    {
        static const std::vector<uint32_t> none;
        return *answered_ ? *addresses_ : none;
    }

private:
    std::shared_ptr<const bool> answered_;
    std::shared_ptr<const std::vector<uint32_t>> addresses_;
};

} // namespace

int FakeHostResolver::resolve(const char* host, uint32_t* addresses, int capacity)
{
    ++lookups_;
    if (holding_)
        ++waitingCallsWhileHeld_;
    const auto found = hosts_.find(host != nullptr ? host : "");
    if (found == hosts_.end())
        return 0;
    int count = 0;
    for (uint32_t address : found->second) {
        if (count >= capacity)
            break;
        addresses[count++] = address;
    }
    return count;
}

std::unique_ptr<HostLookup> FakeHostResolver::start(std::vector<uint32_t> addresses)
{
    ++lookups_;
    auto answer = std::make_shared<Answer>();
    answer->answered = !holding_;
    answer->addresses = std::move(addresses);
    if (holding_)
        held_.push_back(answer);
    return std::make_unique<FakeLookup>(std::shared_ptr<const bool>(answer, &answer->answered),
                                        std::shared_ptr<const std::vector<uint32_t>>(answer, &answer->addresses));
}

std::unique_ptr<HostLookup> FakeHostResolver::lookUp(const std::string& host)
{
    const auto found = hosts_.find(host);
    return start(found != hosts_.end() ? found->second : std::vector<uint32_t>{});
}

std::unique_ptr<HostLookup> FakeHostResolver::lookUpLocalHost()
{
    return start(localAddress_ != 0 ? std::vector<uint32_t>{localAddress_} : std::vector<uint32_t>{});
}

void FakeHostResolver::answerHeld()
{
    for (const std::shared_ptr<Answer>& answer : held_)
        answer->answered = true;
    held_.clear();
    holding_ = false;
}

int FakeHostResolver::unanswered() const
{
    return static_cast<int>(std::count_if(held_.begin(), held_.end(),
                                          [](const std::shared_ptr<Answer>& answer) { return !answer->answered; }));
}

} // namespace platform
