#!/usr/bin/env bash
# The whole application on a real X display, driven by real clicks: start
# vireo in a folder holding one recording (a video made with ffmpeg and the
# side log of a synthetic drive), wait for its window and its first map
# page, click the recording, play it, watch the map page follow the
# playback, keep screenshots, then press the exit button and expect the
# program to end at once.
# Usage: app_test.sh VIREO_BINARY DEMO_LOG_TOOL ARTEFACT_DIR
set -euo pipefail
vireo=$1
demo_log=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
. "$(dirname "$0")/window-lib.sh"
# Its own settings and caches, no tiles (scripts/lib/test-media.sh).
private_settings "$work"
trap 'kill "$pid" 2>/dev/null || true; cp -f "$work/vireo.log" "$artefacts/" 2>/dev/null || true; rm -rf "$work"' EXIT
# Runs a check again and again until it holds, for at most $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    kill -0 "$pid" 2>/dev/null || fail "vireo ended early: $(tail -n 5 "$work/vireo.log")"
    sleep 0.1
  done
}

page="$(dirname "$vireo")/googlemap.html"
rm -f "$page"
cd "$work"
make_test_recording 12110930.ASF 8 640x480 "sine=frequency=440"
"$demo_log" 8 0 093000 111226 >12110930.txt
marker() { grep -A0 '^var myLatLng' "$page"; }
"$vireo" >"$work/vireo.log" 2>&1 &
pid=$!

wait_for_window

# The first map page comes about two seconds after the window.
for _ in $(seq 100); do
  [ -f "$page" ] && break
  sleep 0.1
done
[ -f "$page" ] || fail "no map page beside the program within 10 s"
grep -q 'center: new google.maps.LatLng(0.000000,0.000000),' "$page" || fail "first page not centred on 0,0"

import -window root "$artefacts/vireo-app-start.png"

# The recording's row, the first of the list (654, 178 in the window): its
# load writes the page with the whole route, the marker at its last point.
click_at $((X + 700)) $((Y + 186))
for _ in $(seq 100); do
  [ "$(grep -c 'new google.maps.LatLng(25' "$page" || true)" -gt 3 ] && break
  sleep 0.1
done
[ "$(grep -c 'new google.maps.LatLng(25' "$page" || true)" -gt 3 ] || fail "no route page after clicking the recording"
loaded_marker=$(marker || true)

# The map follows the marker: it stands on the middle of the map's 300 x 280
# page, which starts at the map view's top-left corner (649, 286): look for
# its red in a small box just above that point, until the view has drawn it.
red=0
marker_drawn() {
  import -window root "$artefacts/vireo-app-loaded.png"
  red=$(convert "$artefacts/vireo-app-loaded.png" -crop "9x21+$((X + 649 + 166 - 4))+$((Y + 286 + 150 - 24))" \
    -fx '(r > 0.6 && g < 0.45 && b < 0.45) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)
  [ "$red" -gt 10 ]
}
wait_for 15 marker_drawn || fail "no red marker above the map's centre ($red red pixels)"

# Play (the 49 x 49 button at 9, 517): the page follows the playback, the
# marker at the current second, the route growing behind it.
click_at $((X + 33)) $((Y + 541))
points() { grep -c 'new google.maps.LatLng(25' "$page" || true; }
marker_moved() { [ "$(marker)" != "$loaded_marker" ]; }
wait_for 15 marker_moved || fail "the map did not follow the playback"
import -window root "$artefacts/vireo-app-playing.png"
points_playing=$(points)
route_grew() { [ "$(points)" -gt "$points_playing" ]; }
wait_for 15 route_grew || fail "the route did not grow while playing ($points_playing, then $(points) points)"

# The exit button: 26 x 26 pixels at (922, 8) of the window.
click_at $((X + 935)) $((Y + 21))
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "vireo still running 5 s after the exit click"; fi
wait "$pid" && rc=0 || rc=$?
[ "$rc" -eq 0 ] || fail "vireo ended with status $rc"
# Nothing went wrong on the way: no event handler failed, no sanitizer
# found anything (in the sanitizer build).
if grep -E '^vireo: .* failed|ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/vireo.log"; then
  fail "the program's log reports a failure (kept in $artefacts/vireo.log)"
fi
echo "PASS: window, first map page, load, playback on the map, exit by click (screenshots in $artefacts)"
