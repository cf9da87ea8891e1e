#!/usr/bin/env bash
# Figures of the Windows tool against its goals:
#   zarmowin.exe code and data without the zeros that push its control-port
#     routines to the patch table's offsets (at most 16 KiB): the file size
#     less the run of zeros that opens its .text section;
#   the number of functions it imports (at most 29, all from Windows 95).
# Usage: bench/wintool.sh [--rows] [build folder (default: build)]
#   --rows: one "figure<TAB>value<TAB>goal<TAB>unit" line per figure.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=0
[ "${1:-}" = --rows ] && { rows=1; shift; }
build=${1:-build}
exe=$build/dist/zarmowin.exe
if [ ! -f "$exe" ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" --target win32 -j"$(nproc)" >/dev/null
fi
objdump=i686-w64-mingw32-objdump

figure() { # name value goal unit detail
  if [ $rows -eq 1 ]; then
    printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4"
  else
    printf '%s: %s%s (goal: at most %s%s)%s\n' "$1" "$2" "$4" "$3" "$4" "${5:+; $5}"
  fi
}

size=$(stat -c %s "$exe")
text_offset=$((0x$($objdump -h "$exe" | awk '$2 == ".text" {print $6}')))
# The padding ends where the first port routine begins, with a non-zero byte.
first=$(cmp -i "$text_offset:0" "$exe" /dev/zero 2>/dev/null |
  sed -n 's/.* byte \([0-9]*\),.*/\1/p' || true)
padding=$((first - 1))
imports=$($objdump -p "$exe" |
  awk '/DLL Name:/ {dll = 1} dll && $1 ~ /^[0-9a-f]+$/ && NF == 3 {n++} END {print n}')

figure "zarmowin.exe size without port-word padding" $((size - padding)) 16384 " B" \
  "file $size B, of which $padding B of zeros before the port routines"
figure "zarmowin.exe imported functions" "$imports" 29 ""
