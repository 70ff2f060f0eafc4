#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs each one, then prints the cost table
# (scripts/bench_costs.sh): every measure as a ratio to its anchor, measured in the same run.
# With --build-only it builds them and stops there (CI checks that the build works).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi
"$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ_TESTS=OFF -DKZ_BENCH=ON
cmake --build "$build" -j "$(nproc)"
(( build_only )) && exit 0
for b in $(find "$build/bench" -maxdepth 1 -type f -perm -u+x -name '*_bench' | sort); do
  echo "== $(basename "$b")"
  "$b" "$@"
done
echo "== the cost table (scripts/bench_costs.sh)"
KZ_BENCH_NO_BUILD=1 "$root/scripts/bench_costs.sh" "$build"
