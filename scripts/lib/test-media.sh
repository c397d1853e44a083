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
  mkdir -p "$XDG_CONFIG_HOME/vireo"
  printf '[map]\ntiles = none\n' >"$XDG_CONFIG_HOME/vireo/vireo.conf"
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
