#!/usr/bin/env bash
# The settings file while the real program runs: what the user writes into
# it meanwhile survives the window's saves, and two viewers saving lose none
# of each other's choices.
#   1. One viewer runs; the user adds a comment, [map] tiles = none and a
#      group of their own to the file; 9, M and C in the window: every line
#      the user wrote is still there, only the keys of 9, M and C changed
#      (the volume line keeps its comment).
#   2. Two viewers run from the same file; 9 in the first, C in the second:
#      the file has both (the second, which read the file before the first
#      saved, does not put the old volume back).
# Usage: settings_test.sh VIREO_BINARY ARTEFACT_DIR
set -euo pipefail
vireo=$1
artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
. "$(dirname "$0")/window-lib.sh"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
conf=$XDG_CONFIG_HOME/vireo/vireo.conf
mkdir -p "$(dirname "$conf")"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

card=$work/card
mkdir -p "$card"
make_test_recording "$card/12110930.ASF" 2 320x240 ""

# Starts a viewer without tiles (the file may say otherwise only later);
# sets pid and window.
start_viewer() { # LOG
  (cd "$card" && exec "$vireo" --tiles none >"$1" 2>&1) &
  pid=$!
  pids+=("$pid")
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Vireo$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "vireo ended before showing its window: $(cat "$1")"
    sleep 0.05
  done
  [ -n "$window" ] || fail "no window within 15 s"
  sleep 1 # its list filled, its keys taken
}
# Real key presses into WINDOW.
press() { # WINDOW KEY...
  local w=$1
  shift
  xdotool windowfocus --sync "$w"
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.3
  done
}
# Waits until the file has LINE (a whole line), up to 5 s.
wait_for_line() { # LINE
  for _ in $(seq 50); do
    grep -qxF -- "$1" "$conf" && return 0
    sleep 0.1
  done
  cp "$conf" "$artefacts/settings-test.conf" 2>/dev/null || true
  fail "the settings file has no line '$1': $(cat "$conf")"
}

# 1. Changes made while one viewer runs.
printf '%s\n' '# my own settings' '[playback]' 'volume = 60          # as I like it' >"$conf"
start_viewer "$work/vireo.log"
cat >>"$conf" <<'EOF'

; added while the viewer runs: no network for the map
[map]
tiles = none    # offline
[mine]
colour = "dark # really"
EOF
cp "$conf" "$work/before.conf"
press "$window" 9
wait_for_line 'volume = 55          # as I like it'
press "$window" m
wait_for_line 'mute = true'
press "$window" c
wait_for_line 'continue = true'
shot "$artefacts/vireo-settings-kept.png"
# Every line the user wrote is there, in order; only the volume line changed.
expected=$(sed 's/^volume = 60 /volume = 55 /' "$work/before.conf")
kept=$(grep -vxF -e 'mute = true' -e 'continue = true' "$conf")
[ "$kept" = "$expected" ] || {
  cp "$conf" "$artefacts/settings-test.conf"
  fail "the file lost or changed lines: $(diff <(printf '%s\n' "$expected") <(printf '%s\n' "$kept"))"
}
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "one viewer: every line kept, volume, mute and continue written"

# 2. Two viewers from one file.
printf '[map]\ntiles = none\n[playback]\nvolume = 50\ncontinue = false\n' >"$conf"
start_viewer "$work/first.log"
first=$window
start_viewer "$work/second.log"
second=$window
[ "$first" != "$second" ] || fail "the two viewers share a window"
press "$first" 0
wait_for_line 'volume = 55'
press "$second" c
wait_for_line 'continue = true'
grep -qxF 'volume = 55' "$conf" || fail "the second viewer put back the volume it read: $(cat "$conf")"
grep -qxF 'tiles = none' "$conf" || fail "tiles = none lost: $(cat "$conf")"
echo "two viewers: both choices kept"
echo "settings: all cases passed"
