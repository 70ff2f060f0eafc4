/**
 * @file The whole client against the scripted shard: for each seed the test command gives, a
 * first session drawn at random, each way of ending it, then another account's session, equal to
 * that session in a fresh process.
 */
#include "tests/e2e/session_pairs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using sessionpairs::SessionTransition;

/**
 * The seeds a run takes: KZ_SESSION_PAIR_SEEDS of them from KZ_SESSION_PAIR_SEED_FIRST on (1000
 * when it is not given). The test command spreads its seeds over entries of their own, each a few
 * pairs long; without the count the check is skipped.
 */
int seedCount()
{
    const char* wanted = std::getenv("KZ_SESSION_PAIR_SEEDS");
    return wanted != nullptr && std::atoi(wanted) > 0 ? std::atoi(wanted) : 0;
}

uint32_t firstSeed()
{
    const char* first = std::getenv("KZ_SESSION_PAIR_SEED_FIRST");
    return first != nullptr && *first != 0 ? static_cast<uint32_t>(std::strtoul(first, nullptr, 10)) : 1000u;
}

/**
 * The runner of the fresh processes, one for the whole test program: made before its first test
 * (every ending's pairs run in one program, one after another), so that it forks before any
 * client ran here. Made only when seeds are asked for.
 */
class FreshProcesses : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (seedCount() > 0)
            runner = std::make_unique<sessionpairs::FreshRunner>();
    }
    void TearDown() override { runner.reset(); }

    static inline std::unique_ptr<sessionpairs::FreshRunner> runner;
};

[[maybe_unused]] ::testing::Environment* const freshProcesses = ::testing::AddGlobalTestEnvironment(new FreshProcesses);

class SessionPairs : public ::testing::TestWithParam<SessionTransition> {};

TEST_P(SessionPairs, TheNextAccountsSessionIsTheOneAFreshProcessHas)
{
    if (const std::string reason = sessionpairs::NotDriven(GetParam()); !reason.empty())
        GTEST_SKIP() << reason;
    if (seedCount() == 0)
        GTEST_SKIP() << "KZ_SESSION_PAIR_SEEDS names no seeds";
    ASSERT_NE(FreshProcesses::runner, nullptr);
    sessionpairs::FreshRunner& fresh = *FreshProcesses::runner;
    testsupport::TempDir work;
    for (int i = 0; i < seedCount() && !HasFailure(); ++i) {
        const uint32_t seed = firstSeed() + static_cast<uint32_t>(i);
        const std::string differences = sessionpairs::RunSessionPair(GetParam(), seed, fresh, work.path());
        if (!differences.empty())
            ADD_FAILURE() << "seed " << seed << ", " << testsupport::SessionTransitionName(GetParam()) << ":\n" << differences;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTransition, SessionPairs, ::testing::ValuesIn(testsupport::EverySessionTransition()),
                         [](const ::testing::TestParamInfo<SessionTransition>& param) {
                             return testsupport::SessionTransitionName(param.param);
                         });

} // namespace
