/** @file Tests of the host name look-ups: the system's asynchronous one on names that need no network, and the fake's held answers. */
#include "platform/net/host_resolver.h"
#include "tests/support/second_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

/** Asks a look-up for its answer until it comes (the system answers on a thread of its own); false after 10 s. */
bool answeredInTime(platform::HostLookup& lookup)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!lookup.answered()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A look-up returns at once and is answered later; the numeric name and the machine's own are
// found without the network. One let go before its answer is abandoned quietly.
TEST(SystemHostLookup, StartsAtOnceAndIsAnsweredWhenAskedLater)
{
    const std::unique_ptr<platform::HostResolver> resolver = platform::makeHostResolver();
    const std::unique_ptr<platform::HostLookup> numeric = resolver->lookUp("127.0.0.1");
    ASSERT_NE(numeric, nullptr);
    ASSERT_TRUE(answeredInTime(*numeric));
    EXPECT_EQ(numeric->addresses(), std::vector<uint32_t>{0x7F000001});

    const std::unique_ptr<platform::HostLookup> empty = resolver->lookUp("");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->answered());
    EXPECT_TRUE(empty->addresses().empty());

    const std::unique_ptr<platform::HostLookup> local = resolver->lookUpLocalHost();
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(answeredInTime(*local)); // its address may be none in a bare container

    for (int i = 0; i < 8; ++i)
        resolver->lookUp("127.0.0." + std::to_string(i + 1)).reset();
    // The abandoned ones leave later look-ups unharmed.
    const std::unique_ptr<platform::HostLookup> later = resolver->lookUp("127.0.0.9");
    ASSERT_TRUE(answeredInTime(*later));
    EXPECT_EQ(later->addresses(), std::vector<uint32_t>{0x7F000009});
}

// A copy of the process (fork) taken after look-ups ran here looks names up as this one does:
// what the look-ups of the original keep running is not in the copy.
TEST(SystemHostLookup, ACopyOfTheProcessTakenAfterALookUpIsAnswered)
{
    const std::unique_ptr<platform::HostResolver> resolver = platform::makeHostResolver();
    for (int i = 0; i < 3; ++i) {
        const std::unique_ptr<platform::HostLookup> before = resolver->lookUp("127.0.0." + std::to_string(i + 1));
        ASSERT_TRUE(answeredInTime(*before));
    }
    testsupport::SecondProcess copy([] {
        const std::unique_ptr<platform::HostResolver> inCopy = platform::makeHostResolver();
        const std::unique_ptr<platform::HostLookup> lookup = inCopy->lookUp("127.0.0.5");
        return lookup != nullptr && answeredInTime(*lookup) &&
               lookup->addresses() == std::vector<uint32_t>{0x7F000005};
    });
    ASSERT_TRUE(copy.ready()) << "the copy's look-up was never answered";
    EXPECT_EQ(copy.release(), 0);
}

// Held answers stay out until the test lets them go; what a look-up held answers is what the
// table says; a waiting call made meanwhile is counted.
TEST(FakeHostLookup, HeldAnswersComeWhenLetGo)
{
    platform::FakeHostResolver resolver;
    resolver.add("shard.test", {0x0A000001, 0x0A000002});
    resolver.setLocalHostAddress(0x0A000007);
    EXPECT_TRUE(resolver.lookUp("shard.test")->answered());

    resolver.holdAnswers();
    const std::unique_ptr<platform::HostLookup> named = resolver.lookUp("shard.test");
    const std::unique_ptr<platform::HostLookup> unknown = resolver.lookUp("nowhere.test");
    const std::unique_ptr<platform::HostLookup> local = resolver.lookUpLocalHost();
    EXPECT_FALSE(named->answered());
    EXPECT_TRUE(named->addresses().empty());
    EXPECT_EQ(resolver.unanswered(), 3);
    uint32_t found[4] = {};
    EXPECT_EQ(resolver.resolve("shard.test", found, 4), 2);
    EXPECT_EQ(resolver.waitingCallsWhileHeld(), 1);

    resolver.answerHeld();
    EXPECT_EQ(resolver.unanswered(), 0);
    ASSERT_TRUE(named->answered());
    EXPECT_EQ(named->addresses(), (std::vector<uint32_t>{0x0A000001, 0x0A000002}));
    EXPECT_TRUE(unknown->answered());
    EXPECT_TRUE(unknown->addresses().empty());
    EXPECT_EQ(local->addresses(), std::vector<uint32_t>{0x0A000007});
    EXPECT_TRUE(resolver.lookUp("shard.test")->answered());
}

} // namespace

// A name service that never answers: the look-ups of a name asked again and again (each let go
// by its caller, as a reconnect does) share the one under way; once answered, the next starts afresh.
TEST(OneLookUpPerName, ALookUpOfANameUnderWayIsSharedUntilItsAnswerComes)
{
    auto fake = std::make_unique<platform::FakeHostResolver>();
    platform::FakeHostResolver& names = *fake;
    names.add("shard.test", {0x0A000001});
    names.setLocalHostAddress(0x0A000007);
    platform::OneLookUpPerName resolver(std::move(fake));
    names.holdAnswers();
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(resolver.lookUp("shard.test")->answered());
        EXPECT_FALSE(resolver.lookUpLocalHost()->answered());
    }
    const std::unique_ptr<platform::HostLookup> kept = resolver.lookUp("shard.test");
    EXPECT_FALSE(resolver.lookUp("other.test")->answered());
    EXPECT_EQ(names.lookups(), 3);
    EXPECT_EQ(names.unanswered(), 3);

    names.answerHeld();
    ASSERT_TRUE(kept->answered());
    EXPECT_EQ(kept->addresses(), (std::vector<uint32_t>{0x0A000001}));
    EXPECT_EQ(resolver.lookUp("shard.test")->addresses(), (std::vector<uint32_t>{0x0A000001}));
    EXPECT_EQ(names.lookups(), 4) << "answered, the name is looked up afresh";
}
