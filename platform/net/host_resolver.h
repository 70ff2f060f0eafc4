/** @file Host name look-up for IPv4 addresses and the local host's own address; real and fake. */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/**
 * One look-up under way. Its answer is asked for, never waited on; letting the look-up go before
 * its answer abandons it (what the system still does for it is cleaned up later, out of sight).
 */
class HostLookup {
public:
    virtual ~HostLookup() = default;
    /** Whether the answer is in; never waits. */
    virtual bool answered() = 0;
    /** The IPv4 addresses found (host order), once answered; none when the name is unknown. */
    virtual const std::vector<uint32_t>& addresses() const = 0;
};

/** Looks host names up. Main thread only. */
class HostResolver {
public:
    virtual ~HostResolver() = default;
    /**
     * Up to `capacity` IPv4 addresses of the host in host order (127.0.0.1 is 0x7F000001);
     * returns how many were found, 0 when the name is unknown. This waits on the name service:
     * for reading the configuration before the main loop, never from inside it.
     */
    virtual int resolve(const char* host, uint32_t* addresses, int capacity) = 0;
    /** Starts looking a host name up and returns at once; null when no look-up could start. */
    virtual std::unique_ptr<HostLookup> lookUp(const std::string& host) = 0;
    /**
     * Starts looking this machine's own host name up and returns at once (its first address is
     * the local host address); null when no look-up could start.
     */
    virtual std::unique_ptr<HostLookup> lookUpLocalHost() = 0;
};

/**
 * A resolver over another that has at most one look-up of a name under way: a look-up of a name
 * whose last one is not answered yet (though its caller let it go) shares that one, so that a
 * name service that never answers holds one look-up per name, however often it is asked.
 */
class OneLookUpPerName final : public HostResolver {
public:
    explicit OneLookUpPerName(std::unique_ptr<HostResolver> inner) : inner_(std::move(inner)) {}
    int resolve(const char* host, uint32_t* addresses, int capacity) override
    {
        return inner_->resolve(host, addresses, capacity);
    }
    std::unique_ptr<HostLookup> lookUp(const std::string& host) override;
    std::unique_ptr<HostLookup> lookUpLocalHost() override;

private:
    std::unique_ptr<HostLookup> shared(const std::string& key, bool local);

    std::unique_ptr<HostResolver> inner_;
    /** The look-ups under way by name ("" the local host's), kept until their answer is in. */
    std::map<std::string, std::shared_ptr<HostLookup>> underWay_;
};

/** The system's resolver (getaddrinfo; each look-up on a thread of its own, one at a time per name). */
std::unique_ptr<HostResolver> makeHostResolver();

/**
 * Answers from a table; touches nothing outside and counts its look-ups. A look-up is answered
 * as it starts, unless answers are held: then it stays unanswered until the test lets them go.
 */
class FakeHostResolver final : public HostResolver {
public:
    int resolve(const char* host, uint32_t* addresses, int capacity) override;
    std::unique_ptr<HostLookup> lookUp(const std::string& host) override;
    std::unique_ptr<HostLookup> lookUpLocalHost() override;

    void add(const std::string& host, std::vector<uint32_t> addresses) { hosts_[host] = std::move(addresses); }
    void setLocalHostAddress(uint32_t address) { localAddress_ = address; }
    /** Look-ups and waiting calls, all counted. */
    int lookups() const { return lookups_; }

    /** From now on look-ups stay unanswered until answerHeld(). */
    void holdAnswers() { holding_ = true; }
    /** Answers every look-up held, and the later ones at once again. */
    void answerHeld();
    /** The look-ups started and not answered yet (whether or not their caller still keeps them). */
    int unanswered() const;
    /**
     * The calls that wait for their answer (resolve) made while answers were held: each would
     * have stopped its caller until the name service answered.
     */
    int waitingCallsWhileHeld() const { return waitingCallsWhileHeld_; }

private:
    struct Answer;
    std::unique_ptr<HostLookup> start(std::vector<uint32_t> addresses);

    std::map<std::string, std::vector<uint32_t>> hosts_;
    uint32_t localAddress_ = 0;
    int lookups_ = 0;
    bool holding_ = false;
    int waitingCallsWhileHeld_ = 0;
    std::vector<std::shared_ptr<Answer>> held_;
};

} // namespace platform
