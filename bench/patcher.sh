#!/usr/bin/env bash
# Figures of the patch utility against its goals:
#   zarmptch.exe size (at most 6 KiB);
#   DOS read/write calls per KiB copied, on the emulated machine (at most 1):
#     zarmptch.exe patches the three targets, and the emulator counts every
#     INT 21h read and write of the run;
#   the Linux zarmptch patching a 64 MiB zarmowin.exe against cp of the same
#     file, the median of nine runs of each (at most 1.3 times).
# Usage: bench/patcher.sh [--rows] [build folder (default: build)]
#   --rows: one "figure<TAB>value<TAB>goal<TAB>unit" line per figure.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=0
[ "${1:-}" = --rows ] && { rows=1; shift; }
build=${1:-build}
if [ ! -x "$build/dist/linux/zarmptch" ] || [ ! -x "$build/emu/k6emu" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi
dist=$(cd "$build/dist" && pwd)
emu=$(cd "$build/emu" && pwd)/k6emu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

figure() { # name value goal unit detail
  if [ $rows -eq 1 ]; then
    printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4"
  else
    printf '%s: %s%s (goal: at most %s%s)%s\n' "$1" "$2" "$4" "$3" "$4" "${5:+; $5}"
  fi
}

[ $rows -eq 1 ] || figure "zarmptch.exe size" "$(stat -c %s "$dist/zarmptch.exe")" 6144 " B"

# DOS calls. Targets missing from the distribution get stand-ins of
# their size's order, with the shipped words, so all three are copied.
machine=$work/dos
mkdir "$machine"
stand_in=""
for target in zarmoini.com zarmow.exe zarmowin.exe; do
  if [ -f "$dist/$target" ]; then
    cp "$dist/$target" "$machine/"
  else
    stand_in="$stand_in $target"
    head -c 140200 /dev/urandom >"$machine/$target"
  fi
done
"$emu" --drive-c "$machine" --input 0100 --count "$dist/zarmptch.exe" \
  2>"$work/count" >/dev/null
copied=$(cat "$machine"/zarmoini.co_ "$machine"/zarmow.ex_ "$machine"/zarmowin.ex_ | wc -c)
reads=$(awk '/int21 3Fh/ { print $NF }' "$work/count")
writes=$(awk '/int21 40h/ { print $NF }' "$work/count")
per_kib=$(awk -v n=$((reads + writes)) -v b="$copied" 'BEGIN { printf "%.2f", n / (b / 1024) }')
figure "zarmptch.exe read/write calls per KiB copied" "$per_kib" 1 "" \
  "all $reads reads and $writes writes of the run, console and log included, for $copied bytes${stand_in:+; stand-ins for$stand_in}"

# Linux against cp.
mkdir "$work/linux"
big=$work/linux/zarmowin.exe
head -c $((64 << 20)) /dev/urandom >"$big"
# The shipped words, which the shipped base rewrites as they are.
fact() { awk -v n="$1" '$1 == "#define" && $2 == n { print $3 }' "$build/generated/zarmo/shipped.h"; }
port=$(fact ZARMO_CONTROL_PORT) base=$(fact ZARMO_IO_BASE)
for offset in $(fact ZARMOWIN_OUT_WORD) $(fact ZARMOWIN_IN_WORD); do
  printf "\\x$(printf %02x $((port & 0xFF)))\\x$(printf %02x $((port >> 8)))" |
    dd of="$big" bs=1 seek="$offset" conv=notrunc status=none
done
patch_run() { (cd "$work/linux" && printf 'y\n%x\n' $((base)) | "$dist/linux/zarmptch"); }
copy() { cp "$big" "$work/linux/copy.exe"; }
fresh() { rm -f "$work/linux/zarmowin.ex_" "$work/linux/copy.exe"; }
# Nanoseconds of each run, in turns on a settled disk, each into a fresh
# file; the median of nine is the figure.
sync
for _ in 1 2 3 4 5 6 7 8 9; do
  for what in patch_run copy; do
    [ $what = patch_run ] && fresh
    start=$(date +%s%N)
    $what >/dev/null
    echo "$what $(($(date +%s%N) - start))"
  done
done >"$work/times"
median() { awk -v w="$1" '$1 == w { print $2 }' "$work/times" | sort -n | sed -n 5p; }
patched=$(median patch_run) copied=$(median copy)
cmp -s "$big" "$work/linux/zarmowin.ex_" ||
  { echo "zarmowin.ex_ differs from zarmowin.exe" >&2; exit 1; }
figure "Linux zarmptch on 64 MiB against cp" \
  "$(awk -v p="$patched" -v c="$copied" 'BEGIN { printf "%.2f", p / c }')" 1.3 x \
  "$(awk -v p="$patched" -v c="$copied" 'BEGIN { printf "%.1f ms against %.1f ms", p / 1e6, c / 1e6 }')"
