#!/usr/bin/env bash
# The Debian package as a user gets it: build it from this build, check what
# it holds and what lintian says, unpack it into a scratch root, make the
# installed program folder read-only, and start the menu entry's command
# there in a folder with a recording: the window comes up, lists it, and the
# map page goes to the user's data folder.
# Usage: package_test.sh BUILD_DIR DEMO_LOG_TOOL ARTEFACT_DIR
set -euo pipefail
build=$1
demo_log=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/../e2e/window-lib.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/vireo_*.deb)
cp "$deb" "$artefacts/"

# What a user needs is in it.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/vireo /usr/bin/vireo-export /usr/lib/vireo/vireo /usr/lib/vireo/maker.ico \
  /usr/share/applications/vireo.desktop /usr/share/icons/hicolor/scalable/apps/vireo.svg \
  /usr/share/man/man1/vireo.1.gz /usr/share/man/man1/vireo-export.1.gz \
  /usr/share/doc/vireo/copyright; do
  grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done
# Its dependencies come from the binaries, plus what they load unlinked.
depends=$(dpkg-deb -f "$deb" Depends)
for d in libmpv2 libavformat libqt6webenginecore6 libqt6webenginecore6-bin qt6-qpa-plugins libc6; do
  case "$depends" in *"$d"*) ;; *) fail "Depends lacks $d: $depends" ;; esac
done

# lintian: no errors (warnings are listed, not fatal), and the binaries are
# hardened as Debian's own are.
lintian --display-info --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi
if grep -q 'hardening-' "$work/lintian.txt"; then fail "lintian finds binaries without hardening"; fi

# Unpacked and read-only, as an installation under /usr is for its users.
root=$work/root
dpkg-deb -x "$deb" "$root"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/vireo.desktop")
[ "$exec_line" = vireo ] || fail "menu entry runs '$exec_line'"
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/vireo.desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "menu entry's icon $icon is not installed"
"$root/usr/bin/vireo" --version | grep -q '^vireo ' || fail "installed vireo --version"
"$root/usr/bin/vireo-export" --help >"$work/export-help.txt" 2>&1 || true
grep -q '^usage: vireo-export' "$work/export-help.txt" || fail "installed vireo-export --help: $(cat "$work/export-help.txt")"

card=$work/card
mkdir -p "$card" "$work/home"
make_test_recording "$card/12110930.ASF" 3 320x240 ""
"$demo_log" 3 0 093000 111226 >"$card/12110930.txt"

cd "$card"
run_installed=(env -u XDG_DATA_HOME HOME="$work/home" "$root/usr/bin/$exec_line")
if [ "$(id -u)" -eq 0 ]; then
  # Root may write anywhere but on a read-only mount.
  unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' \
    sh "$root/usr" "${run_installed[@]}" >"$work/vireo.log" 2>&1 &
else
  chmod -R a-w "$root/usr"
  "${run_installed[@]}" >"$work/vireo.log" 2>&1 &
fi
pid=$!
wait_for_window
wait_for_rows 1 || fail "the installed program lists $(list_rows) rows, expected 1"
data=$work/home/.local/share/vireo
for _ in $(seq 300); do [ -f "$data/googlemap.html" ] && break; sleep 0.05; done
[ -f "$data/googlemap.html" ] || fail "no map page in the user's data folder"
cmp -s "$data/maker.ico" "$root/usr/lib/vireo/maker.ico" || fail "no copy of the marker beside the page"
# The page shows its marker, read from beside the page.
# The recording loaded: its marker, from the copy beside the page, stands in
# the map's middle (with nothing loaded the map shows none).
xdotool mousemove --sync $((X + 700)) $((Y + 186)) click 1
for _ in $(seq 100); do [ "$(marker_red_at_map_centre)" -gt 10 ] && break; sleep 0.1; done
[ "$(marker_red_at_map_centre)" -gt 10 ] || fail "the installed program's map shows no marker"
[ ! -e "$root/usr/lib/vireo/googlemap.html" ] || fail "a page was written into the install folder"
shot "$artefacts/vireo-installed.png"
close_window
echo "PASS: package contents, dependencies, lintian, installed program from a read-only folder"
