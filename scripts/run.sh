#!/usr/bin/env bash
# Builds the client, writes the sample install once, starts the local shard on 127.0.0.1 with the
# sample's map, points the sample's login.cfg at it, runs the client on it, and stops the shard
# when the client exits. With KZ_LOGIN_SERVER=host,port the client goes to that server instead
# and no local shard is started. KZ_NIGHT=1 has the local shard serve night and a torch in hand.
# With --build-only it builds and stops there (CI checks that the build works).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
[ "${1:-}" = "--build-only" ] && build_only=1
"$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_TESTS=OFF -DKZ_BENCH=OFF
# Only what a run uses: the client, its two tools, the sample install writer and the local shard
# (not the fuzz targets). CMAKE_BUILD_PARALLEL_LEVEL sets how many compilers run at once.
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target client cfgtool gatehouse sample_install kzshard
(( build_only )) && exit 0

# The sample install: data files drawn by our own writer, and a key store of its own that
# points the client at them, so nothing under the user's home is touched.
sample="$root/build/sample"
if [ ! -f "$sample/.written" ] || [ "$build/tools/sample_install" -nt "$sample/.written" ]; then
  rm -rf "$sample"
  "$build/tools/sample_install" "$sample"
  touch "$sample/.written"
fi
export KZ_CONFIG_HOME="$sample/config"
export KZ_RUNTIME_DIR="$sample/run"

# Every client holds a lock on the file kzclient.lock of its install folder while it runs. A
# client of the sample that runs already would save its own account's password beside the server
# of a login.cfg written now, so nothing is written while one runs; and a client starting while
# login.cfg is written waits for it.
exec 9>>"$sample/install/kzclient.lock"
if ! flock -n -x 9; then
  echo "run.sh: a client of $sample/install is running already; close it first" >&2
  exit 1
fi

if [ -n "${KZ_LOGIN_SERVER:-}" ]; then
  printf 'LoginServer=%s\r\n' "$KZ_LOGIN_SERVER" > "$sample/install/login.cfg"
else
  # The local shard takes a free port and writes it to the port file once it listens.
  mkdir -p "$sample/run"
  port_file="$sample/run/shard.port"
  rm -f "$port_file"
  "$build/tools/kzshard" --install "$sample/install" --port-file "$port_file" \
    --account "${KZ_ACCOUNT:-guest}" --password "${KZ_PASSWORD:-guest}" \
    ${KZ_CHARACTERS+--characters "$KZ_CHARACTERS"} ${KZ_BODY+--body "$KZ_BODY"} ${KZ_NIGHT:+--night} 9>&- &
  shard_pid=$!
  trap 'kill "$shard_pid" 2>/dev/null || true; wait "$shard_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$port_file" ] && break
    kill -0 "$shard_pid" 2>/dev/null || { echo "run.sh: the local shard did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$port_file" ] || { echo "run.sh: the local shard did not report its port" >&2; exit 1; }
  printf 'LoginServer=127.0.0.1,%s\r\n' "$(cat "$port_file")" > "$sample/install/login.cfg"
fi

# Given up before the client starts (the shard was started without it): the client holds the
# lock shared, which it could not while this script holds it exclusive.
exec 9>&-

cd "$sample/install"
"$build/client/client"
