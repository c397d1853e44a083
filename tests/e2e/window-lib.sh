# Helpers for the tests that look at the real window from outside: find it,
# grab it, read the recording list from its pixels, close it; fail() and
# make_test_recording (scripts/lib/test-media.sh) for every such test.
# Expects $pid (the program) and $work (a scratch folder).

. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/test-media.sh"

# Ends the test with its reason, and the end of the program's log when the
# test keeps one in $work/vireo.log.
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/vireo.log" ] && tail -n 20 "$work/vireo.log" >&2
  exit 1
}

# Window geometry, set by wait_for_window: X, Y, WIDTH, HEIGHT.
wait_for_window() {
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Vireo$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "vireo ended before showing its window"
    sleep 0.05
  done
  [ -n "$window" ] || fail "no window titled Vireo within 15 s"
  # The window may be mapped a moment before it has its final size.
  for _ in $(seq 100); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -eq 1000 ] && [ "$HEIGHT" -eq 707 ] && return 0
    sleep 0.1
  done
  fail "window is ${WIDTH}x${HEIGHT}, expected 1000x707"
}

shot() { import -window root "$1"; }

# The recording list's rows in the window: 313 x 108 pixels at (654, 178).
# A row with text has bright pixels; rows are counted as bands of lines
# with some. list_bands prints the first line of each band.
list_bands() {
  shot "$work/list.png"
  convert "$work/list.png" -crop "313x108+$((X + 654))+$((Y + 178))" +repage \
    -colorspace Gray -threshold 55% -scale '1x108!' -format '%[fx:0]' txt:- |
    awk -F'[(,:)]' 'NR > 1 { y = $2 + 0; v = $4 + 0; if (v > 0 && !inrow) { print y; inrow = 1 } else if (v == 0) inrow = 0 }'
}
list_rows() {
  list_bands | wc -l
}

# An empty list: no row at its top (rows start there, 13 pixels each), only
# the note in its middle that says the folder has no recordings.
list_shows_only_its_note() {
  local bands
  bands=$(list_bands)
  [ "$(printf '%s\n' "$bands" | grep -c .)" -eq 1 ] && [ "$bands" -ge 30 ] && [ "$bands" -le 70 ]
}

wait_for_rows() { # N: waits up to 10 s for N rows
  for _ in $(seq 100); do
    [ "$(list_rows)" -eq "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Row K's TYPE cell (the first 24 pixels of the row) as a picture: the
# bands found by list_rows give the rows' tops.
type_cell() { # K OUT
  local top
  top=$(convert "$work/list.png" -crop "313x108+$((X + 654))+$((Y + 178))" +repage \
    -colorspace Gray -threshold 55% -scale '1x108!' txt:- |
    awk -F'[(,:)]' -v want="$1" 'NR > 1 { y = $2 + 0; v = $4 + 0
      if (v > 0 && !inrow) { if (n == want) { print y; exit } n++; inrow = 1 } else if (v == 0) inrow = 0 }')
  [ -n "$top" ] || return 1
  convert "$work/list.png" -crop "24x10+$((X + 654))+$((Y + 178 + top))" +repage \
    -colorspace Gray -threshold 55% "$2"
}

same_type_cell() { # K L: true when rows K and L show the same TYPE letter
  type_cell "$1" "$work/a.png" && type_cell "$2" "$work/b.png" || return 1
  [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" = "0" ]
}

# Green pixels of the version caption (Label8, 28 x 13 at 40, 8).
green_in_version_label() {
  convert "$work/list.png" -crop "28x13+$((X + 40))+$((Y + 8))" \
    -fx '(g > 0.6 && r < 0.4 && b < 0.4) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}

# The exit button (26 x 26 at 922, 8); the program must end at once.
close_window() {
  click_at $((X + 935)) $((Y + 21))
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "vireo still running 5 s after the exit click"
  wait "$pid" || fail "vireo ended with status $?"
  pid=""
}

# Red marker pixels just above the centre of the map area (333 x 300 at
# 649, 286, which the map fills), where the first page puts its marker.
marker_red_at_map_centre() {
  shot "$work/map.png"
  convert "$work/map.png" -crop "9x21+$((X + 649 + 166 - 4))+$((Y + 286 + 150 - 24))" \
    -fx '(r > 0.6 && g < 0.45 && b < 0.45) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}
