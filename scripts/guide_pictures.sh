#!/usr/bin/env bash
# Takes the pictures of docs/guide.md from the running client: builds what scripts/run.sh builds,
# writes a sample install of its own into build/pictures, starts the local shard and the client
# under a private Xvfb display, walks through the tour with xdotool and keeps each window it opens
# as a small 8-bit PNG in docs/pictures (the part of the screen that changed when it opened).
# Usage: scripts/guide_pictures.sh [display number, 98 by default]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
display=":${1:-98}"
build="$root/build/release"
out="$root/docs/pictures"
work="$root/build/pictures"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_TESTS=OFF -DKZ_BENCH=OFF >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target client sample_install kzshard

rm -rf "$work"
mkdir -p "$work/run" "$out"
"$build/tools/sample_install" "$work/sample" >/dev/null
export KZ_CONFIG_HOME="$work/sample/config" KZ_RUNTIME_DIR="$work/sample/run" DISPLAY="$display"
export SDL_AUDIODRIVER=dummy

Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
shard=""
client=""
cleanup() {
  for pid in $client $shard $xvfb; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
sleep 1

"$build/tools/kzshard" --install "$work/sample/install" --port-file "$work/run/port" --account guest --password guest >/dev/null &
shard=$!
for _ in $(seq 100); do [ -s "$work/run/port" ] && break; sleep 0.1; done
printf 'LoginServer=127.0.0.1,%s\r\n' "$(cat "$work/run/port")" > "$work/sample/install/login.cfg"
(cd "$work/sample/install" && exec "$build/client/client") >/dev/null 2>&1 &
client=$!

window=""
for _ in $(seq 200); do
  window=$(xdotool search --name "Tavorn" 2>/dev/null | tail -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "guide_pictures.sh: the client's window did not open" >&2; exit 1; }
sleep 3

# Points are in the client's window; the window grows to the whole screen in the world.
origin() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
at() { origin; xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.2; }
click() { at "$1" "$2"; xdotool click "${3:-1}"; sleep 0.4; }
double() { at "$1" "$2"; xdotool click --repeat 2 --delay 80 1; sleep 0.8; }
right() { click "$1" "$2" 3; }
drag() {
  at "$1" "$2"; xdotool mousedown 1; sleep 0.2
  for i in 1 2 3 4 5; do at $(($1 + ($3 - $1) * i / 5)) $(($2 + ($4 - $2) * i / 5)); done
  sleep 0.3; xdotool mouseup 1; sleep 0.5
}
say() { xdotool type --delay 40 "$1"; xdotool key Return; sleep 1; }
screen() { sleep "${2:-0.6}"; import -window root "$work/$1.png"; }
# The place of the window that opened between the screens `before` and `after`, as BOX and, for
# the clicks that follow, BW BH BX BY (the window stands at the screen's corner in the world).
place() {
  BOX=$(convert "$work/$1.png" "$work/$2.png" -compose difference -composite -colorspace gray \
    -threshold 3% -morphology Open Square:10 -format '%@' info:)
  read -r BW BH BX BY <<<"$(echo "$BOX" | tr 'x+' '  ')"
}
# That window kept as docs/pictures/NAME.png.
keep() {
  place "$2" "$3"
  convert "$work/$3.png" -crop "$BOX" +repage -colors 64 "PNG8:$out/$1.png"
}
# A right click inside the window last kept closes it.
close() { right $((BX + 20)) $((BY + BH / 2)); screen quiet 1; }
# A whole part of the window (x y width height) as docs/pictures/NAME.png.
part() {
  origin
  convert "$work/$2.png" -crop "$5x$6+$((X + $3))+$((Y + $4))" +repage -colors 64 "PNG8:$out/$1.png"
}

# The login screens.
screen menu 1; part login menu 0 0 640 480
xdotool type --delay 60 guest; xdotool key Tab; xdotool type --delay 60 guest; xdotool key Return
screen shards 2.5; part shards shards 0 0 640 480
click 250 109; screen characters 2.5; part characters characters 0 0 640 480
click 267 161; click 620 456
sleep 10

# The world: the tip over the game area, the saved desktop's windows beside it.
screen first 1
right 330 300; screen quiet
keep tip quiet first
# The game area with the saved desktop's column of windows right of it.
part world quiet 0 0 950 694
part paperdoll quiet 650 0 262 324
part status quiet 646 334 262 140
part fighting quiet 650 484 300 210
# The paperdoll's help and the shard's menu, centred on the game area: tick its first line, OK.
click 868 53; screen help; keep help quiet help
click 148 225; click 309 293; screen quiet 1
# The backpack and the amount window of the coins (a right click closes each).
double 298 228; screen backpack; keep backpack quiet backpack
drag 101 117 200 300; screen amount; keep amount backpack amount
close; right 120 120; screen quiet 1
# The windows of the paperdoll's buttons.
click 868 134; screen journal 1.5; keep journal quiet journal; close
# The skills window opens with its one group folded: the marker left of its name opens it.
click 868 161; sleep 2; click 133 183; screen skills 1; keep skills quiet skills; close
click 868 80; screen options 2; keep options quiet options; close
# What the player says: the vendor's shop and bill, the trade, the shard's questions, a page call.
say buy; screen shop 2; keep shop quiet shop; close; close
say trade; screen trade 2; keep trade quiet trade; close
say pick; screen pick 1.5; keep pick quiet pick; close
say choose; screen choose 1.5; keep choose quiet choose; close
say ask; screen ask 1.5; keep ask quiet ask; xdotool key Escape; screen quiet 1
# The bulletin board two cells west, the map south-west, the radar.
double 276 186; screen board 2; keep board quiet board; close
double 276 249; screen course 2; keep course quiet course; close
# The radar's green inside differs too little from the grass under it to be found: its place at
# the game area's top left is taken whole, and a right click at its middle closes it.
xdotool key ctrl+shift+r; screen radar 1.5; part radar radar 0 0 200 200; right 100 100; screen quiet 1
# The mailbox from the paperdoll's mailbag.
double 742 14; screen mailbox 1.5; keep mailbox quiet mailbox; close
# The book of tales and the spellbook from the backpack (each opens over it), the profile from the
# paperdoll's left scroll.
# The backpack opens offset from where it opened before: the books are found from its place.
double 298 228; screen pack 1.5; place quiet pack; pack_x=$BX pack_y=$BY
double $((pack_x + 81)) $((pack_y + 122)); screen book 2; keep book pack book; close
double $((pack_x + 116)) $((pack_y + 132)); screen spellbook 2; keep spellbook pack spellbook; close
right $((pack_x + 20)) $((pack_y + 20)); screen quiet 1
double 678 210; screen profile 2; keep profile quiet profile; close
# A party with the other character: its line and the answer in the party chat at the top left,
# which is closed by its button before the page details window opens there.
say /add; click 343 290; screen quiet 1.5
say /hello; screen party 2; part party party 0 0 640 480
click 195 95; screen quiet 1
# The page details window and the chat window.
say page; screen page 2; keep page quiet page
# The chat window opens under the game area, where the desktop keeps it; its black body does not
# differ from the black screen there, so its whole place is taken.
click 868 189; screen chat 2; part chat chat 0 484 640 250
