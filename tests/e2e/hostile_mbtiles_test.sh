#!/usr/bin/env bash
# MBTiles files made to hang the program, in the real window. Each is a small
# file whose schema holds a view over an endless recursive query comparing two
# large blobs byte by byte (one step of the database engine that runs for
# tens of seconds):
#   1. the metadata is such a view, the tiles a good table (the test tiles
#      under the drive): the window appears as soon as with --tiles none, and
#      the map shows the tiles;
#   2. the tiles are such a view: the window appears as soon, the map shows
#      its ground and one line on stderr names the file;
# and in both the window closes within a second of the exit click.
# Usage: hostile_mbtiles_test.sh VIREO_BINARY DEMO_LOG_TOOL ARTEFACT_DIR
set -euo pipefail
vireo=$(realpath "$1")
demo_log=$(realpath "$2")
artefacts=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$artefacts"
work=$(mktemp -d)
. "$here/window-lib.sh"
# Its own settings and caches, no tiles but those named on the command line.
private_settings "$work"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fixture() { python3 "$here/tile_fixture.py" "$@"; }
mbtiles_colours=228,236,216,216,226,236 # make-test-tiles' chessboard

card=$work/card
mkdir -p "$card"
make_test_recording "$card/12110931.ASF" 5 320x240 ""
"$demo_log" 5 42 093100 111226 >"$card/12110931.txt"

# The hostile files, made here.
bash "$root/scripts/make-test-tiles" "$work/metadata-view.mbtiles" 25.040 121.515 25.044 121.535 17 17 >/dev/null
python3 - "$work/metadata-view.mbtiles" "$work/tiles-view.mbtiles" <<'PY'
import sqlite3, sys
slow = ("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
        "SELECT instr(zeroblob(2000000), zeroblob(1000000) || x'01') AS v FROM c")
db = sqlite3.connect(sys.argv[1])
db.execute("DROP TABLE metadata")
db.execute("CREATE VIEW metadata AS SELECT 'maxzoom' AS name, v AS value FROM (%s)" % slow)
db.commit()
db.close()
db = sqlite3.connect(sys.argv[2])
db.execute("CREATE VIEW tiles AS SELECT 17 AS zoom_level, 109825 AS tile_column, "
           "75514 AS tile_row, v AS tile_data FROM (%s)" % slow)
db.commit()
db.close()
PY
[ "$(stat -c %s "$work/tiles-view.mbtiles")" -le 8192 ] || fail "the hostile file is not small"

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
# Starts vireo in the card with ARGS; sets window_ms, the milliseconds until
# its window showed.
start_vireo() {
  local start
  start=$(date +%s%N)
  (cd "$card" && exec "$vireo" "$@" >"$work/vireo.log" 2>&1) &
  pid=$!
  wait_for_window
  window_ms=$(ms_since "$start")
}
# Clicks the exit button; sets close_ms, the milliseconds until the program
# had ended.
close_timed() {
  local start
  start=$(date +%s%N)
  click_at $((X + 935)) $((Y + 21))
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  close_ms=$(ms_since "$start")
  kill -0 "$pid" 2>/dev/null && fail "vireo still running $close_ms ms after the exit click"
  wait "$pid" || fail "vireo ended with status $?"
  pid=""
}
map_share() { # COLOURS
  import -window root -crop "300x280+$((X + 649))+$((Y + 286))" +repage -depth 8 "ppm:$work/map.ppm"
  fixture share "$work/map.ppm" "$1"
}
load_recording() {
  click_at $((X + 700)) $((Y + 186))
}

# The usual time: the same start without tiles (the better of two).
start_vireo --tiles none
close_timed
start_vireo --tiles none
baseline=$window_ms
close_timed
echo "window without tiles: ${baseline} ms"

for hostile in metadata-view tiles-view; do
  start_vireo --tiles "$work/$hostile.mbtiles"
  echo "$hostile: window after ${window_ms} ms"
  [ "$window_ms" -le $((baseline + 3000)) ] ||
    fail "$hostile: the window took ${window_ms} ms, ${baseline} ms without tiles"
  load_recording
  share=0
  if [ "$hostile" = metadata-view ]; then
    # The good tiles beside the hostile metadata are drawn.
    for _ in $(seq 75); do
      share=$(map_share "$mbtiles_colours")
      awk -v s="$share" 'BEGIN { exit !(s >= 0.6) }' && break
      sleep 0.2
    done
    shot "$artefacts/vireo-hostile-metadata.png"
    awk -v s="$share" 'BEGIN { exit !(s >= 0.6) }' ||
      fail "$hostile: only $share of the map shows the file's tiles"
  else
    sleep 3 # the tiles the map would have asked for by now
    share=$(map_share "$mbtiles_colours")
    shot "$artefacts/vireo-hostile-tiles.png"
    awk -v s="$share" 'BEGIN { exit !(s < 0.05) }' || fail "$hostile: tiles shown ($share)"
  fi
  close_timed
  echo "$hostile: map share $share, closed ${close_ms} ms after the click"
  [ "$close_ms" -le 1000 ] || fail "$hostile: closing took ${close_ms} ms"
  lines=$(grep -c "$hostile.mbtiles" "$work/vireo.log" || true)
  case $hostile in
  metadata-view) [ "$lines" -eq 0 ] || fail "$hostile: $(cat "$work/vireo.log")" ;;
  tiles-view) [ "$lines" -eq 1 ] || fail "$hostile: $lines lines about the file: $(cat "$work/vireo.log")" ;;
  esac
done
echo "hostile mbtiles: all cases passed"
