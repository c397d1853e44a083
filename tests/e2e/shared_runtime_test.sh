#!/usr/bin/env bash
# The whole program run by a normal user (uid 65534) who can write neither
# the program's folder nor the home folder, so the map page has to go to the
# runtime folder, while XDG_RUNTIME_DIR names a folder everybody may write
# in which another user got there first: their "vireo" is open to all, holds
# their own googlemap.html and a FIFO named maker.ico. The user starts it
# from a login's environment with none of the browser engine's variables.
# The program must not touch that folder:
# the page goes to a fresh folder of the user's own (0700, the page 0600),
# the map shows our page, the close button ends the program at once (a FIFO
# opened for reading would hang it), the fresh folder is gone afterwards,
# and the map's renderer runs inside its sandbox.
# Usage: shared_runtime_test.sh VIREO_BINARY DEMO_LOG_TOOL ARTEFACT_DIR
set -euo pipefail
vireo=$1
demo_log=$2
artefacts=$3
mkdir -p "$artefacts"
fail() {
  echo "FAIL: $*" >&2
  [ -f "${work:-}/vireo.log" ] && tail -n 5 "$work/vireo.log" >&2
  exit 1
}
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  [ "${CI:-}" = true ] && fail "needs root and setpriv to run the program as another user"
  echo "SKIP: needs root and setpriv to run the program as another user"
  exit 0
fi
user=65534 other=4242
work=$(mktemp -d)
chmod 755 "$work"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/window-lib.sh"

# The program and its marker, and a home folder: root's, so the user can
# write neither.
mkdir -p "$work/bin" "$work/home" "$work/card" "$work/tmp"
cp "$vireo" "$(dirname "$vireo")/maker.ico" "$work/bin/"
chown "$user:$user" "$work/tmp"
# Settings the user can read but not write: no tiles, so the default online
# source is never asked.
no_tiles_settings "$work/home/.config"
chmod -R a+rX "$work/home/.config"
chmod 700 "$work/tmp"
# A card with one recording, so the window has something to list.
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i "testsrc2=size=320x240:rate=25" \
  -c:v wmv2 -an -t 2 -f asf "$work/card/12110930.ASF"
"$demo_log" 2 0 093000 111226 >"$work/card/12110930.txt"

# The shared runtime folder and the other user's "vireo" in it.
shared=$work/shared
mkdir -p "$shared/vireo"
chmod 1777 "$shared"
chmod 777 "$shared/vireo"
theirs='<!DOCTYPE html><html><body style="margin:0;background:#ff00ff"></body></html>'
printf '%s' "$theirs" >"$shared/vireo/googlemap.html"
chmod 666 "$shared/vireo/googlemap.html"
mkfifo -m 666 "$shared/vireo/maker.ico"
chown -R "$other:$other" "$shared/vireo"

# The display's key, readable by the user.
if [ -n "${XAUTHORITY:-}" ]; then
  cp "$XAUTHORITY" "$work/xauth"
  chown "$user" "$work/xauth"
fi

start() {
  fresh_login nobody "$work/home" "$work/xauth"
  setpriv --reuid="$user" --regid="$user" --clear-groups \
    env -i "${login_env[@]}" XDG_RUNTIME_DIR="$shared" TMPDIR="$work/tmp" \
    "$work/bin/vireo" "$work/card" >"$work/vireo.log" 2>&1 &
  pid=$!
}
start
# The X server turns a connection away now and then in long runs; such a
# start never reached the folders and is made once more.
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  xdotool search --onlyvisible --name '^Vireo$' >/dev/null 2>&1 && break
  sleep 0.05
done
if ! kill -0 "$pid" 2>/dev/null && grep -q 'could not connect to display' "$work/vireo.log"; then
  echo "the display refused the program's connection; starting it again"
  start
fi
wait_for_window

page=""
for _ in $(seq 200); do
  page=$(find "$work/tmp" -mindepth 2 -maxdepth 2 -name googlemap.html 2>/dev/null | head -n 1)
  [ -n "$page" ] && break
  kill -0 "$pid" 2>/dev/null || fail "vireo ended: $(tail -n 5 "$work/vireo.log")"
  sleep 0.1
done
[ -n "$page" ] || fail "no map page in a fresh folder of the user's within 20 s
$(ls -lR "$work/tmp" "$shared" 2>&1)"
folder=$(dirname "$page")
case "$folder" in "$work/tmp/vireo-"??????) ;; *) fail "page in $folder, not a fresh folder" ;; esac
[ "$(stat -c '%u %a' "$folder")" = "$user 700" ] ||
  fail "the page's folder: owner and mode $(stat -c '%u %a' "$folder"), want $user 700"
[ "$(stat -c '%u %a' "$page")" = "$user 600" ] ||
  fail "the page: owner and mode $(stat -c '%u %a' "$page"), want $user 600"
[ "$(cat "$shared/vireo/googlemap.html")" = "$theirs" ] || fail "the other user's page was replaced"
[ "$(find "$shared/vireo" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')" = "googlemap.html maker.ico " ] ||
  fail "something was put into the other user's folder: $(ls -A "$shared/vireo")"

# The map shows our page (the recording's marker, once it is loaded), not
# theirs (magenta).
click_at $((X + 700)) $((Y + 186))
red=0
for _ in $(seq 50); do
  red=$(marker_red_at_map_centre)
  [ "$red" -gt 20 ] && break
  sleep 0.2
done
cp "$work/map.png" "$artefacts/vireo-shared-runtime.png"
[ "$red" -gt 20 ] || fail "no marker at the map's centre ($red red pixels)"
magenta=$(convert "$work/map.png" -crop "333x300+$((X + 649))+$((Y + 286))" \
  -fx '(r > 0.9 && g < 0.1 && b > 0.9) ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:)
[ "$magenta" -eq 0 ] || fail "the map shows the other user's page ($magenta magenta pixels)"

# The map's renderer keeps its sandbox, with no variable set for it: no
# engine process of the program's runs with --no-sandbox,
# and the renderers (forked from the engine's zygote, so they carry its
# command line) have the system call filter on.
descendants() { # PID: its descendants' process ids (from /proc: no procps needed)
  local d stat
  for d in /proc/[0-9]*; do
    stat=$(cat "$d/stat" 2>/dev/null) || continue
    stat=${stat##*) } # after the command name, which may hold anything
    echo "${d#/proc/} $(echo "$stat" | cut -d' ' -f2)"
  done | awk -v root="$1" '{ parent[$1] = $2 }
    END { for (p in parent) { q = p; while (q in parent && q != root && q > 1) q = parent[q]; if (q == root && p != root) print p } }'
}
engine=0 filtered=0
for p in $(descendants "$pid"); do
  args=$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null || true)
  case "$args" in *QtWebEngineProcess*) ;; *) continue ;; esac
  engine=$((engine + 1))
  case "$args" in *--no-sandbox*) fail "an engine process runs with --no-sandbox: $args" ;; esac
  [ "$(awk '$1 == "Seccomp:" {print $2}' "/proc/$p/status" 2>/dev/null)" = 2 ] && filtered=$((filtered + 1))
done
[ "$engine" -gt 0 ] || fail "no process of the map view's engine"
[ "$filtered" -gt 0 ] || fail "no engine process with its system call filter on (of $engine)"

close_window
# (Qt makes its own "runtime-USER" there too, having refused the shared folder.)
[ ! -e "$folder" ] || fail "the fresh folder is left after the end: $(ls -A "$folder")"
echo "PASS: the other user's runtime folder left alone; the page 0600 in a fresh 0700 folder, removed at the end; the renderer sandboxed"
