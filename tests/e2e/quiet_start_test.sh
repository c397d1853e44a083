#!/usr/bin/env bash
# The real program started as a user starts it, as root and as a normal user
# (uid 65534), with a fresh login's environment: none of the browser
# engine's variables, no runtime or XDG folders (checked in the started
# process's own environment). Its map engine runs a renderer, and standard
# error carries only the program's own lines (as root the one line that
# says the browser sandbox is off, as a user none), until the user asks for
# the engine's report with QT_LOGGING_RULES.
# Usage: quiet_start_test.sh VIREO_BINARY DEMO_LOG_TOOL ARTEFACT_DIR
set -euo pipefail
vireo=$1
demo_log=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
chmod 755 "$work"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/window-lib.sh"
# After window-lib.sh, whose fail() shows a log this test does not keep: a
# failure here shows the program's standard error.
fail() { echo "FAIL: $*" >&2; [ -f "$work/vireo.err" ] && sed 's/^/  stderr: /' "$work/vireo.err" >&2; exit 1; }

card=$work/card
mkdir -p "$card"
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i "testsrc2=size=320x240:rate=25" \
  -c:v wmv2 -t 3 -f asf "$card/12110930.ASF"
"$demo_log" 3 0 093000 111226 >"$card/12110930.txt"

# The program's descendants (from /proc: no procps needed).
descendants() {
  local c
  for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do echo "$c"; descendants "$c"; done
}
# Whether the map's browser engine has a renderer running for the program:
# renderers are forked from the engine's zygote (and carry its command
# line), so a zygote's child is one.
renderer_runs() {
  local p parent
  for p in $(descendants "$pid"); do
    parent=$(awk '{ print $4 }' /proc/"$p"/stat 2>/dev/null) || continue
    tr '\0' ' ' </proc/"$parent"/cmdline 2>/dev/null | grep -q -- '--type=zygote' && return 0
  done
  return 1
}

# Starts vireo in the card folder with the given command prefix (which
# ends in "env -i" and a fresh login's environment: fresh_login). The started process's environment
# must hold none of the browser engine's variables and no runtime folder
# (the program sets what the engine needs itself, as root too). Waits for
# its window, its first map page and the engine's renderer (the map really
# started), lets it run a moment, closes it; its standard error is in
# $work/vireo.err.
run() {
  cd "$card"
  "$@" "$vireo" >/dev/null 2>"$work/vireo.err" &
  pid=$!
  wait_for_window
  local given
  given=$(tr '\0' '\n' <"/proc/$pid/environ" | grep -E '^(QTWEBENGINE_|XDG_)' || true)
  [ -z "$given" ] || fail "started with variables a user would not have: $given"
  for _ in $(seq 100); do
    grep -q 'var myLatLng' "$(dirname "$vireo")/googlemap.html" "$home"/.local/share/vireo/googlemap.html 2>/dev/null && break
    sleep 0.1
  done
  local started=""
  for _ in $(seq 150); do
    renderer_runs && { started=yes; break; }
    sleep 0.1
  done
  [ -n "$started" ] || fail "the map's browser engine started no renderer within 15 s: $(cat "$work/vireo.err")"
  sleep 2
  close_window
}
# The lines of standard error, but for the sanitizer runtime's warnings in
# a sanitizer build (its note on a stack it cannot follow, when the browser
# engine starts its sandboxed helpers as a normal user): no build a user runs
# has them. Its errors end the program, and a failed start fails here.
lines() {
  grep -v -e '^==[0-9]*==WARNING: ' -e '^False positive error reports may follow$' \
    -e '^For details see https://github.com/google/sanitizers/issues/' "$work/vireo.err" |
    grep -c '' || true
}

home=$work/home
# No tiles: the default online source is never asked here (and a network
# that is not there would rightly be reported on standard error).
no_tiles_settings "$home/.config"

# 1. As root: the one line about the sandbox.
if [ "$(id -u)" -eq 0 ]; then
  fresh_login root "$home" "${XAUTHORITY:-}"
  run env -i "${login_env[@]}"
  [ "$(lines)" -eq 1 ] || fail "as root: $(lines) lines on standard error, expected 1"
  grep -q '^vireo: running as root' "$work/vireo.err" || fail "as root: not the sandbox line"
  echo "as root: 1 line on standard error"

  # 2. The engine's report comes back when the user asks for it.
  run env -i "${login_env[@]}" QT_LOGGING_RULES="qt.webenginecontext.info=true"
  n=$(grep -c 'qt.webenginecontext' "$work/vireo.err" || true)
  [ "$n" -ge 1 ] || fail "QT_LOGGING_RULES asked for the engine's report, none came"
  echo "with QT_LOGGING_RULES: $(lines) lines, $n of the engine's report"
fi

# 3. As a normal user: nothing at all.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chown -R 65534:65534 "$home"
  # The user needs the display's key.
  cookie=$work/xauth
  touch "$cookie"
  if [ -n "${XAUTHORITY:-}" ]; then
    xauth -f "$XAUTHORITY" extract - "$DISPLAY" | xauth -f "$cookie" merge - 2>/dev/null || true
  fi
  chown 65534:65534 "$cookie"
  fresh_login nobody "$home" "$cookie"
  run setpriv --reuid=65534 --regid=65534 --clear-groups env -i "${login_env[@]}"
  [ "$(lines)" -eq 0 ] || fail "as a user: $(lines) lines on standard error, expected none"
  echo "as a user: no line on standard error"
elif [ "$(id -u)" -ne 0 ]; then
  fresh_login "$(id -un)" "$home" "${XAUTHORITY:-}"
  run env -i "${login_env[@]}"
  [ "$(lines)" -eq 0 ] || fail "as a user: $(lines) lines on standard error, expected none"
  echo "as a user: no line on standard error"
fi
echo "PASS: standard error carries only the program's own lines"
