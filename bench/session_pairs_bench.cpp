/** @file The session pair over hundreds of seeds: the time a pair takes (the first session, its ending, the second session and its fresh run), and a failing run, with each pair's seed, ending and differences, where a pair is not equal. */
// bench-links: client_program shard_kernel sample_install_writer testsupport slot_check
// bench-sources: tests/e2e/client_harness.cpp tests/e2e/window_kind_uses.cpp tests/e2e/session_pairs.cpp
#include "tests/e2e/session_pairs.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using sessionpairs::SessionTransition;

/** A number from the environment, or `otherwise` when it is not given. */
uint32_t fromEnvironment(const char* name, uint32_t otherwise)
{
    const char* given = std::getenv(name);
    return given != nullptr && *given != 0 ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : otherwise;
}

/** The seeds of each ending: KZ_SESSION_PAIR_BENCH_SEEDS of them (50) from KZ_SESSION_PAIR_BENCH_FIRST on (1000). */
uint32_t seedsPerEnding()
{
    return fromEnvironment("KZ_SESSION_PAIR_BENCH_SEEDS", 50);
}

uint32_t firstSeed()
{
    return fromEnvironment("KZ_SESSION_PAIR_BENCH_FIRST", 1000);
}

/** The runner of the fresh processes, made at the first pair: before any client runs in this process. */
sessionpairs::FreshRunner& freshRunner()
{
    static sessionpairs::FreshRunner fresh;
    return fresh;
}

/** The pairs found unequal, for the run's end. */
std::vector<std::string>& unequalPairs()
{
    static std::vector<std::string> pairs;
    return pairs;
}

/** One pair an iteration, a seed after another; every pair runs, and the unequal ones fail the benchmark. */
void BM_SessionPair(benchmark::State& state, SessionTransition ending)
{
    sessionpairs::FreshRunner& fresh = freshRunner();
    const testsupport::TempDir work;
    uint32_t seed = firstSeed();
    std::string unequalSeeds;
    for (auto _ : state) {
        const std::filesystem::path pairWork = work.path() / std::to_string(seed);
        const std::string differences = sessionpairs::RunSessionPair(ending, seed, fresh, pairWork);
        std::filesystem::remove_all(pairWork);
        if (!differences.empty()) {
            const std::string pair = std::string("seed ") + std::to_string(seed) + ", " + testsupport::SessionTransitionName(ending);
            std::fprintf(stderr, "unequal pair: %s\n%s\n", pair.c_str(), differences.c_str());
            unequalPairs().push_back(pair);
            unequalSeeds += ' ';
            unequalSeeds += std::to_string(seed);
        }
        ++seed;
    }
    state.counters["pairs"] = static_cast<double>(seed - firstSeed());
    if (!unequalSeeds.empty())
        state.SkipWithError(("pairs not equal at the seeds" + unequalSeeds).c_str());
}

/** One benchmark for each ending a pair drives, each over every seed. */
[[maybe_unused]] const bool registered = [] {
    for (const SessionTransition ending : testsupport::EverySessionTransition())
        if (sessionpairs::NotDriven(ending).empty())
            benchmark::RegisterBenchmark(("BM_SessionPair/" + testsupport::SessionTransitionName(ending)).c_str(), BM_SessionPair, ending)
                ->Iterations(seedsPerEnding())
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    return true;
}();

} // namespace

/** The benchmarks' own main, so that a run with an unequal pair ends with a failing status. */
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& pair : unequalPairs())
        std::fprintf(stderr, "not equal to a fresh process: %s\n", pair.c_str());
    return unequalPairs().empty() ? 0 : 1;
}
