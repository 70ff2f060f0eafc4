#!/usr/bin/env bash
# The cost table: every row measured against its anchor in the same run, printed as a ratio.
#   idle CPU and wake-ups at the main menu under Xvfb   vs an SDL2 loop waiting on events (16 ms cap)
#   the same standing in the world (logged into the local shard through the screens with XTest input)
#   the local shard's idle CPU                          vs a poll() loop on a listener
#   start-up to the first presented frame (dummy video) vs a plain SDL2 program; shared libraries, resident memory
#   world pass S1 (dense full redraw)                   vs the write limit: frame memcpys times the frames it writes
#   world pass S3 (100 small dirty rectangles)          vs S1, beside the share of the view they cover
#   path search, worst of 1,000 random searches         vs one frame (16 ms)
# Usage: scripts/bench_costs.sh [build folder]   (default build/release; KZ_BENCH_NO_BUILD=1 measures it as it is)
# Short on purpose (about a minute and a half): CPU shares and ratios hold on a loaded machine,
# absolute times do not. Start-up is the median of 11 runs of each program, taken in turns; its row
# gives the spread (lowest and highest ratio of a run to the anchor's median) as the noise of the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
seconds=${KZ_BENCH_SECONDS:-6}

if [ -z "${KZ_BENCH_NO_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ_BENCH=ON >/dev/null
  cmake --build "$build" -j 3 --target client kzshard sample_install path_bench world_draw_bench
fi

# The anchors: small C programs of our own.
anchors="$build/bench-anchors"
mkdir -p "$anchors"
sdl_flags=$(pkg-config --cflags --libs sdl2)
cc -O2 -o "$anchors/sdl_wait_loop" "$root/bench/anchors/sdl_wait_loop.c" $sdl_flags
cc -O2 -o "$anchors/poll_loop" "$root/bench/anchors/poll_loop.c"
cc -O2 -shared -fPIC -o "$anchors/first_frame_shim.so" "$root/bench/anchors/first_frame_shim.c" -ldl
cc -O2 -o "$anchors/xtest_login" "$root/bench/anchors/xtest_login.c" $(pkg-config --cflags --libs xtst x11)

# A sample install of its own, with a key store that points the client at it.
sample="$build/bench-sample"
if [ ! -f "$sample/.written" ] || [ "$build/tools/sample_install" -nt "$sample/.written" ]; then
  rm -rf "$sample"
  "$build/tools/sample_install" "$sample" >/dev/null
  touch "$sample/.written"
fi
printf 'LoginServer=127.0.0.1,9\r\n' > "$sample/install/login.cfg"

# The world pass and the path search, from their benchmarks.
"$build/bench/world_draw_bench" --benchmark_filter='S1_|S3_|FrameMemcpy' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null > "$anchors/world.csv"
"$build/bench/path_bench" --benchmark_format=csv 2>/dev/null > "$anchors/path.csv"

KZ_ROOT="$root" KZ_BUILD="$build" KZ_ANCHORS="$anchors" KZ_SAMPLE="$sample" KZ_SECONDS="$seconds" python3 - <<'PY'
import csv, glob, os, signal, statistics, subprocess, tempfile, time

build, anchors, sample = os.environ["KZ_BUILD"], os.environ["KZ_ANCHORS"], os.environ["KZ_SAMPLE"]
seconds = float(os.environ["KZ_SECONDS"])
tick = os.sysconf("SC_CLK_TCK")
client = os.path.join(build, "client", "client")
env = dict(os.environ, KZ_CONFIG_HOME=os.path.join(sample, "config"), KZ_RUNTIME_DIR=os.path.join(sample, "run"))
install = os.path.join(sample, "install")

def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def switches(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            for line in open(status):
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total

def idle(argv, extra_env, settle=3.0, ready=None):
    """CPU share of a core and wake-ups a second of a program left alone after it settled (and,
    when given, once ready() says it is where it should be measured)."""
    process = subprocess.Popen(argv, cwd=install, env=dict(env, **extra_env),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        if ready is not None and not ready():
            return None
        time.sleep(3.0 if ready is not None else 0.0)
        if process.poll() is not None:
            return None
        c0, w0, t0 = cpu_seconds(process.pid), switches(process.pid), time.monotonic()
        time.sleep(seconds)
        c1, w1, t1 = cpu_seconds(process.pid), switches(process.pid), time.monotonic()
        return 100.0 * (c1 - c0) / (t1 - t0), (w1 - w0) / (t1 - t0)
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

def first_frame_once(argv):
    """ms from exec to the first presented frame; shared libraries and resident KB then."""
    with tempfile.NamedTemporaryFile(delete=False) as out:
        path = out.name
    extra = dict(env, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                 LD_PRELOAD=os.path.join(anchors, "first_frame_shim.so"), KZ_FIRST_FRAME_OUT=path)
    begin = time.monotonic_ns()
    subprocess.run(argv, cwd=install, env=extra, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    text = open(path).read().split()
    os.unlink(path)
    if len(text) != 3:
        return None
    return (int(text[0]) - begin) / 1e6, int(text[1]), int(text[2])

def first_frames(programs, runs=11):
    """Each program's runs, the programs taken in turns so that a busy moment falls on all of them."""
    results = [[] for _ in programs]
    for _ in range(runs):
        for i, argv in enumerate(programs):
            one = first_frame_once(argv)
            if one is None:
                return None
            results[i].append(one)
    return results

def row(measure, now, anchor, ratio, aim):
    print(f"| {measure} | {now} | {anchor} | {ratio} | {aim} |")

print("| measure | this build | anchor | ratio | aim |")
print("|---|---|---|---|---|")

# Idle under an X server.
display = ":%d" % (90 + os.getpid() % 50)
xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    time.sleep(1.5)
    x = {"DISPLAY": display}
    anchor = idle([os.path.join(anchors, "sdl_wait_loop")], x)
    menu = idle([client], x, settle=5.0)
    if anchor and menu:
        row("idle at the main menu (Xvfb): CPU", f"{menu[0]:.2f}%", f"{anchor[0]:.2f}%",
            f"{menu[0] / max(anchor[0], 0.01):.1f}x", "<= 2% of a core")
        row("idle at the main menu (Xvfb): wake-ups/s", f"{menu[1]:.0f}", f"{anchor[1]:.0f}",
            f"{menu[1] / max(anchor[1], 1):.2f}x", "< 70/s")
    else:
        print("| idle at the main menu | the client or the anchor did not stay up | | | |")

    # Standing in the world: the local shard serves the sample's map, and the client is logged in
    # through its screens by XTest input, as a player would.
    port_file = os.path.join(sample, "run", "bench-shard.port")
    os.makedirs(os.path.dirname(port_file), exist_ok=True)
    if os.path.exists(port_file):
        os.unlink(port_file)
    shard_process = subprocess.Popen([os.path.join(build, "tools", "kzshard"), "--install", install, "--port-file", port_file,
                                      "--account", "guest", "--password", "guest"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    login_cfg = os.path.join(install, "login.cfg")
    menu_cfg = open(login_cfg, "rb").read()
    log_path = os.path.join(install, "KZReport0.log")
    try:
        for _ in range(100):
            if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
                break
            time.sleep(0.1)
        open(login_cfg, "wb").write(f"LoginServer=127.0.0.1,{open(port_file).read().strip()}\r\n".encode())
        login = subprocess.Popen([os.path.join(anchors, "xtest_login"), "guest", "guest"], env=dict(env, **x),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        def logged_in():
            # The client says so on its login screen's last line before the world shows.
            if login.wait(60) != 0:
                return False
            time.sleep(1.0)
            return "Entering " in open(log_path, errors="replace").read()
        world = idle([client], x, settle=0.0, ready=logged_in)
        if anchor and world:
            row("idle standing in the world (Xvfb): CPU", f"{world[0]:.2f}%", f"{anchor[0]:.2f}%",
                f"{world[0] / max(anchor[0], 0.01):.1f}x", "<= 2% of a core")
            row("idle standing in the world (Xvfb): wake-ups/s", f"{world[1]:.0f}", f"{anchor[1]:.0f}",
                f"{world[1] / max(anchor[1], 1):.2f}x", "< 70/s")
        else:
            why = login.stderr.read().decode(errors="replace").strip() if login.poll() is not None else ""
            print(f"| idle standing in the world | the login through the screens did not reach the world {why} | | | |")
    finally:
        open(login_cfg, "wb").write(menu_cfg)
        shard_process.terminate()
        shard_process.wait()
finally:
    xvfb.terminate()
    xvfb.wait()

# The local shard.
shard = idle([os.path.join(build, "tools", "kzshard"), "--install", install], {})
poller = idle([os.path.join(anchors, "poll_loop")], {})
if shard and poller:
    row("local shard idle: CPU", f"{shard[0]:.2f}%", f"{poller[0]:.2f}%", f"{shard[0] - poller[0]:+.2f} points",
        "<= 1% of a core")
    row("local shard idle: wake-ups/s", f"{shard[1]:.0f}", f"{poller[1]:.0f}", f"{shard[1] / max(poller[1], 1):.1f}x", "")

# Start-up, headless.
frames = first_frames([[os.path.join(anchors, "sdl_wait_loop")], [client]])
if frames:
    plain, started = frames
    median = lambda runs, i: statistics.median(r[i] for r in runs)
    anchor_ms = median(plain, 0)
    spread = sorted(r[0] / anchor_ms for r in started)
    row("start-up to the first presented frame (dummy video)", f"{median(started, 0):.0f} ms", f"{anchor_ms:.0f} ms",
        f"{median(started, 0) / anchor_ms:.2f}x (runs {spread[0]:.2f}-{spread[-1]:.2f}x)", "<= 2x")
    row("shared libraries at the first frame", f"{started[-1][1]}", f"{plain[-1][1]}",
        f"{started[-1][1] / plain[-1][1]:.2f}x", "")
    row("resident memory at the first frame", f"{median(started, 2) / 1024:.1f} MB", f"{median(plain, 2) / 1024:.1f} MB",
        f"{median(started, 2) / median(plain, 2):.2f}x", "<= 20 MB")

# The world pass. The write volume of S1 (frames of pixels written per pass, the presented frame
# included) is the one the benchmark counts; a build that does not count it gets 7.6 frames, the
# volume measured when the table was drawn up.
s1_frames_written = 7.6
medians = {}
header = None
for r in csv.reader(open(os.path.join(anchors, "world.csv"))):
    if r and r[0] == "name":
        header = r
    elif r and r[0].endswith("_median"):
        medians[r[0][:-len("_median")]] = float(r[3])
        if r[0] == "BM_S1_DenseFullRedraw_median" and header and "frames_written" in header:
            s1_frames_written = float(r[header.index("frames_written")])
memcpy = medians.get("BM_FrameMemcpy")
# The share of the view S3's rectangles cover, as its benchmark counts it (overlaps once).
s3_area = None
header = None
for r in csv.reader(open(os.path.join(anchors, "world.csv"))):
    if r and r[0] == "name":
        header = r
    elif r and r[0] == "BM_S3_HundredSmallRects_median" and header and "area_share" in header and r[header.index("area_share")]:
        s3_area = float(r[header.index("area_share")])
s1, s3 = medians.get("BM_S1_DenseFullRedraw"), medians.get("BM_S3_HundredSmallRects")
if memcpy and s1 and s3:
    limit = memcpy * s1_frames_written
    row("world pass S1, dense full redraw", f"{s1:.2f} ms", f"{limit:.3f} ms (write limit: {s1_frames_written:.2f} frames)",
        f"{s1 / limit:.1f}x", "<= 8x")
    area = f"; they cover {100 * s3_area:.1f}% of the view" if s3_area else ""
    row("world pass S3, 100 small dirty rectangles", f"{s3:.2f} ms", f"{s1:.2f} ms (S1){area}", f"{100 * s3 / s1:.0f}%",
        "<= 20% of S1")

# The path search.
header = None
for r in csv.reader(open(os.path.join(anchors, "path.csv"))):
    if r and r[0] == "name":
        header = r
    elif header and r and r[0].startswith("BM_RandomPathSearches"):
        worst = float(r[header.index("worst_ms")])
        row("path search, worst of 1,000 random searches", f"{worst:.1f} ms", "16 ms (one frame)", f"{worst / 16:.2f}x",
            "<= 1x")
PY
