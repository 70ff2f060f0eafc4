/** @file Host name look-up through getaddrinfo (waiting, or on a thread of its own and asked for), and the table-driven fake. */
#include "platform/net/host_resolver.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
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

/** What a look-up's thread leaves for its caller: the addresses, then the flag that they are there. */
struct ThreadAnswer {
    std::vector<uint32_t> addresses;
    std::atomic<bool> done{false};
};

/** Runs on a look-up's own thread: the waiting look-up, whose answer is left in `answer`. */
void lookUpOnThread(const std::string& host, ThreadAnswer& answer) noexcept
{
    try {
        const addrinfo hints = ipv4Hints();
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
            answer.addresses = addressesOf(list, 64);
            ::freeaddrinfo(list);
        }
    } catch (...) {
        answer.addresses.clear(); // no memory for the answer: the name reads as not found
    }
    answer.done.store(true, std::memory_order_release);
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

/**
 * A look-up on a thread of its own, which shares the answer with it. Letting the look-up go
 * leaves the thread to end by itself (the name service cannot be interrupted; waiting for it here
 * would hold the caller up). Each look-up has a new thread, so a process that is a copy of
 * another (fork) looks names up as the original does: the system's asynchronous look-up keeps
 * helper threads that a copy does not have, and the copy's look-ups would never be answered.
 */
class ThreadLookup final : public HostLookup {
public:
    explicit ThreadLookup(std::shared_ptr<ThreadAnswer> answer) : answer_(std::move(answer)) {}
    bool answered() override
    {
        if (!answered_ && answer_->done.load(std::memory_order_acquire)) {
            addresses_ = answer_->addresses;
            answered_ = true;
        }
        return answered_;
    }
    const std::vector<uint32_t>& addresses() const override { return addresses_; }

private:
    std::shared_ptr<ThreadAnswer> answer_;
    bool answered_ = false;
    std::vector<uint32_t> addresses_;
};

std::unique_ptr<HostLookup> startLookup(const std::string& host)
{
    if (host.empty())
        return std::make_unique<KnownLookup>(std::vector<uint32_t>{});
    auto answer = std::make_shared<ThreadAnswer>();
    // The thread takes no signal: the program's handlers run on its own threads.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = true;
    try {
        std::thread([host, answer] { lookUpOnThread(host, *answer); }).detach();
    } catch (...) {
        started = false; // no thread could be had
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started)
        return nullptr;
    return std::make_unique<ThreadLookup>(std::move(answer));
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

/** A caller's hold on a look-up that others may share. */
class SharedLookup final : public HostLookup {
public:
    explicit SharedLookup(std::shared_ptr<HostLookup> lookup) : lookup_(std::move(lookup)) {}
    bool answered() override { return lookup_->answered(); }
    const std::vector<uint32_t>& addresses() const override { return lookup_->addresses(); }

private:
    std::shared_ptr<HostLookup> lookup_;
};

} // namespace

std::unique_ptr<HostLookup> OneLookUpPerName::shared(const std::string& key, bool local)
{
    // Answered look-ups are let go: the next asks the name service afresh.
    for (auto it = underWay_.begin(); it != underWay_.end();)
        it = it->second->answered() ? underWay_.erase(it) : std::next(it);
    const auto found = underWay_.find(key);
    if (found != underWay_.end())
        return std::make_unique<SharedLookup>(found->second);
    std::shared_ptr<HostLookup> lookup = local ? inner_->lookUpLocalHost() : inner_->lookUp(key);
    if (lookup == nullptr)
        return nullptr;
    if (!lookup->answered())
        underWay_[key] = lookup;
    return std::make_unique<SharedLookup>(std::move(lookup));
}

std::unique_ptr<HostLookup> OneLookUpPerName::lookUp(const std::string& host)
{
    // The local host's look-up is kept under the empty name, which no look-up of a name has.
    if (host.empty())
        return inner_->lookUp(host);
    return shared(host, false);
}

std::unique_ptr<HostLookup> OneLookUpPerName::lookUpLocalHost()
{
    return shared(std::string(), true);
}

std::unique_ptr<HostResolver> makeHostResolver()
{
    return std::make_unique<OneLookUpPerName>(std::make_unique<SystemHostResolver>());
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
