#!/usr/bin/env bash
# The whole application on a real X display: start vireo in a folder, wait
# for its window and its first map page, keep a screenshot, then press the
# exit button with a real click and expect the program to end at once.
# Usage: app_test.sh VIREO_BINARY ARTEFACT_DIR
set -euo pipefail
vireo=$1
artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

page="$(dirname "$vireo")/googlemap.html"
rm -f "$page"
cd "$work"
"$vireo" >"$work/vireo.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Vireo$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "vireo ended before showing its window: $(tail -n 5 "$work/vireo.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled Vireo within 10 s"

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 1000 ] && [ "$HEIGHT" -eq 687 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 1000x687"

# The first map page comes about two seconds after the window.
for _ in $(seq 100); do
  [ -f "$page" ] && break
  sleep 0.1
done
[ -f "$page" ] || fail "no map page beside the program within 10 s"
grep -q 'center: new google.maps.LatLng(0.000000,0.000000),' "$page" || fail "first page not centred on 0,0"
sleep 1 # let the view draw it
import -window root "$artefacts/vireo-app.png"

# The marker of the first page stands on the middle of the map's 300 x 280
# page, which starts at the map view's top-left corner (649, 286): look for
# its red in a small box just above that point.
red=$(convert "$artefacts/vireo-app.png" -crop "9x21+$((X + 649 + 150 - 4))+$((Y + 286 + 140 - 24))" \
  -fx '(r > 0.6 && g < 0.45 && b < 0.45) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)
[ "$red" -gt 10 ] || fail "no red marker above the map's centre ($red red pixels)"

# The exit button: 26 x 26 pixels at (922, 8) of the window.
xdotool mousemove --sync $((X + 935)) $((Y + 21)) click 1
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "vireo still running 5 s after the exit click"; fi
wait "$pid" && rc=0 || rc=$?
[ "$rc" -eq 0 ] || fail "vireo ended with status $rc"
echo "PASS: window, first map page, screenshot in $artefacts/vireo-app.png, exit by click"
