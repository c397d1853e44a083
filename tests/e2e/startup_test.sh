#!/usr/bin/env bash
# Start-up of the real program as a user starts it (no variables set for it,
# as root in CI): in a folder with recordings, with a folder named on the
# command line, in an empty folder, and in folders that are gone.
# Usage: startup_test.sh VIREO_BINARY DEMO_LOG_TOOL ARTEFACT_DIR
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

# Three recordings: a normal one, a read-only (locked) one, a normal one.
card=$work/card
mkdir -p "$card"
make_test_recording "$card/12110930.ASF" 3 320x240 ""
"$demo_log" 3 0 093000 111226 >"$card/12110930.txt"
cp "$card/12110930.ASF" "$card/12110932.ASF"
cp "$card/12110930.ASF" "$card/12110935.ASF"
chmod 444 "$card/12110932.ASF"

# 1. Started in the folder: its rows, R on the locked one, the version
# caption, and the first map page about two seconds after the start.
rm -f "$page"
cd "$card"
start=$(date +%s%N)
"$vireo" >"$work/vireo.log" 2>&1 &
pid=$!
wait_for_window
for _ in $(seq 300); do
  [ -f "$page" ] && break
  kill -0 "$pid" 2>/dev/null || fail "vireo ended before its first map page"
  sleep 0.05
done
[ -f "$page" ] || fail "no first map page within 15 s"
page_ms=$((($(date +%s%N) - start) / 1000000))
echo "first map page ${page_ms} ms after the start"
# Its timer counts twenty 100 ms ticks after the readiness wait.
[ "$page_ms" -ge 1800 ] || fail "first map page after ${page_ms} ms: earlier than its timer allows"
grep -q 'center: new google.maps.LatLng(0.000000,0.000000),' "$page" || fail "first page not centred on 0,0"
grep -q 'running as root' "$work/vireo.log" || [ "$(id -u)" -ne 0 ] ||
  fail "as root the program does not say that the sandbox is off"
shot "$artefacts/vireo-startup-folder.png"
[ "$(list_rows)" -eq 3 ] || fail "$(list_rows) rows listed, expected 3"
# The TYPE column: O, R, O. The same letter draws the same pixels.
same_type_cell 0 2 || fail "the TYPE cells of the two normal recordings differ"
same_type_cell 0 1 && fail "the locked recording's TYPE cell looks like a normal one's"
[ "$(green_in_version_label)" -gt 10 ] || fail "no green version caption"
close_window

# 2. A folder named on the command line, started elsewhere.
cd "$work"
"$vireo" "$card" >"$work/vireo.log" 2>&1 &
pid=$!
wait_for_window
wait_for_rows 3 || fail "with the folder on the command line: $(list_rows) rows, expected 3"
close_window

# 3. An empty folder: the window and its first page, no rows, the list's
# note that the folder has none.
mkdir "$work/empty"
cd "$work/empty"
rm -f "$page"
"$vireo" >"$work/vireo.log" 2>&1 &
pid=$!
wait_for_window
for _ in $(seq 300); do [ -f "$page" ] && break; sleep 0.05; done
[ -f "$page" ] || fail "empty folder: no first map page"
shot "$artefacts/vireo-startup-empty.png"
list_shows_only_its_note || fail "empty folder: the list shows bands at $(list_bands | tr '\n' ' ')"
close_window

# 4a. A folder on the command line that is gone: one line naming it, status
# 2, no window.
cd "$work"
set +e
"$vireo" "$work/gone" >"$work/out.txt" 2>"$work/err.txt"
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "a missing folder gave status $rc"
grep -q "$work/gone" "$work/err.txt" || fail "the error does not name the folder: $(cat "$work/err.txt")"
[ "$(grep -vc 'running as root' "$work/err.txt")" -eq 1 ] || fail "more than one line: $(cat "$work/err.txt")"

# 4b. Started in a folder that vanished before the start: the window comes,
# empty, and the program goes on to its first map page.
mkdir "$work/vanishing"
cd "$work/vanishing"
rmdir "$work/vanishing"
rm -f "$page"
"$vireo" >"$work/vireo.log" 2>&1 &
pid=$!
wait_for_window
for _ in $(seq 300); do [ -f "$page" ] && break; sleep 0.05; done
[ -f "$page" ] || fail "vanished folder: no first map page"
kill -0 "$pid" 2>/dev/null || fail "vanished folder: the program ended"
list_shows_only_its_note || fail "vanished folder: the list shows bands at $(list_bands | tr '\n' ' ')"
close_window
cd /

echo "PASS: start-up in a folder, with a folder argument, in an empty folder, in folders that are gone"
