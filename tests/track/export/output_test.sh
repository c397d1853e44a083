#!/usr/bin/env bash
# vireo-export --output: the file appears complete under its name, through a
# temporary name and a rename; an output it cannot write says so in one line,
# exits with status 1 and leaves nothing behind, neither the file nor the
# temporary one.
#   output_test.sh VIREO_EXPORT FIXTURE_DIR WORK_DIR
set -euo pipefail
tool=$1 fx=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
drive=("$fx/drive2.txt" "$fx/gsensor-only.txt" "$fx/drive3.txt")
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the tool; sets status, out and err.
run() {
  set +e
  out=$("$@" 2>"$work/err")
  status=$?
  set -e
  err=$(cat "$work/err")
  rm -f "$work/err"
}
# The folder holds exactly the names given (hidden ones included).
holds() {
  local dir=$1; shift
  local have want
  have=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')
  [ "$have" = "$want" ] || fail "$dir holds [$have], expected [$want]"
}
one_line_error() { # WHAT
  [ "$status" = 1 ] || fail "$1: exit status $status, expected 1"
  [ -z "$out" ] || fail "$1: wrote to standard output"
  [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "$1: error is not one line: $err"
  case $err in "vireo-export: cannot write "*) ;; *) fail "$1: unexpected error: $err" ;; esac
}

# A drive to a file: the same bytes as on standard output, the format from
# the extension (any case), the usual file mode, no temporary file left.
mkdir "$work/docs"
for ext in gpx KML csv; do
  run "$tool" --output "$work/docs/drive.$ext" "${drive[@]}"
  [ "$status" = 0 ] || fail "--output drive.$ext: status $status: $err"
  lower=$(printf '%s' "$ext" | tr 'A-Z' 'a-z')
  cmp -s "$work/docs/drive.$ext" "$fx/expected/drive-two.$lower" || fail "drive.$ext differs"
done
run "$tool" -o "$work/docs/one.gpx" "$fx/drive.txt"
[ "$status" = 0 ] && cmp -s "$work/docs/one.gpx" "$fx/expected/drive.gpx" || fail "single log to a file"
holds "$work/docs" drive.gpx drive.KML drive.csv one.gpx
mode=$(umask 022 && "$tool" -o "$work/docs/mode.gpx" "$fx/drive.txt" && stat -c %a "$work/docs/mode.gpx")
[ "$mode" = 644 ] || fail "mode $mode, expected 644 under umask 022"
rm "$work/docs/mode.gpx"

# An existing file is replaced whole.
printf 'old' >"$work/docs/old.csv"
run "$tool" -o "$work/docs/old.csv" "${drive[@]}"
cmp -s "$work/docs/old.csv" "$fx/expected/drive-two.csv" || fail "old.csv not replaced"

# A folder that does not exist.
run "$tool" -o "$work/no-such-folder/drive.gpx" "${drive[@]}"
one_line_error "missing folder"
[ ! -e "$work/no-such-folder" ] || fail "missing folder was made"

# A folder the user cannot write to (root may write anywhere, so as root the
# tool runs as nobody).
mkdir "$work/locked" && chmod 755 "$work" "$work/locked"
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # nobody must be able to read the fixtures and reach the folder.
  "${as_user[@]}" test -r "$fx/drive2.txt" || fail "nobody cannot read $fx"
else
  as_user=()
  chmod 555 "$work/locked"
fi
run "${as_user[@]}" "$tool" -o "$work/locked/drive.gpx" "${drive[@]}"
one_line_error "read-only folder"
holds "$work/locked"

# The output name is a folder: the whole file is written under the
# temporary name, the rename fails, and the temporary file goes again.
mkdir -p "$work/busy/drive.gpx"
run "$tool" -o "$work/busy/drive.gpx" "${drive[@]}"
one_line_error "output is a folder"
holds "$work/busy" drive.gpx

# A log that cannot be read: nothing is written.
run "$tool" -o "$work/docs/bad.gpx" "$fx/drive2.txt" "$work/no-such-log.txt"
[ "$status" = 1 ] || fail "unreadable log: status $status"
holds "$work/docs" drive.gpx drive.KML drive.csv one.gpx old.csv

# The output must not replace one of the logs.
cp "$fx/drive2.txt" "$work/docs/12110930.txt"
run "$tool" -o "$work/docs/12110930.txt" "$work/docs/12110930.txt" "$fx/drive3.txt"
[ "$status" = 2 ] || fail "output onto a log: status $status"
cmp -s "$work/docs/12110930.txt" "$fx/drive2.txt" || fail "the log was changed"

echo "output tests passed"
