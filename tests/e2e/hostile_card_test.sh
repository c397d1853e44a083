#!/usr/bin/env bash
# The whole program on a real X display, started in folders that a damaged
# or prepared memory card could hold. Each case starts vireo in its folder,
# waits for the window, clicks the first row where the case needs it, and
# checks what the user would suffer: the window and the route come within a
# few seconds, the program's memory stays within a bound of a healthy
# folder's, and the processor goes back to idle. Prints the figures.
# Usage: hostile_card_test.sh VIREO_BINARY DEMO_LOG_TOOL ARTEFACT_DIR
set -euo pipefail
vireo=$1
demo_log=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
. "$(dirname "$0")/window-lib.sh"
# Its own settings and caches, no tiles (scripts/lib/test-media.sh).
private_settings "$work"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

page="$(dirname "$vireo")/googlemap.html"
hz=$(getconf CLK_TCK)

# One good recording and its side log, copied into every case.
make_test_recording "$work/good.ASF" 6 640x480 "sine=frequency=440"
"$demo_log" 6 0 093000 111226 >"$work/good.txt"
# A sentence with its checksum, from its body.
sentence() {
  python3 -c 'import sys; b=sys.argv[1].encode("latin-1"); c=0
for x in b: c^=x
sys.stdout.write("$"+sys.argv[1]+"*%02X\r\n"%c)' "$1"
}
card() { # card NAME: a folder holding the good recording and its log
  mkdir -p "$work/$1"
  cp "$work/good.ASF" "$work/$1/12110930.ASF"
  cp "$work/good.txt" "$work/$1/12110930.txt"
}

# --- the cases -------------------------------------------------------------
card healthy

card markup
{
  sentence 'GPRMC,093000.000,A,2502.1234,<img src=/dev/zero>,12130.5678,E,10.0,45.0,111226,,,A'
  sentence 'GPRMC,093001.000,A,2502.1234,<font size=7>X</font>,15000000000000000000000.0000,E,10.0,45.0,111226,,,A'
  cat "$work/good.txt"
} >"$work/markup/12110930.txt"

card playlist
for n in 00000005 00000006 00000007; do
  printf '#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n%s.ASF\n' "$n" >"$work/playlist/$n.ASF"
done

card field20m # one sentence with a 20 MiB longitude, checksum right, then the good log
python3 - "$work/field20m/12110930.txt" "$work/good.txt" <<'EOF'
import sys
ones = b"1" * (20 << 20)
head, tail = b"GPRMC,093000.000,A,2502.1234,N,", b".5678,E,10.0,45.0,111226,,,A"
c = 0
for x in head + tail:  # the ones, an even number of them, cancel out
    c ^= x
with open(sys.argv[1], "wb") as f:
    f.write(b"$" + head + ones + tail + b"*%02X\r\n" % c)
    f.write(open(sys.argv[2], "rb").read())
EOF

card line200m # a 200 MB line, then the good log
{ head -c 200000000 /dev/zero | tr '\0' '1'; printf '\r\n'; cat "$work/good.txt"; } >"$work/line200m/12110930.txt"

card nul1g # 1 GB of NUL bytes (sparse), then the good log
truncate -s 1G "$work/nul1g/12110930.txt"
cat "$work/good.txt" >>"$work/nul1g/12110930.txt"

mkdir -p "$work/cut" # a recording cut after its first 3000 bytes
head -c 3000 "$work/good.ASF" >"$work/cut/12110930.ASF"

latin1=$(printf 'lat\xe9t\xe9')
card "$latin1"

mkdir -p "$work/many" # more recordings than the list holds: 3100 links to one short file
make_test_recording "$work/short.ASF" 1 320x240 ""
for i in $(seq 0 3099); do ln "$work/short.ASF" "$work/many/$((12110000 + i)).ASF"; done

# Neither the program's folder nor the home folder can be written: a copy of
# the program in a folder mounted read-only, the home folder in there too.
mkdir -p "$work/ro/bin" "$work/ro/home" "$work/rt"
cp "$vireo" "$(dirname "$vireo")/maker.ico" "$work/ro/bin/"
# (Run as: sh -c "$readonly_vireo" sh WORK RUNTIME_DIR FOLDER, in a private
# mount namespace; the shell becomes the program, so its process id is the
# program's.)
readonly_vireo='mount --bind "$1/ro" "$1/ro" && mount -o remount,bind,ro "$1/ro" &&
  exec env HOME="$1/ro/home" XDG_DATA_HOME= XDG_RUNTIME_DIR="$2" TMPDIR="$1/ro" "$1/ro/bin/vireo" "$3"'
can_mount=yes
unshare -m sh -c "mount --bind '$work/ro' '$work/ro'" 2>/dev/null || can_mount=no

# --- one run ---------------------------------------------------------------
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
kib() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$pid/status"; }
routePoints() { grep -c 'new google.maps.LatLng(25' "$page" 2>/dev/null || true; }

# run NAME CLICK WANT_ROUTE: prints "name window_s route_s peak_MiB kept_MiB cpu_%"
# start FOLDER: starts the program as the case wants it ($runtime set: the
# read-only copy with that runtime folder).
start() {
  if [ -n "${runtime+set}" ]; then
    unshare -m sh -c "$readonly_vireo" sh "$work" "$runtime" "$1" >"$work/vireo.log" 2>&1 &
  else
    "$vireo" "$1" >"$work/vireo.log" 2>&1 &
  fi
  pid=$!
}
# pixels X Y W H EXPR: how many pixels of that part of the window (in its
# last screenshot) pass EXPR.
pixels() {
  convert "$shot" -crop "$3x$4+$((X + $1))+$((Y + $2))" -fx "$5 ? 1 : 0" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The list's note: amber text in the title strip, left of the window's buttons.
notePixels() { pixels 540 6 370 30 '(r > 0.85 && g > 0.6 && g < 0.9 && b < 0.5)'; }
# The map's note: a silver box across the middle of the map area.
mapNotePixels() { pixels 662 410 270 25 '(abs(r - 0.753) < 0.02 && abs(g - 0.753) < 0.02 && abs(b - 0.753) < 0.02)'; }

# The page file the case's program writes: beside the program, in the
# private runtime folder, or none (the read-only copy without one).
pageFile() {
  if [ -z "${runtime+set}" ]; then echo "$page"
  elif [ -n "$runtime" ]; then echo "$runtime/vireo/googlemap.html"
  fi
}
# settle NAME CLICKED: waits (at most 30 s) for what the program shows when
# its start-up or the click's load is over, so that the idle measurement
# after it measures the program, not the clock: the list pass is over (the
# note about left-out recordings is on screen where the folder holds more
# than the list), the first map page is written (or, with nowhere to write
# it, the note in the map area shows), and the page file has stopped
# changing for a second. A program that stays busy fails here or in
# the measurement after it; nothing is retried.
settle() {
  local name=$1 clicked=$2 file stable=0 last="" now
  file=$(pageFile)
  shot="$work/settle.png"
  for _ in $(seq 300); do
    if [ "$name" = many ] || [ -z "$file" ]; then
      import -window root "$shot"
      if [ "$name" = many ] && [ "$(notePixels)" -le 40 ]; then sleep 0.1; continue; fi
      if [ -z "$file" ]; then
        [ "$(mapNotePixels)" -gt 2000 ] && return 0
        sleep 0.1
        continue
      fi
    fi
    now=$(stat -c '%i %s %y' "$file" 2>/dev/null || true)
    if [ -n "$now" ] && [ "$now" = "$last" ]; then stable=$((stable + 1)); else stable=0; fi
    last=$now
    [ "$stable" -ge 10 ] && return 0
    sleep 0.1
  done
  fail "$name: not settled within 30 s of the window${clicked:+ (clicked: $clicked)}: note $(notePixels) px, page '$file' ${now:-missing}"
}

run() {
  local name=$1 click=$2 wantRoute=$3 folder="$work/$1"
  rm -f "$page"
  local start=$(date +%s%N) restarted=""
  start "$folder"
  local window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Vireo$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      # The X server turned a connection away (seen now and then in long
      # runs, never from the card's files): that start never reached the
      # card, so it is made once more; anything else fails.
      if [ -z "${restarted:-}" ] && grep -q 'could not connect to display' "$work/vireo.log"; then
        echo "$name: the display refused the program's connection; starting it again"
        restarted=1
        start "$folder"
        continue
      fi
      fail "$name: vireo ended: $(tail -n 5 "$work/vireo.log")"
    fi
    sleep 0.05
  done
  [ -n "$window" ] || fail "$name: no window within 15 s"
  local shown=$(date +%s%N)
  local windowMs=$(((shown - start) / 1000000))
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The first map page (about two seconds after the window) is written
  # before the click, so the route page after it is the click's.
  [ "$click" = yes ] && for _ in $(seq 100); do [ -f "$page" ] && break; sleep 0.05; done
  local routeMs=-1
  if [ "$click" = yes ]; then
    local clicked=$(date +%s%N)
    click_at $((X + 700)) $((Y + 186))
    if [ "$wantRoute" = yes ]; then
      for _ in $(seq 400); do
        [ "$(routePoints)" -gt 3 ] && break
        sleep 0.05
      done
      [ "$(routePoints)" -gt 3 ] || fail "$name: no route on the map within 20 s of the click"
      routeMs=$((($(date +%s%N) - clicked) / 1000000))
    fi
  fi
  settle "$name" "$click"
  local a=$(ticks)
  sleep 1.5
  local b=$(ticks)
  local cpu=$(((b - a) * 100 * 2 / hz / 3))
  local peak=$(($(kib VmHWM) / 1024)) kept=$(($(kib VmRSS) / 1024))
  shot="$artefacts/vireo-hostile-$(printf '%s' "$name" | tr -c 'a-z0-9' '_')${runtime+-readonly}.png"
  import -window root "$shot"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  printf '%-10s window %5d ms  route %5d ms  peak %5d MiB  kept %5d MiB  cpu %3d %%\n' \
    "$(printf '%s' "$name" | tr -c 'a-z0-9' '?')" "$windowMs" "$routeMs" "$peak" "$kept" "$cpu"
  last_window=$windowMs last_peak=$peak last_kept=$kept last_cpu=$cpu
}

check() { # check NAME: within the bounds of the healthy run
  [ "$last_window" -le $((base_window + 6000)) ] ||
    fail "$1: window after $last_window ms (healthy: $base_window ms)"
  [ "$last_peak" -le $((base_peak + 200)) ] || fail "$1: peak $last_peak MiB (healthy: $base_peak MiB)"
  [ "$last_kept" -le $((base_kept + 100)) ] || fail "$1: keeps $last_kept MiB (healthy: $base_kept MiB)"
  [ "$last_cpu" -le 15 ] || fail "$1: still busy, $last_cpu % of a core"
}

run healthy yes yes
base_window=$last_window base_peak=$last_peak base_kept=$last_kept
[ "$(notePixels)" -eq 0 ] || fail "healthy: a note about recordings left out"
[ "$(mapNotePixels)" -eq 0 ] || fail "healthy: a note instead of the map"
run markup yes yes
check markup
run playlist yes yes # the route proves the first row is the good recording
check playlist
run field20m yes yes
check field20m
run line200m yes yes
check line200m
run nul1g yes yes
check nul1g
run cut yes no
check cut
run "$latin1" yes yes
check latin1
run many no no
check many
[ "$(notePixels)" -gt 40 ] || fail "many: no note about the 99 recordings left out"
if [ "$can_mount" = yes ]; then
  # The page goes to the private runtime folder; without one, a note.
  runtime="$work/rt" run healthy no no
  [ -f "$work/rt/vireo/googlemap.html" ] || fail "read-only: no page in the runtime folder"
  [ "$(mapNotePixels)" -eq 0 ] || fail "read-only: a note although the runtime folder took the page"
  runtime="" run healthy no no
  [ "$(mapNotePixels)" -gt 2000 ] || fail "read-only, no runtime folder: no note in the map area"
elif [ "${CI:-}" = true ]; then
  fail "cannot mount a read-only folder in a private mount namespace"
else
  echo "SKIP: read-only program and home folders (no private mount namespace here)"
fi
echo "PASS: every hostile card within the healthy folder's bounds (screenshots in $artefacts)"
