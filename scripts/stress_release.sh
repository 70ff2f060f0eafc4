#!/usr/bin/env bash
# The release build under a hostile server: what only a release build does (an uncaught exception,
# a failed check of the heap, a thread's end by std::terminate) ends it with SIGABRT, which the
# sanitizer builds and the fuzz targets do not show the same way.
#  1. The session fuzz target's whole-stream corpus (and mutations of it) through a release build of
#     that target.
#  2. For each seed: the release client logged in to the local shard under a private Xvfb display,
#     standing in the world, while the shard sends a stream of malformed packets made from the
#     seed; the client must still run when the stream has been sent and a few seconds after.
# Each failure keeps the client's standard error and any core file in build/stress/<seed>/.
# Usage: scripts/stress_release.sh [seeds, 20 by default] [first seed, 1] [display number, 97]
# KZ_STRESS_PACKETS sets the packets of a stream (999), KZ_STRESS_RUNS the replay's mutations (3000;
# 0 leaves the replay out).
# Not part of CI: it needs Xvfb, xdotool and xwininfo and takes about half a minute a seed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=${1:-20}
first=${2:-1}
display=":${3:-97}"
packets=${KZ_STRESS_PACKETS:-999}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
build="$root/build/release"
replay_build="$root/build/release-replay"
work="$root/build/stress"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_TESTS=OFF -DKZ_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target client sample_install kzshard
# The fuzz targets' replay is part of the test configuration: the same compiler flags as the
# release build, only the one target.
cmake -S "$root" -B "$replay_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_TESTS=ON -DKZ_BENCH=OFF >/dev/null
cmake --build "$replay_build" -j "$jobs" --target fuzz_session_stream

rm -rf "$work"
mkdir -p "$work"
ulimit -c unlimited 2>/dev/null || true
status=0

echo "== the whole-stream corpus through the release build"
if [ "${KZ_STRESS_RUNS:-3000}" = 0 ]; then
  echo "(skipped)"
elif ! (cd "$work" && "$replay_build/fuzz/session/fuzz_session_stream" --runs="${KZ_STRESS_RUNS:-3000}" \
      "$root/fuzz/corpus/fuzz_session_stream" >"$work/replay.log" 2>&1); then
  echo "stress: the corpus replay failed; see $work/replay.log" >&2
  tail -20 "$work/replay.log" >&2
  status=1
fi

echo "== the release client under hostile streams, seeds $first to $((first + seeds - 1))"
"$build/tools/sample_install" "$work/sample" >/dev/null
# Each seed starts from the sample's settings with the account guest/guest remembered (the
# password as kz.cfg keeps it), so the login screen's Return logs in.
{ grep -v '^Acct' "$work/sample/install/kz.cfg"; printf 'AcctID=guest\r\nAcctPassword=t#r!"\r\n'; } >"$work/kz.cfg.written"
export KZ_CONFIG_HOME="$work/sample/config" KZ_RUNTIME_DIR="$work/sample/run" DISPLAY="$display"
export SDL_AUDIODRIVER=dummy
mkdir -p "$work/sample/run"
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
shard=""
client=""
# A box the client shows (an unknown packet's) is a window of its own, with no class and no
# window manager to give it the keys, and holds the client's reading until it is answered: its one
# button, centred at its foot, is clicked.
answer_boxes() {
  local id width height bx by
  while read -r id width height bx by; do
    [ "$((id))" = "$1" ] && continue
    (( width > 1 && height > 1 )) || continue
    xdotool mousemove $((bx + width / 2)) $((by + height - 28)) click 1 2>/dev/null || true
  done < <(xwininfo -root -children 2>/dev/null |
    sed -nE 's/^ +(0x[0-9a-f]+) .* ([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+) +\+-?[0-9]+\+-?[0-9]+$/\1 \2 \3 \4 \5/p')
}
stop() { for pid in "$@"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done; }
cleanup() { stop "$client" "$shard" "$xvfb"; wait 2>/dev/null || true; }
trap cleanup EXIT
sleep 1

for seed in $(seq "$first" $((first + seeds - 1))); do
  out="$work/$seed"
  install="$work/sample/install" # the key store of the sample names this folder
  mkdir -p "$out"
  rm -f "$out/port" "$install"/core*
  cp "$work/kz.cfg.written" "$install/kz.cfg"
  "$build/tools/kzshard" --install "$install" --port-file "$out/port" --account guest --password guest \
    --hostile "$seed" --hostile-packets "$packets" >"$out/shard.log" 2>&1 &
  shard=$!
  for _ in $(seq 100); do [ -s "$out/port" ] && break; sleep 0.1; done
  printf 'LoginServer=127.0.0.1,%s\r\n' "$(cat "$out/port")" >"$install/login.cfg"
  (cd "$install" && exec "$build/client/client") >"$out/client.out" 2>"$out/client.err" &
  client=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --name "Tavorn" 2>/dev/null | tail -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  verdict="held"
  if [ -z "$window" ]; then
    verdict="no window"
  else
    sleep 3
    # The login screens: the remembered account, then the shard and the character.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 320)) $((Y + 240)); xdotool key Return; sleep 2.5
    xdotool mousemove $((X + 250)) $((Y + 109)) click 1; sleep 2.5
    xdotool mousemove $((X + 267)) $((Y + 161)) click 1; sleep 0.4
    xdotool mousemove $((X + 620)) $((Y + 456)) click 1
    # The stream, then a few seconds more; a box the client shows (an unknown packet) is
    # answered, or the client would wait on it.
    # Each box holds the client's reading until it is answered: they are looked for five times a
    # second for up to two minutes.
    for _ in $(seq 600); do
      kill -0 "$client" 2>/dev/null || break
      grep -q -e "hostile stream sent" -e "closed the game connection" "$out/shard.log" && break
      answer_boxes "$window"
      sleep 0.2
    done
    if grep -q "closed the game connection" "$out/shard.log"; then
      # A packet of the stream ended the session (an empty shard list in the world is the
      # servers' end): the client left the world as it should, and the rest was not sent.
      verdict="session ended by the stream ($(grep -o 'after [0-9]* of [0-9]*' "$out/shard.log"))"
    elif ! grep -q "hostile stream sent" "$out/shard.log"; then
      verdict="stream not sent"
    fi
    for _ in 1 2 3 4 5; do
      kill -0 "$client" 2>/dev/null || break
      answer_boxes "$window"
      sleep 1
    done
  fi
  if ! kill -0 "$client" 2>/dev/null; then
    code=0
    wait "$client" || code=$?
    verdict="ended with code $code"
    (( code > 128 )) && verdict="ended by signal $((code - 128))"
  fi
  stop "$client" "$shard"
  wait "$client" "$shard" 2>/dev/null || true
  client=""
  shard=""
  echo "seed $seed: $verdict"
  case "$verdict" in
    held) rm -rf "$out" ;;
    "stream not sent") ;; # the login did not finish: kept to look at, not counted as a failure
    "session ended by the stream"*) ;; # kept to look at, not counted as a failure
    *)
      status=1
      find "$install" -maxdepth 1 -name 'core*' -exec mv {} "$out/" \; 2>/dev/null || true
      cp "$install/KZReport0.log" "$out/" 2>/dev/null || true
      echo "stress: seed $seed: $verdict; its standard error and core (if any) are in $out" >&2
      tail -5 "$out/client.err" >&2 || true
      ;;
  esac
done
exit $status
