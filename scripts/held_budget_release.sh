#!/usr/bin/env bash
# The held-budget table (fuzz/session/held_budget_test.cpp) in a release build: the same rows,
# compiled with the release build's flags, where no packet of a flood may hold the main loop
# longer than 50 ms (the sanitizer build of the test command allows 500 ms). Each row is a CTest
# test of its own, run in the build folder the release stress run also uses.
# Usage: scripts/held_budget_release.sh [CTest regex of rows, every row by default]
# KZ_BUDGET_JOBS sets the rows run at once (2); CMAKE_BUILD_PARALLEL_LEVEL the build's jobs.
# Not part of CI: the test command runs the table in the sanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-HeldBudget}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
build="$root/build/release-replay"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_TESTS=ON -DKZ_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_session_tests
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$build"
exec ctest -R "$rows" -j "${KZ_BUDGET_JOBS:-2}" --output-on-failure
