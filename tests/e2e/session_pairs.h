/**
 * @file The session pair: a first session drawn from a seed, one way of ending it, then another
 * account's fixed session, compared with that session in a fresh process started on the files the
 * first one left. The test command runs a few seeds of each ending; the benchmark runs hundreds.
 */
#pragma once

#include "tests/support/session_transition.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace sessionpairs {

namespace fs = std::filesystem;
using testsupport::SessionTransition;

/** What the second session did, in one run of it. */
struct Record;

/**
 * The fresh processes: forked once before any client runs in this process, it runs the second
 * session for each install state asked for in a process of its own, forked from it, and writes
 * the record to the file named. Make one a process, before its first client runs: one made after
 * a client ran here would fork what that run left (anything static), so that a leak of a session
 * would be in both runs of a pair. Its runs then answer that they cannot be fresh.
 */
class FreshRunner {
public:
    FreshRunner();
    ~FreshRunner();
    FreshRunner(const FreshRunner&) = delete;
    FreshRunner& operator=(const FreshRunner&) = delete;

    /** The second session alone on a copy of `install`; its record, read from `recordFile`. */
    Record run(const fs::path& install, const fs::path& recordFile, bool secondShard);

private:
    static bool readLine(int fd, std::string& line);
    static void serve(int ask, int done);

    pid_t pid_ = -1;
    int ask_ = -1, done_ = -1;
    /** The client runs this process had made when it forked. */
    int runsBefore_ = 0;
};

/** Why a pair cannot end its first session this way in one process, or empty for an ending it drives. */
std::string NotDriven(SessionTransition transition);

/**
 * One pair: the first session drawn from `seed`, the ending, the second session, compared with
 * the fresh run. The differences found, each with what the seed drew; empty when the two equal.
 * `work` keeps the install states and records of the pairs.
 */
std::string RunSessionPair(SessionTransition ending, uint32_t seed, FreshRunner& fresh, const fs::path& work);

} // namespace sessionpairs
