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
