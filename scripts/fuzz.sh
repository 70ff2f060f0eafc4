#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60)
#        scripts/fuzz.sh --build-only             (builds them and stops: CI checks that the build works)
# KZ_FUZZ_BUILD names the build folder (default build/fuzz), KZ_FUZZ_JOBS the build's jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build_only=0
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi
seconds=${1:-60}
build=${KZ_FUZZ_BUILD:-$root/build/fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKZ_FUZZ=ON -DKZ_TESTS=OFF -DKZ_BENCH=OFF
cmake --build "$build" -j "${KZ_FUZZ_JOBS:-$(nproc)}"
(( build_only )) && exit 0
# One allocation may hold at most 64 MB (the test build's replay has the same limit, in
# fuzz/replay_driver.cpp): a sound input's largest, a 32-bit frame of 3840 x 2160, needs 33 MB;
# a size taken from an input that asks for more is reported as a finding.
malloc_limit_mb=64
status=0
for target in $(find "$build/fuzz" -maxdepth 2 -type f -perm -u+x -name 'fuzz_*' | sort); do
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/corpus/$name"
  echo "== $name ($seconds s)"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb="$malloc_limit_mb" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ); then
    echo "fuzz: $name found a failure" >&2
    status=1
  fi
done
# The whole stream once more with the allocator's quarantine off: a freed address is handed out again
# at once, so a pointer held past its owner's release reads another object, and is reported.
stream="$build/fuzz/session/fuzz_session_stream"
if [ -x "$stream" ]; then
  echo "== fuzz_session_stream without quarantine ($seconds s)"
  if ! ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0" \
      "$stream" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb="$malloc_limit_mb" \
      "$build/corpus/fuzz_session_stream" "$root/fuzz/corpus/fuzz_session_stream"; then
    echo "fuzz: fuzz_session_stream without quarantine found a failure" >&2
    status=1
  fi
fi
exit $status
