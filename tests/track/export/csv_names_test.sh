#!/usr/bin/env bash
# The CSV's recording column for side logs with hostile names: the recorder's
# eight digits as they are; any other name printable ASCII only, with a quote
# before a first character that would make a spreadsheet formula of it
# (=, +, -, @, tab, carriage return), so no cell of the file computes or
# turns text around.
#   csv_names_test.sh VIREO_EXPORT FIXTURE_DIR WORK_DIR
set -euo pipefail
tool=$1 fx=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# NAME (as on the card, without .txt) and the field expected for it.
names=(
  '12110930'                     '12110930'
  '=1+2'                         "'=1+2"
  "@SUM(1+9)*cmd|' calc'!A0"     "'@SUM(1+9)*cmd|' calc'!A0"
  '+1'                           "'+1"
  '-2+3'                         "'-2+3"
  $'\t=A1'                       "'_=A1"
  $'\r=A1'                       "'_=A1"
  $'\xe2\x80\xaeevil'            '___evil'
  'ok name, "quoted"'            '"ok name, ""quoted"""'
  '1211093'                      '1211093'
)
logs=()
for ((i = 0; i < ${#names[@]}; i += 2)); do
  cp "$fx/drive3.txt" "$work/${names[i]}.txt"
  logs+=("$work/${names[i]}.txt")
done
"$tool" --format csv "${logs[@]}" >"$work/out.csv" || fail "vireo-export failed"
# Each log's first row (second 0 at 00:01:00): its recording field is the
# text before ",0,000100,".
mapfile -t fields < <(grep ',0,000100,' "$work/out.csv" | sed 's/,0,000100,.*$//')
[ "${#fields[@]}" -eq $((${#names[@]} / 2)) ] || fail "${#fields[@]} rows: $(cat "$work/out.csv")"
for ((i = 0; i < ${#names[@]}; i += 2)); do
  got=${fields[i / 2]}
  [ "$got" = "${names[i + 1]}" ] || fail "name $(printf '%q' "${names[i]}"): field $(printf '%q' "$got"), expected $(printf '%q' "${names[i + 1]}")"
done
# Nothing but printable ASCII and line ends in the whole file.
LC_ALL=C grep -q '[^ -~]' "$work/out.csv" && fail "bytes outside printable ASCII in the CSV"
echo "csv names: all cases passed"
