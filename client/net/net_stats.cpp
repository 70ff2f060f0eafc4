/** @file The traffic meters and the UDP answer-time test. */
#include "client/net/net_stats.h"

#include "client/core/gump_services.h"
#include "client/core/kz_report.h"
#include "client/core/mouse_services.h"
#include "client/net/net_facilities.h"
#include "platform/net/udp_socket.h"
#include "platform/platform.h"

namespace {

uint32_t nowTick()
{
    return platform::current().clock->tickCount();
}

} // namespace

RateMeter::RateMeter()
{
    firstUnit_ = nextUnit_ = nowTick() / static_cast<uint32_t>(unitMs_);
}

void RateMeter::Record(uint32_t bytes)
{
    if (bytes == 0)
        return;
    const uint32_t unit = nowTick() / static_cast<uint32_t>(unitMs_);
    if (unit < firstUnit_)
        return;
    if (unit >= firstUnit_ + static_cast<uint32_t>(windowUnits_)) {
        firstUnit_ = nextUnit_ = unit;
        totals_.clear();
    }
    for (; nextUnit_ <= unit; ++nextUnit_)
        totals_.push_back(0);
    totals_[unit - firstUnit_] += static_cast<int32_t>(bytes);
    while (totals_.size() > static_cast<size_t>(windowUnits_)) {
        totals_.pop_front();
        ++firstUnit_;
    }
}

void PacketStatistics::Record(uint8_t id, uint32_t bytes)
{
    struct Record*& record = byId_[id];
    if (record == nullptr) {
        record = &records_[id];
        ids_.insert(id);
    }
    record->count += 1;
    record->bytes += static_cast<int32_t>(bytes);
    changed_ = 1;
}

void PacketCounter::Record(uint32_t bytes)
{
    if (firstTick_ == 0)
        firstTick_ = nowTick();
    count_ += 1;
    total_ += static_cast<int32_t>(bytes);
}

ShardPingTable& ShardPings()
{
    static ShardPingTable table;
    return table;
}

namespace {

constexpr int kPingPasses = 20;
constexpr uint32_t kPingSendGiveUpMs = 4000;
constexpr uint32_t kPingReceiveWindowMs = 8000;
constexpr int32_t kPingMissingMs = 200;

/** The measure under way: where its sends are, and what has come back. */
struct PingRun {
    bool running = false;
    /** The servers and port measured, copied at the start: the shard table may change under the run. */
    std::vector<uint32_t> addresses;
    uint16_t port = kPingPort;
    std::unique_ptr<platform::UdpSocket> socket;
    std::vector<int32_t> answers;
    std::vector<uint32_t> sentAt;
    bool sending = true;
    int pass = 0;
    size_t server = 0;
    /** The first try of the datagram being sent, while it is tried again. */
    bool retrying = false;
    uint32_t firstTry = 0;
    uint32_t receiveStart = 0;
    size_t expected = 0;
    std::function<void()> done;
};

PingRun& pingRun()
{
    static PingRun run;
    return run;
}

void endWaitCursor()
{
    mouseManager().EndWait();
    mouseManager().SetCursor(17);
}

/** The results from the answers (a missing one counts the most), the socket closed, then `done`. */
void finishPing()
{
    PingRun& run = pingRun();
    ShardPingTable& table = ShardPings();
    // The table names the servers measured with their results, whatever list it held meanwhile.
    const size_t servers = run.addresses.size();
    table.addresses = run.addresses;
    table.results.assign(servers, 0);
    for (size_t i = 0; i < servers && (i + 1) * kPingPasses <= run.answers.size(); ++i) {
        int32_t sum = 0;
        for (int pass = 0; pass < kPingPasses; ++pass) {
            const int32_t t = run.answers[i * kPingPasses + static_cast<size_t>(pass)];
            sum += t == 0 ? kPingMissingMs : t;
        }
        table.results[i] = sum;
    }
    if (run.socket)
        run.socket->close();
    std::function<void()> done = std::move(run.done);
    run = PingRun{};
    endWaitCursor();
    if (done)
        done();
}

/** Sends what the socket takes now; false while sends remain. */
bool sendPings(PingRun& run, platform::Clock& clock)
{
    const size_t servers = run.addresses.size();
    while (run.pass < kPingPasses) {
        if (run.server >= servers) {
            ++run.pass;
            run.server = 0;
            continue;
        }
        uint8_t datagram[40] = {};
        datagram[0] = static_cast<uint8_t>(run.port >> 8);
        datagram[1] = static_cast<uint8_t>(run.port);
        datagram[2] = static_cast<uint8_t>(run.server);
        datagram[3] = static_cast<uint8_t>(run.pass);
        if (!run.retrying) {
            run.retrying = true;
            run.firstTry = clock.tickCount();
        }
        const size_t slot = run.server * kPingPasses + static_cast<size_t>(run.pass);
        if (run.socket->sendTo(run.addresses[run.server], run.port, datagram, sizeof datagram).status ==
            platform::NetStatus::Ok) {
            run.retrying = false;
            run.sentAt[slot] = clock.tickCount();
            ++run.server;
            continue;
        }
        if (clock.tickCount() - run.firstTry < kPingSendGiveUpMs)
            return false; // tried again on the next step
        // Given up: the rest of this pass is not sent.
        gumpManager().ShowMessageGump("Couldn't send for 4 seconds.", nullptr, 1, 0, 0);
        run.retrying = false;
        run.sentAt[slot] = clock.tickCount();
        run.server = servers;
    }
    return true;
}

/** Reads what has come; true once every answer is in or the time for them is over. */
bool receivePings(PingRun& run, platform::Clock& clock)
{
    const size_t servers = run.addresses.size();
    while (run.expected > 0) {
        uint8_t answer[40] = {};
        const platform::NetResult got = run.socket->receiveFrom(answer, sizeof answer, nullptr, nullptr);
        if (got.status != platform::NetStatus::Ok)
            return clock.tickCount() - run.receiveStart >= kPingReceiveWindowMs;
        --run.expected;
        const size_t index = got.bytes > 2 ? answer[2] : 0xFF;
        const size_t pass = got.bytes > 3 ? answer[3] : 0xFF;
        if (index >= 128 || index >= servers || pass >= kPingPasses ||
            index * kPingPasses + pass >= run.answers.size()) {
            gumpManager().ShowMessageGump("Bogus return ping", nullptr, 1, 0, 0);
            continue;
        }
        const uint32_t elapsed = clock.tickCount() - run.sentAt[index * kPingPasses + pass];
        run.answers[index * kPingPasses + pass] = elapsed == 0 ? 1 : static_cast<int32_t>(elapsed);
    }
    return true;
}

} // namespace

void StartShardPing(std::function<void()> done)
{
    PingRun& run = pingRun();
    ShardPingTable& table = ShardPings();
    if (run.running) {
        if (run.addresses == table.addresses && run.port == table.port) {
            run.done = std::move(done);
            return;
        }
        // Another list than the one under way: that run ends unfinished and the new list is measured.
        if (run.socket)
            run.socket->close();
    } else {
        mouseManager().BeginWait();
        mouseManager().SetCursor(17);
    }
    const size_t servers = table.addresses.size();
    table.results.assign(servers, 0);
    run = PingRun{};
    run.addresses = table.addresses;
    run.port = table.port;
    run.done = std::move(done);
    run.answers.assign(servers * kPingPasses, 0);
    run.sentAt.assign(servers * kPingPasses, 0);
    run.socket = netFacilities().makeUdpSocket();
    if (!run.socket || !run.socket->open()) {
        gumpManager().ShowMessageGump("Socket Creation Failed", nullptr, 1, 0, 0);
        run = PingRun{};
        endWaitCursor();
        return;
    }
    run.running = true;
    if (!run.socket->bind(run.port)) {
        gumpManager().ShowMessageGump("Bind Failed", nullptr, 1, 0, 0);
        finishPing();
        return;
    }
    PollShardPing();
}

void PollShardPing()
{
    PingRun& run = pingRun();
    if (!run.running)
        return;
    platform::Clock& clock = *platform::current().clock;
    if (run.sending) {
        if (!sendPings(run, clock))
            return;
        run.sending = false;
        run.receiveStart = clock.tickCount();
        run.expected = run.answers.size();
    }
    if (receivePings(run, clock))
        finishPing();
}

bool ShardPingRunning()
{
    return pingRun().running;
}

void StopShardPing()
{
    PingRun& run = pingRun();
    if (!run.running)
        return;
    if (run.socket)
        run.socket->close();
    run = PingRun{};
    endWaitCursor();
}
