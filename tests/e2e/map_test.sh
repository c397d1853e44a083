#!/usr/bin/env bash
# The map during playback, as a user sees it in the real window: start vireo
# in a folder holding one 20 s recording of a drive going east at about
# 13 m/s, click the recording, Play, zoom the map out with its "-" control,
# then grab the map area every few tenths of a second for 12 s and judge
# the grabs by their pixels: the marker is in every grab, no grab is blank,
# the route behind the marker grows second by second at the zoom the user
# chose, with no stall longer than 1.5 s.
# Usage: map_test.sh VIREO_BINARY DEMO_LOG_TOOL ARTEFACT_DIR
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
rm -f "$page"
cd "$work"
make_test_recording 12110931.ASF 20 640x480 "sine=frequency=440"
# Seconds 42 to 62 of the demo drive: east along Zhongxiao Road, 12-14 m/s.
"$demo_log" 20 42 093100 111226 >12110931.txt
"$vireo" >"$work/vireo.log" 2>&1 &
pid=$!

wait_for_window
for _ in $(seq 100); do
  [ -f "$page" ] && break
  sleep 0.1
done
[ -f "$page" ] || fail "no map page beside the program within 10 s"

# The map: the whole map area, 333 x 300 at (649, 286) of the window (the
# page's own box is smaller; the map fills the area all the same).
map_x=$((X + 649))
map_y=$((Y + 286))
grab() { import -window root -crop "333x300+${map_x}+${map_y}" +repage "$1"; }

grab "$work/before-click.png"
click_at $((X + 700)) $((Y + 186))
for _ in $(seq 100); do
  [ "$(grep -c 'new google.maps.LatLng(25' "$page" || true)" -gt 10 ] && break
  sleep 0.1
done
[ "$(grep -c 'new google.maps.LatLng(25' "$page" || true)" -gt 10 ] || fail "no route page after clicking the recording"
# Play only once the route is on the map: the map area differs from the
# start page's and two grabs in a row are the same.
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }
drawn=""
grab "$work/last.png"
for _ in $(seq 100); do
  sleep 0.1
  grab "$work/now.png"
  if ! same "$work/now.png" "$work/before-click.png" && same "$work/now.png" "$work/last.png"; then
    drawn=yes
    break
  fi
  mv "$work/now.png" "$work/last.png"
done
[ -n "$drawn" ] || fail "the route page did not settle on the map within 10 s of its writing"

# Play, then the map's "-" (under "+", top left of the map): one level out.
click_at $((X + 33)) $((Y + 541))
play_at=$(date +%s.%N)
click_at $((map_x + 27)) $((map_y + 56))

frames=$work/frames
mkdir -p "$frames"
start=$(date +%s.%N)
n=0
shot_taken=0
while :; do
  now=$(date +%s.%N)
  at_least() { awk -v a="$now" -v b="$start" -v s="$1" 'BEGIN { exit !(a - b >= s) }'; }
  at_least 12 && break
  grab "$frames/$(printf %03d $n).png"
  echo "$(printf %03d $n) $now" >>"$frames/times"
  n=$((n + 1))
  if [ "$shot_taken" -eq 0 ] && at_least 6; then
    import -window root "$artefacts/vireo-map-zoomed-out.png"
    shot_taken=1
  fi
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null || fail "vireo ended during playback: $(tail -n 5 "$work/vireo.log")"
for f in "$frames"/*.png; do convert "$f" "${f%.png}.ppm"; done

python3 - "$frames" "$play_at" <<'EOF'
import os, sys

frames, play_at = sys.argv[1], float(sys.argv[2])
W, H = 333, 300
CX, CY = 166, 150  # the marker's point (or a pixel right of it): the map follows it


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # P6 width height maxval, whitespace-separated
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    return data[pos + 1:]


# The 32 x 32 pin stands on the point: its body above the route, its tip
# and shadow narrow at the point itself.
def in_pin(x, y):
    return ((CX - 14 <= x <= CX + 15 and CY - 36 <= y <= CY - 5) or
            (CX - 7 <= x <= CX + 8 and CY - 5 <= y <= CY + 3))


def judge(pixels):
    marker = route = 0
    reach = 0.0
    counts = {}
    for i in range(0, W * H * 3, 3):
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
        x, y = (i // 3) % W, (i // 3) // W
        if b > 140 and r < 90 and 80 < g < 150:
            marker += 1  # the blue dot in the pin's head
        elif r > 180 and g < 90 and b < 90 and not in_pin(x, y):
            route += 1  # the route's red, not the pin's
            reach = max(reach, ((x - CX) ** 2 + (y - CY) ** 2) ** 0.5)
    dominant = max(counts.values()) / (W * H)
    return marker, route, reach, dominant


times = {}
for line in open(os.path.join(frames, 'times')):
    name, t = line.split()
    times[name] = float(t)
results = []
for name in sorted(times):
    marker, route, reach, dominant = judge(read_ppm(os.path.join(frames, name + '.ppm')))
    results.append((times[name], marker, route, reach, dominant))

failures = []
n = len(results)
print(f'{n} grabs in {results[-1][0] - results[0][0]:.1f} s')
if n < 15:
    failures.append(f'only {n} grabs: too few to judge the map')
no_marker = sum(1 for r in results if r[1] < 4)
blank = sum(1 for r in results if r[4] > 0.97)
print(f'grabs without the marker: {no_marker}, blank grabs: {blank}')
if no_marker:
    failures.append(f'{no_marker} grabs without the marker')
if blank:
    failures.append(f'{blank} blank grabs')

# The route's reach from the marker grows about 6 px a second at this zoom;
# an increase of 2 px or more is a new second on the map.
# (Right after Play the map may still show the loaded recording's whole
# route; the playback's first second makes it one point.)
increases = []  # (time of the grab before, time of the grab that showed it)
for prev, cur in zip(results, results[1:]):
    if cur[3] >= prev[3] + 2:
        increases.append((prev[0], cur[0]))
print('route reach per grab (px):', ' '.join(f'{r[3]:.0f}' for r in results))
print(f'route grew {len(increases)} times; first change {increases[0][1] - play_at:.2f} s after Play'
      if increases else 'route never grew')
if len(increases) < 8:
    failures.append(f'the route grew only {len(increases)} times in 12 s')
# The stall between two increases lies between the grab that showed the
# first and the grab before the one that showed the next (at least), and
# that grab and the one that showed it (at most).
stalls = [(b[0] - a[1], b[1] - a[0]) for a, b in zip(increases, increases[1:])]
if stalls:
    least = max(s[0] for s in stalls)
    most = max(s[1] for s in stalls)
    print(f'longest stall between route changes: {least:.2f} s to {most:.2f} s')
    if least > 1.5:
        failures.append(f'the route stalled for at least {least:.2f} s')
# One level out: 13 m/s is 5 to 7 px a second; at the page's zoom twice that.
low = min(range(n), key=lambda i: results[i][3])
if results[-1][0] - results[low][0] > 5:
    rate = (results[-1][3] - results[low][3]) / (results[-1][0] - results[low][0])
    print(f'route grows {rate:.1f} px/s')
    if not 3.0 <= rate <= 9.0:
        failures.append(f'the route grows {rate:.1f} px/s: not the zoom the user chose')
if failures:
    print('FAIL: ' + '; '.join(failures), file=sys.stderr)
    sys.exit(1)
EOF

click_at $((X + 935)) $((Y + 21))
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "vireo still running 5 s after the exit click"; fi
wait "$pid" && rc=0 || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "vireo ended with status $rc"
echo "PASS: the map follows the playback smoothly at the user's zoom (screenshot in $artefacts)"
