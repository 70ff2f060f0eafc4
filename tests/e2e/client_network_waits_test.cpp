/** @file The whole client while the network keeps it waiting: a name look-up that does not answer and a shard ping whose answers do not come leave the window drawing and the client ready to end. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/net_facilities.h"
#include "platform/net/host_resolver.h"
#include "platform/net/udp_socket.h"
#include "tests/support/borrowed_udp_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

/** The client's pace here: each pass of its loop moves its clock by this much. */
constexpr int kMsPerPass = 40;
/** A second of the client's clock, in passes. */
constexpr int kPassesPerSecond = 1000 / kMsPerPass;

/** The test's datagram socket in place of the system's for one run: it sends everything and nothing answers. */
struct SilentShards {
    platform::FakeUdpSocket socket;
    bool made = false;
    std::function<std::unique_ptr<platform::UdpSocket>()> previous = netFacilities().makeUdpSocket;
    SilentShards()
    {
        netFacilities().makeUdpSocket = [this] {
            made = true;
            return std::make_unique<testsupport::BorrowedUdpSocket>(socket);
        };
    }
    ~SilentShards() { netFacilities().makeUdpSocket = previous; }
    SilentShards(const SilentShards&) = delete;
    SilentShards& operator=(const SilentShards&) = delete;
};

bool shardScreenShown()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (dynamic_cast<CThalMapGump*>(g) != nullptr && !g->closing)
            return true;
    return false;
}

/**
 * The steps that follow the wait: once it is under way, ten frames are presented while it still
 * is, then the window is closed (as a termination signal closes it) and the client must end
 * within a second of its clock. `waiting` says whether the wait is still under way.
 */
void drawThenClose(e2e::ClientRun& client, const std::function<bool()>& waiting, int& frames, int& closedAt)
{
    auto startFrames = std::make_shared<int>(0);
    client.then("waiting", waiting, [&frames, startFrames] { *startFrames = frames; });
    client.then("ten frames drawn while waiting",
                [&frames, startFrames, waiting] { return frames >= *startFrames + 10 && waiting(); },
                [&client, &closedAt] { closedAt = client.passes(); });
}

void expectEndedWithinASecond(e2e::ClientRun& client, int code, int closedAt)
{
    EXPECT_EQ(client.stoppedAt(), "") << "the window stopped drawing while the client waited";
    EXPECT_EQ(code, 0);
    if (closedAt > 0) {
        EXPECT_LE(client.passes() - closedAt, kPassesPerSecond) << "the client went on after it was asked to end";
    }
}

struct NameCase {
    const char* what;
    /** The login server is given by this name in login.cfg (else by its address). */
    bool serverByName;
    /** Answers are held from the start (the local host's name among them), else from the login on. */
    bool holdFromStart;
    /** After the frames the answers come and the login goes on to the shard list (else the client is closed). */
    bool answered;
};

// A name that takes its time to be looked up (the local host's, or the login server's) holds up
// neither the drawing nor the end of the client; once it is answered the login goes on.
TEST(ClientNetworkWaits, TheWindowKeepsDrawingAndAQuitEndsTheClientWhileANameIsLookedUp)
{
    const NameCase cases[] = {
        {"the local host's name, then a quit", false, true, false},
        {"the login server's name, then a quit", true, false, false},
        {"the local host's name, then its answer", false, true, true},
        {"the login server's name, then its answer", true, false, true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::ClientRun client;
        client.msPerPass = kMsPerPass;
        e2e::TestResolver resolver;
        if (c.serverByName)
            e2e::TestResolver::nameLoginServer(client);
        if (c.holdFromStart)
            resolver.fake.holdAnswers();
        int frames = 0;
        int closedAt = 0;
        client.afterPresent() = [&frames] { ++frames; };
        client.then("main menu", [&client] { return loginState().acctLogin != nullptr && client.passes() > 5; },
                    [&client, &resolver] {
                        resolver.fake.holdAnswers();
                        client.type(u"secret\t");
                        client.type(u"tester\r");
                    });
        drawThenClose(client, [&resolver] { return resolver.fake.unanswered() > 0; }, frames, closedAt);
        if (c.answered) {
            client.then("answered", [] { return true; }, [&resolver, &closedAt] {
                closedAt = 0;
                resolver.fake.answerHeld();
            });
            client.then("shard list", [&client] { return client.shardRan("account-login") && shardScreenShown(); });
        }
        const int code = client.run(2000);
        expectEndedWithinASecond(client, code, closedAt);
        EXPECT_EQ(resolver.fake.waitingCallsWhileHeld(), 0) << "a look-up waited for its answer";
        // Nothing went to the login server before its address and the seed were known; after
        // the answer the login went out with the seed and the account typed.
        EXPECT_EQ(client.shardRan("account-login"), c.answered);
        if (c.answered) {
            EXPECT_EQ(client.shard().failures(), std::vector<std::string>{});
        }
    }
}

// The shards' answer times are measured over several seconds (sends retried for up to 4, answers
// awaited for up to 8): meanwhile the window keeps drawing and a quit ends the client.
TEST(ClientNetworkWaits, TheWindowKeepsDrawingAndAQuitEndsTheClientWhileTheShardsArePinged)
{
    e2e::ClientRun client;
    client.msPerPass = kMsPerPass;
    SilentShards shards;
    int frames = 0;
    int closedAt = 0;
    client.afterPresent() = [&frames] { ++frames; };
    client.then("main menu", [&client] { return loginState().acctLogin != nullptr && client.passes() > 5; },
                [&client] {
                    client.type(u"secret\t");
                    client.type(u"tester\r");
                });
    // The third sort button under the shard list sorts by answer time.
    client.then("shard list", [&client] { return client.shardRan("account-login") && shardScreenShown(); },
                [&client] { client.click(150 + 296 + 5, 90 + 316 - 40 + 5); });
    drawThenClose(client, [&shards] { return shards.made && !shards.socket.closed(); }, frames, closedAt);
    const int code = client.run(2000);
    expectEndedWithinASecond(client, code, closedAt);
    EXPECT_FALSE(shards.socket.sent().empty());
    EXPECT_TRUE(shards.socket.closed()) << "the ping's socket outlived the client";
}

} // namespace

namespace {

/**
 * A name service that answers a second of real time after it is asked (this machine and every
 * name at 127.0.0.1): a busy machine's, for a run whose clock moves far faster than real time.
 */
class SlowNames final : public platform::HostResolver {
public:
    int resolve(const char*, uint32_t* addresses, int capacity) override
    {
        if (capacity <= 0)
            return 0;
        addresses[0] = 0x7F000001;
        return 1;
    }
    std::unique_ptr<platform::HostLookup> lookUp(const std::string&) override { return std::make_unique<Slow>(); }
    std::unique_ptr<platform::HostLookup> lookUpLocalHost() override { return std::make_unique<Slow>(); }

private:
    struct Slow final : platform::HostLookup {
        const std::chrono::steady_clock::time_point due = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        const std::vector<uint32_t> found{0x7F000001};
        bool answered() override { return std::chrono::steady_clock::now() >= due; }
        const std::vector<uint32_t>& addresses() const override { return found; }
    };
};

} // namespace

// The run's clock moves a fixed step a pass, whatever the name service's real time: the look-ups
// of a name service other than the tests' own are answered before the client waits on them, so
// that a busy machine does not time the login out.
TEST(ClientNetworkWaits, ASlowNameServiceDoesNotTimeTheLoginOutUnderTheRunsFastClock)
{
    e2e::ClientRun client;
    client.msPerPass = 500; // the client's ten seconds for a look-up in twenty passes
    SlowNames names;
    platform::HostResolver* const previous = netFacilities().resolver;
    netFacilities().resolver = &names;
    client.enterWorld(u"tester", u"secret");
    client.run(400);
    netFacilities().resolver = previous;
    EXPECT_EQ(client.stoppedAt(), "") << client.log();
}
