#!/usr/bin/env bash
# Prints the figures of the Windows tool:
#   zarmowin.exe code and data without the zeros that push its control-port
#     routines to the patch table's offsets: the file size less the run of
#     zeros that opens its .text section;
#   the number of functions it imports (all from Windows 95).
# Usage: bench/wintool.sh [build folder (default: build)]; prints the lines
# bench/run reads.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exe=$build/dist/zarmowin.exe
objdump=i686-w64-mingw32-objdump

size=$(stat -c %s "$exe")
text_offset=$((0x$($objdump -h "$exe" | awk '$2 == ".text" {print $6}')))
# The padding ends where the first port routine begins, with a non-zero byte.
first=$(cmp -i "$text_offset:0" "$exe" /dev/zero 2>/dev/null |
  sed -n 's/.* byte \([0-9]*\),.*/\1/p' || true)
padding=$((first - 1))
imports=$($objdump -p "$exe" |
  awk '/DLL Name:/ {dll = 1} dll && $1 ~ /^[0-9a-f]+$/ && NF == 3 {n++} END {print n}')

printf '%s|%s|%s|%s\n' "zarmowin.exe size without port-word padding" \
  $((size - padding)) B "file $size B, of which $padding B of zeros before the port routines"
printf '%s|%s||\n' "zarmowin.exe imported functions" "$imports"
