#!/usr/bin/env bash
# A folder whose name reads like one of Qt's own options, given after "--",
# is a folder and nothing else: "vireo -- -reverse" lists the folder
# "-reverse" in a window laid out as always, left to right. The folder tree
# shows it: its names stand at the tree's left edge, or at its right edge in
# a mirrored window. A second start with Qt's real option "-reverse" shows
# that the check sees a mirrored window.
# Usage: option_folder_test.sh VIREO_BINARY ARTEFACT_DIR
set -euo pipefail
vireo=$(realpath "$1")
artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
. "$(dirname "$0")/../../scripts/lib/test-media.sh"
# Its own settings and caches, no tiles.
private_settings "$work"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/vireo.log" ] && tail -n 5 "$work/vireo.log" >&2
  exit 1
}
. "$(dirname "$0")/window-lib.sh"
mkdir "$work/-reverse"

# Light text pixels in a 100 x 95 strip at the left or the right edge of
# the folder tree (313 x 95 at 654, 32).
tree_text() { # left|right
  local x=654
  [ "$1" = right ] && x=867
  convert "$work/shot.png" -crop "100x95+$((X + x))+$((Y + 32))" +repage -colorspace Gray \
    -fx 'u > 0.75 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}

start() { # ARGS...
  (cd "$work" && exec "$vireo" "$@") >"$work/vireo.log" 2>&1 &
  pid=$!
  # The X server turns a connection away now and then in long runs; such a
  # start is made once more.
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool search --onlyvisible --name '^Vireo$' >/dev/null 2>&1 && break
    sleep 0.05
  done
  if ! kill -0 "$pid" 2>/dev/null && grep -q 'could not connect to display' "$work/vireo.log"; then
    echo "the display refused the program's connection; starting it again"
    (cd "$work" && exec "$vireo" "$@") >"$work/vireo.log" 2>&1 &
    pid=$!
  fi
  wait_for_window
}

# run WANT NAME ARGS...: the tree's names must stand at the WANT edge.
run() {
  local want=$1 name=$2 other=left
  shift 2
  [ "$want" = left ] && other=right
  start "$@"
  local at=0 away=0
  for _ in $(seq 50); do
    shot "$work/shot.png"
    at=$(tree_text "$want") away=$(tree_text "$other")
    [ "$at" -gt 100 ] && [ "$away" -eq 0 ] && break
    sleep 0.2
  done
  cp "$work/shot.png" "$artefacts/vireo-option-folder-$name.png"
  echo "vireo $*: tree text $at pixels at the $want edge, $away at the $other edge"
  if [ "$at" -le 100 ] || [ "$away" -ne 0 ]; then
    fail "vireo $*: the folder tree's names are not at its $want edge ($at there, $away at the $other)"
  fi
}

run left folder -- -reverse
close_window
run right mirrored -reverse -- -reverse
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "PASS: a folder named like Qt's option, after \"--\", is only a folder"
