#!/usr/bin/env bash
# vireo-export --clip on a drive of two recordings made by ffmpeg (red, then
# blue, with a tone) and side logs from vireo-demo-log: the folder it
# writes, where it writes it by default, its exit codes, and Ctrl-C.
#   clip_export_test.sh VIREO_EXPORT VIREO_DEMO_LOG SOURCE_DIR
set -euo pipefail
tool=$1 demo_log=$2 source_dir=$3
. "$source_dir/scripts/lib/test-media.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

card=$work/card
mkdir -p "$card"
TEST_PICTURE=color=c=red make_test_recording "$card/12110930.ASF" 4 640x480 sine=frequency=440
TEST_PICTURE=color=c=blue make_test_recording "$card/12110931.ASF" 4 640x480 sine=frequency=440
"$demo_log" 4 40 093000 111226 >"$card/12110930.txt"
"$demo_log" 4 44 093004 111226 >"$card/12110931.txt"
logs=("$card/12110930.txt" "$card/12110931.txt")

# The centre pixel's strong colour of the first or last frame.
colour() {
  local args=(-i "$1" -frames:v 1)
  [ "$2" = last ] && args=(-sseof -0.3 -i "$1" -update 1)
  ffmpeg -v error -nostdin "${args[@]}" -vf crop=2:2:319:239 -f rawvideo -pix_fmt rgb24 - |
    tail -c 3 | od -An -tu1 | awk '{ if ($1 > 150 && $2 < 90 && $3 < 90) print "red";
      else if ($3 > 150 && $1 < 90 && $2 < 90) print "blue"; else print "other" }'
}

# 1. An exact folder: what it holds, checked by sha256sum and ffprobe.
out=$work/out
mkdir -p "$out"
printed=$("$tool" --clip 2,6 --output "$out/incident" "${logs[@]}")
[ "$printed" = "$out/incident" ] || fail "printed '$printed'"
[ "$(ls "$out")" = incident ] || fail "more than the folder in $out: $(ls -a "$out")"
[ "$(ls "$out/incident" | tr '\n' ' ')" = "clip.mkv manifest.txt moment.png track.csv track.gpx " ] ||
  fail "files: $(ls "$out/incident")"
(cd "$out/incident" && sha256sum -c --strict manifest.txt >/dev/null) || fail "sha256sum -c"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/incident/clip.mkv")
awk -v d="$duration" 'BEGIN { exit !(d >= 3.95 && d <= 4.6) }' || fail "clip.mkv lasts $duration s"
[ "$(colour "$out/incident/clip.mkv" first)" = red ] || fail "first frame not red"
[ "$(colour "$out/incident/clip.mkv" last)" = blue ] || fail "last frame not blue"
[ "$(grep -c '<trkpt' "$out/incident/track.gpx")" = 4 ] || fail "GPX points"
grep -q '^# program: vireo-export ' "$out/incident/manifest.txt" || fail "manifest: program"
grep -q "^# 12110931.ASF  $(stat -c %s "$card/12110931.ASF")  $(sha256sum "$card/12110931.ASF" | cut -c1-64)\$" \
  "$out/incident/manifest.txt" || fail "manifest: source line"
# The moment keeps the S key's texts: the recording and its position.
grep -aq 'Position' "$out/incident/moment.png" || fail "moment.png texts"
[ "$(ls -a "$card" | wc -l)" = 6 ] || fail "something was written next to the recordings"

# 2. The same folder again is refused, and nothing is replaced.
before=$(sha256sum "$out/incident/clip.mkv")
status=0
"$tool" --clip 2,6 --output "$out/incident" "${logs[@]}" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "existing folder: status $status"
grep -q 'already exists' "$work/err" || fail "existing folder: $(cat "$work/err")"
[ "$(sha256sum "$out/incident/clip.mkv")" = "$before" ] || fail "the folder was replaced"

# 3. By default under the videos folder + Vireo, named after the first
# recording and the start, numbered when taken; --share adds the MP4.
home=$work/home
mkdir -p "$home"
printed=$(env -u XDG_VIDEOS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  "$tool" --clip 1.5,7 --share "${logs[@]}")
[ "$printed" = "$home/Videos/Vireo/12110930-00m01s" ] || fail "default folder '$printed'"
[ -f "$printed/clip-share.mp4" ] || fail "--share wrote no clip-share.mp4"
codecs=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$printed/clip-share.mp4" | tr '\n' ' ')
[ "$codecs" = "h264 aac " ] || fail "share codecs: $codecs"
(cd "$printed" && sha256sum -c --strict manifest.txt >/dev/null) || fail "sha256sum -c (share)"
mkdir -p "$home/.config"
echo 'XDG_VIDEOS_DIR="$HOME/Filme"' >"$home/.config/user-dirs.dirs"
printed=$(env -u XDG_VIDEOS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  "$tool" --clip 1.5,7 "${logs[@]}")
[ "$printed" = "$home/Filme/Vireo/12110930-00m01s" ] || fail "user-dirs folder '$printed'"
printed=$(XDG_VIDEOS_DIR="$home/Filme" "$tool" --clip 1.5,7 "${logs[@]}")
[ "$printed" = "$home/Filme/Vireo/12110930-00m01s-2" ] || fail "second folder '$printed'"

# 4. Bad calls: a clear line and no folder.
expect_error() {
  local want_status=$1 want_text=$2
  shift 2
  local status=0
  "$tool" "$@" >/dev/null 2>"$work/err" || status=$?
  [ "$status" = "$want_status" ] || fail "$*: status $status, wanted $want_status"
  grep -q -- "$want_text" "$work/err" || fail "$*: $(cat "$work/err")"
}
expect_error 2 "END after START" --clip 6,2 "${logs[@]}"
expect_error 2 "does not go with --clip" --clip 2,6 --format gpx "${logs[@]}"
expect_error 1 "the range starts after its end" --clip 9,12 --output "$out/late" "${logs[@]}"
cp "$card/12110930.txt" "$work/12110999.txt"
expect_error 1 "no video beside" --clip 1,2 --output "$out/none" "$work/12110999.txt"
echo x >"$work/blocker"
expect_error 1 "Not a directory" --clip 1,2 --output "$work/blocker/x" "${logs[@]}"
expect_error 1 "clips are never written there" --clip 1,2 --output "$card/clip" "${logs[@]}"
[ ! -e "$out/late" ] && [ ! -e "$out/none" ] && [ ! -e "$card/clip" ] ||
  fail "a folder was left after an error"

# 5. Ctrl-C while the copy to share is encoded: exit 130, nothing left.
long=$work/long
mkdir -p "$long"
TEST_PICTURE=color=c=red make_test_recording "$long/12110930.ASF" 30 640x480 sine=frequency=440
"$demo_log" 30 0 093000 111226 >"$long/12110930.txt"
"$tool" --clip 0,30 --share --output "$out/cancelled" "$long/12110930.txt" 2>"$work/err" &
pid=$!
for _ in $(seq 1 200); do
  if compgen -G "$out/.cancelled.part-*/clip-share.mp4" >/dev/null; then break; fi
  sleep 0.05
done
compgen -G "$out/.cancelled.part-*/clip-share.mp4" >/dev/null || fail "the share copy never started"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 130 ] || fail "Ctrl-C: status $status ($(cat "$work/err"))"
grep -q 'nothing was kept' "$work/err" || fail "Ctrl-C: $(cat "$work/err")"
[ "$(ls -A "$out")" = incident ] || fail "left behind after Ctrl-C: $(ls -A "$out")"
echo "clip export: all checks passed"
