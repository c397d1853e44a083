#!/usr/bin/env bash
# The street map's tiles in the real window, judged by the pixels of the map
# area. A tile server on loopback (started here, inside the test's private
# network namespace) serves tiles of two known colours:
#   1. --tiles with its URL: its colours cover the map, the route and the
#      marker lie above them; it saw our User-Agent and each tile once, no
#      cookie back (it sets one on every tile) and no language of the user.
#   2. The server stopped, the program started again: the cached tiles show.
#   3. An MBTiles file named in the settings file, and a tile folder given
#      with --tiles beside that setting (--tiles wins): their tiles, no server.
#   4. A truncated MBTiles file and a file that only looks like one: the
#      ground and one line on stderr.
#   5. Bad servers (a 3 MB tile, no picture, a 30 s stall, a redirect to
#      another host, 404, 500): the ground, and the window answers a click
#      within a second.
# Usage: tiles_test.sh VIREO_BINARY DEMO_LOG_TOOL ARTEFACT_DIR
set -euo pipefail
vireo=$(realpath "$1")
demo_log=$(realpath "$2")
artefacts=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$artefacts"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
pid=""
server=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/vireo.log" ] && tail -n 20 "$work/vireo.log" >&2; exit 1; }
. "$here/window-lib.sh"
fixture() { python3 "$here/tile_fixture.py" "$@"; }

page="$(dirname "$vireo")/googlemap.html"
server_colours=200,90,40,40,90,200
folder_colour=150,40,150
mbtiles_colours=228,236,216,216,226,236 # make-test-tiles' chessboard

card=$work/card
mkdir -p "$card"
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i "testsrc2=size=320x240:rate=25" \
  -c:v wmv2 -t 20 -f asf "$card/12110931.ASF"
# Seconds 42 to 62 of the demo drive: east along Zhongxiao Road.
"$demo_log" 20 42 093100 111226 >"$card/12110931.txt"
# A second recording: the list's second row, for the clicks of the bad
# server cases.
cp "$card/12110931.ASF" "$card/12110935.ASF"
cp "$card/12110931.txt" "$card/12110935.txt"

start_server() {
  rm -f "$work/port"
  python3 "$here/tile_fixture.py" serve "$work/port" "$work/requests.log" &
  server=$!
  for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || fail "the tile server did not start"
  port=$(cat "$work/port")
}
stop_server() { kill "$server"; wait "$server" 2>/dev/null || true; server=""; }

# Starts vireo in the card with ARGS, clicks the recording and waits for the
# route page.
start_vireo() {
  rm -f "$page"
  (cd "$card" && exec "$vireo" "$@" >"$work/vireo.log" 2>&1) &
  pid=$!
  wait_for_window
  for _ in $(seq 100); do [ -f "$page" ] && break; sleep 0.1; done
  click_at $((X + 700)) $((Y + 186))
  for _ in $(seq 100); do
    [ "$(grep -c 'new google.maps.LatLng(25' "$page" 2>/dev/null || true)" -gt 10 ] && return 0
    sleep 0.1
  done
  fail "no route page after clicking the recording"
}
stop_vireo() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }

# The share of the map area (the page's 300 x 280 at 649, 286) in COLOURS.
map_share() { # COLOURS
  import -window root -crop "300x280+$((X + 649))+$((Y + 286))" +repage -depth 8 "ppm:$work/map.ppm"
  fixture share "$work/map.ppm" "$1"
}
# Waits up to 15 s for the map to be mostly COLOURS.
wait_for_share() { # COLOURS WHAT
  local share=0
  for _ in $(seq 75); do
    share=$(map_share "$1")
    awk -v s="$share" 'BEGIN { exit !(s >= 0.6) }' && return 0
    sleep 0.2
  done
  import -window root "$artefacts/tiles-$2-failed.png"
  fail "$2: only $share of the map area shows its tiles"
}
route_and_marker() { # WHAT
  [ "$(marker_red_at_map_centre)" -gt 20 ] || fail "$1: no marker above the tiles"
  convert "$work/map.png" -crop "300x280+$((X + 649))+$((Y + 286))" +repage \
    -fx '(r > 0.8 && g < 0.25 && b < 0.25) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info: >"$work/red"
  [ "$(cat "$work/red")" -gt 30 ] || fail "$1: no route above the tiles"
}

# 1. Online, through the program.
start_server
url="http://127.0.0.1:$port/ok/{z}/{x}/{y}.png"
LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 start_vireo --tiles "$url"
wait_for_share "$server_colours" online
route_and_marker online
import -window root "$artefacts/vireo-tiles-online.png"
stop_vireo
cut -f1 "$work/requests.log" | sort -u >"$work/agents"
[ "$(wc -l <"$work/agents")" -eq 1 ] && grep -q '^Vireo/[0-9]' "$work/agents" ||
  fail "the server saw User-Agents other than ours: $(cat "$work/agents")"
requests=$(wc -l <"$work/requests.log")
unique=$(cut -f2 "$work/requests.log" | sort -u | wc -l)
[ "$requests" -eq "$unique" ] || fail "$requests tile requests for $unique tiles"
# Two views (the start page, the route) of 300 x 280 at zoom 17 with
# Leaflet's edge of one tile: a few dozen tiles at most.
[ "$requests" -le 40 ] || fail "$requests tile requests for two small views"
grep -Ev '^[^	]*	/ok/17/[0-9]+/[0-9]+\.png$' "$work/requests.log" | grep -v '/ok/1[0-9]/' &&
  fail "the server was asked for something else than tiles"
# The server set a cookie on every tile: none came back. No request named
# the user's languages (this run's locale is German) or carried a header
# beyond the User-Agent, Accept and the transport's own.
headers=$work/requests.log.headers
grep -i '^cookie:' "$headers" && fail "a tile request carried a cookie"
grep -i '^accept-language:' "$headers" | grep -vx 'Accept-Language: \*' &&
  fail "a tile request named the user's languages"
others=$(cut -d: -f1 "$headers" | sed '/^$/d' | tr 'A-Z' 'a-z' | sort -u |
  grep -vxE 'host|user-agent|accept|accept-encoding|accept-language|connection|if-none-match|if-modified-since' || true)
[ -z "$others" ] || fail "tile requests carried other headers: $others"

# 2. Server gone: the cache.
stop_server
start_vireo --tiles "$url"
wait_for_share "$server_colours" cached
stop_vireo

# 3. MBTiles from the settings file; a tile folder with --tiles wins over it.
bash "$root/scripts/make-test-tiles" "$work/test.mbtiles" 25.040 121.515 25.044 121.535 17 17 >/dev/null
mkdir -p "$XDG_CONFIG_HOME/vireo"
printf '[map]\ntiles = %s\n' "$work/test.mbtiles" >"$XDG_CONFIG_HOME/vireo/vireo.conf"
start_vireo
wait_for_share "$mbtiles_colours" mbtiles
route_and_marker mbtiles
# The source's credit line, bottom right on the map: dark text on its pale box.
credit=$(convert "$work/map.png" -crop "160x16+$((X + 649 + 333 - 160))+$((Y + 286 + 300 - 16))" +repage \
  -fx '(r < 0.4 && g < 0.4 && b < 0.4) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)
[ "$credit" -gt 20 ] || fail "mbtiles: no credit line at the map's bottom right ($credit dark pixels)"
# The recording playing over the tiles (Play: the button under the video),
# kept as a picture of what a user sees.
click_at $((X + 33)) $((Y + 541))
for _ in $(seq 50); do
  grep -q 'new google.maps.LatLng(25' "$page" 2>/dev/null && [ "$(marker_red_at_map_centre)" -gt 20 ] && break
  sleep 0.1
done
sleep 2
import -window root "$artefacts/vireo-tiles-playing.png"
stop_vireo
read -r x0 x1 y0 y1 < <(python3 -c '
import math
def t(lat, lon):
    k = 2 ** 17; r = math.radians(lat)
    return int((lon + 180) / 360 * k), int((1 - math.log(math.tan(r) + 1 / math.cos(r)) / math.pi) / 2 * k)
(a, b), (c, d) = t(25.046, 121.510), t(25.036, 121.540)
print(a, c, b, d)')
fixture folder "$work/folder" 17 "$x0" "$x1" "$y0" "$y1"
start_vireo --tiles "$work/folder"
wait_for_share "$folder_colour" folder
stop_vireo

# 4. Broken files: the ground, and one line naming the file.
head -c 30000 "$work/test.mbtiles" >"$work/truncated.mbtiles"
{ printf 'SQLite format 3\0'; head -c 20000 /dev/urandom; } >"$work/fake.mbtiles"
for broken in truncated fake; do
  start_vireo --tiles "$work/$broken.mbtiles"
  sleep 3 # the tiles the map would have asked for by now
  share=$(map_share "$mbtiles_colours")
  awk -v s="$share" 'BEGIN { exit !(s < 0.05) }' || fail "$broken: tiles from a broken file ($share)"
  stop_vireo
  lines=$(grep -c "$broken.mbtiles" "$work/vireo.log" || true)
  [ "$lines" -eq 1 ] || fail "$broken: $lines lines about the file: $(cat "$work/vireo.log")"
done

# 5. Bad servers: the ground, a window that answers.
start_server
for mode in huge text stall redirect e404 e500; do
  start_vireo --tiles "http://127.0.0.1:$port/$mode/{z}/{x}/{y}.png"
  sleep 2
  # A click on the list's second row: the window marks it selected.
  selected() {
    import -window root -crop "200x5+$((X + 700))+$((Y + 196))" +repage -depth 8 "ppm:$work/row.ppm"
    fixture share "$work/row.ppm" 31,111,178
  }
  awk -v s="$(selected)" 'BEGIN { exit !(s < 0.3) }' || fail "$mode: the second row is selected before the click"
  stamp=$(date +%s%N)
  click_at $((X + 700)) $((Y + 198))
  answered=""
  while [ $(( ($(date +%s%N) - stamp) / 1000000 )) -lt 1000 ]; do
    awk -v s="$(selected)" 'BEGIN { exit !(s >= 0.3) }' && { answered=1; break; }
  done
  [ -n "$answered" ] || fail "$mode: the window did not answer a click within a second"
  share=$(map_share "$server_colours")
  awk -v s="$share" 'BEGIN { exit !(s < 0.05) }' || fail "$mode: tiles shown ($share)"
  rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
  [ "$rss" -lt 1500000 ] || fail "$mode: the program holds $rss kB"
  stop_vireo
  # One line about the server however many tiles failed (a stalled server
  # is only given up after the transfer timeout, later than this; a missing
  # tile is no fault of the server).
  lines=$(grep -c 'tile server' "$work/vireo.log" || true)
  case $mode in
  stall) expected="0 1" ;;
  e404) expected=0 ;;
  *) expected=1 ;;
  esac
  [[ " $expected " == *" $lines "* ]] || fail "$mode: $lines lines about the server: $(grep 'tile server' "$work/vireo.log")"
  echo "$mode: ground, answered, ${rss} kB, $lines line(s) on stderr"
done
stop_server
echo "tiles: all cases passed"
