# Sourced by the scripts and tests that need a recording to play: one way to
# make a test video, so every one of them gets the same container and codecs
# the recorder writes (ASF with WMV2 video and, where there is sound, WMA2).

# make_test_recording FILE SECONDS SIZE AUDIO [FFMPEG_OPTION...]
#   FILE     the video to write (ASF whatever its name)
#   SECONDS  its length
#   SIZE     the picture's size, "640x480": ffmpeg's testsrc2 pattern at 25 fps
#   AUDIO    a lavfi audio source ("sine=frequency=440", "anoisesrc=..."),
#            or "" for a video without sound
#   the rest goes to ffmpeg before the output (bit rates, say)
make_test_recording() {
  local file=$1 seconds=$2 size=$3 audio=$4
  shift 4
  # TEST_PICTURE: another lavfi picture ("color=c=red"), testsrc2 by default.
  local picture=${TEST_PICTURE:-testsrc2} join="="
  case $picture in *=*) join=":" ;; esac
  local inputs=(-f lavfi -i "$picture${join}size=$size:rate=25") codecs=(-c:v wmv2)
  if [ -n "$audio" ]; then
    inputs+=(-f lavfi -i "$audio")
    codecs+=(-c:a wmav2)
  else
    codecs+=(-an)
  fi
  ffmpeg -hide_banner -loglevel error -nostdin -y "${inputs[@]}" "${codecs[@]}" "$@" \
    -t "$seconds" -f asf "$file"
}

# private_settings DIR
#   Settings and caches of the program's own under DIR (XDG_CONFIG_HOME and
#   XDG_CACHE_HOME exported): the user's choices change nothing in a test,
#   and the map has no tiles, so the default online source is never asked.
private_settings() {
  export XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache"
  no_tiles_settings "$XDG_CONFIG_HOME"
}
# no_tiles_settings CONFIG_FOLDER: a settings file there (CONFIG_FOLDER/vireo/
# vireo.conf, as for XDG_CONFIG_HOME or ~/.config) that says no tiles.
no_tiles_settings() {
  mkdir -p "$1/vireo"
  printf '[map]\ntiles = none\n' >"$1/vireo/vireo.conf"
}

# fresh_login USER HOME [XAUTHORITY]: in the array login_env, a fresh
# login's environment for "env -i": what a login gives and the display,
# nothing of the test run's (no browser engine variable, no XDG folder),
# but the sanitizers' options when the build has them.
fresh_login() {
  login_env=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$2" USER="$1" LOGNAME="$1" DISPLAY="$DISPLAY")
  if [ -n "${3:-}" ]; then login_env+=(XAUTHORITY="$3"); fi
  local v
  for v in LANG LC_ALL ASAN_OPTIONS UBSAN_OPTIONS; do
    if [ -n "${!v:-}" ]; then login_env+=("$v=${!v}"); fi
  done
}

# pointer_to X Y: moves the pointer there and waits until it is. A plain
# "xdotool mousemove --sync" waits for a move that never comes when the
# pointer is there already (the X server keeps it where the last test left
# it), until xdotool gives up some 15 s later.
pointer_to() {
  local at
  at=$(xdotool getmouselocation 2>/dev/null | awk '{ sub("x:", "", $1); sub("y:", "", $2); print $1 " " $2 }')
  [ "$at" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}
# click_at X Y: the pointer there, then a click of the left button.
click_at() {
  pointer_to "$1" "$2"
  xdotool click 1
}
