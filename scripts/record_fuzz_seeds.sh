#!/usr/bin/env bash
# Records the packets the scripted shard sends in the end-to-end sessions (the whole client in the
# test's process against the shard) and makes each session's packets a seed of every session fuzz
# target: byte 0 the set-up (no windows opened by hand, slices of 961 bytes), then the packets as
# the shard sent them. Seeds already there are kept; a session recorded twice is stored once.
# Usage: scripts/record_fuzz_seeds.sh [test build folder]   (default build/test, with e2e_world_tests built; the cases it lists run)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
record=$(mktemp -d)
trap 'rm -rf "$record"' EXIT
# One client run per process: each case through CTest.
KZ_SHARD_RECORD="$record" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  ctest --test-dir "$build" -E 'replay|NOT_BUILT' -j "${KZ_RECORD_JOBS:-4}" --timeout 300 >/dev/null || true
targets=(fuzz_session_stream)
for family in login windows targets trade extended effects edit status speech world chat page_queue; do
  targets+=("fuzz_apply_$family")
done
count=0
for session in "$record"/session-*; do
  [ -s "$session" ] || continue
  name="session-$(sha1sum "$session" | cut -c1-16)"
  # A session past 16 KB (a stream of malformed packets) seeds the stream target alone: every
  # seed's length raises the longest input the others try.
  for target in "${targets[@]}"; do
    if [ "$(stat -c %s "$session")" -gt 16384 ] && [ "$target" != fuzz_session_stream ]; then continue; fi
    mkdir -p "$root/fuzz/corpus/$target"
    { printf '\x0f'; cat "$session"; } > "$root/fuzz/corpus/$target/$name"
  done
  count=$((count + 1))
done
echo "record_fuzz_seeds: $count sessions, seeds of ${#targets[@]} targets"
