#!/usr/bin/env bash
# Prints the figures of the patch utility:
#   DOS read/write calls per KiB copied, on the emulated machine:
#     zarmptch.exe patches the three shipped targets, and the emulator
#     counts every INT 21h read and write of the run;
#   the Linux zarmptch patching a 64 MiB zarmowin.exe against cp of the same
#     file, the median of nine runs of each.
# Usage: bench/patcher.sh [build folder (default: build)]; prints the lines
# bench/run reads.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dist=$(cd "$build/dist" && pwd)
emu=$(cd "$build/emu" && pwd)/k6emu
fact() { awk -v n="$1" '$2 == n { print $3 }' "$build/generated/zarmo/shipped.h"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The emulator counts the DOS calls of a run that patches all three targets.
machine=$work/dos
mkdir "$machine"
cp "$dist/zarmoini.com" "$dist/zarmow.exe" "$dist/zarmowin.exe" "$machine/"
"$emu" --drive-c "$machine" --input 0100 --count "$dist/zarmptch.exe" \
  2>"$work/count" >/dev/null
copied=$(cat "$machine"/zarmoini.co_ "$machine"/zarmow.ex_ "$machine"/zarmowin.ex_ | wc -c)
reads=$(awk '/int21 3Fh/ { print $NF }' "$work/count")
writes=$(awk '/int21 40h/ { print $NF }' "$work/count")
per_kib=$(awk -v n=$((reads + writes)) -v b="$copied" 'BEGIN { printf "%.2f", n / (b / 1024) }')
echo "zarmptch.exe read/write calls per KiB copied|$per_kib||all $reads reads and" \
  "$writes writes of the run, console and log included, for $copied bytes"

# The Linux build is timed against cp, on a file with the shipped words
# where the patch table says, which the shipped base rewrites as they are.
mkdir "$work/linux"
big=$work/linux/zarmowin.exe
head -c $((64 << 20)) /dev/urandom >"$big"
port=$(fact ZARMO_CONTROL_PORT) base=$(fact ZARMO_IO_BASE)
for offset in $(fact ZARMOWIN_OUT_WORD) $(fact ZARMOWIN_IN_WORD); do
  printf "\\x$(printf %02x $((port & 0xFF)))\\x$(printf %02x $((port >> 8)))" |
    dd of="$big" bs=1 seek="$offset" conv=notrunc status=none
done
patch_run() { (cd "$work/linux" && printf 'y\n%x\n' $((base)) | "$dist/linux/zarmptch"); }
copy() { cp "$big" "$work/linux/copy.exe"; }
fresh() { rm -f "$work/linux/zarmowin.ex_" "$work/linux/copy.exe"; }
# Each run is timed in nanoseconds, in turns on a settled disk, each into a
# fresh file; the median of nine is the figure, so that one slow run does
# not decide it.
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
echo "Linux zarmptch on 64 MiB against cp|$(awk -v p="$patched" -v c="$copied" \
  'BEGIN { printf "%.2f|x|%.1f ms against %.1f ms", p / c, p / 1e6, c / 1e6 }')"
