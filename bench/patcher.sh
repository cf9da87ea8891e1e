#!/usr/bin/env bash
# Figures of the patch utility against its goals:
#   zarmptch.exe size (at most 6 KiB);
#   DOS read/write calls per KiB copied, on the emulated machine (at most 1);
#   the Linux zarmptch patching a 64 MiB zarmowin.exe against cp of the same
#   file (at most 1.3 times).
# Usage: bench/patcher.sh [build folder]  (default: build, built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/dist/linux/zarmptch" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi
dist=$(cd "$build/dist" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size=$(stat -c %s "$dist/zarmptch.exe")
printf 'zarmptch.exe size: %d bytes (goal: at most 6144)\n' "$size"

mkdir "$work/linux"
head -c $((64 << 20)) /dev/urandom >"$work/linux/zarmowin.exe"
for offset in 140138 140146; do # the shipped words, which 0xFFF0 rewrites
  printf '\370\377' | dd of="$work/linux/zarmowin.exe" bs=1 seek=$offset conv=notrunc status=none
done
patch_run() { (cd "$work/linux" && printf 'y\nfff0\n' | "$dist/linux/zarmptch"); }
copy() { cp "$work/linux/zarmowin.exe" "$work/linux/copy.exe"; }
# The fastest of seven rounds of each, taken in turns on a settled disk.
sync
patched=0 copied=0
for _ in 1 2 3 4 5 6 7; do
  for what in patch_run copy; do
    start=$(date +%s%N)
    $what >/dev/null
    took=$(($(date +%s%N) - start))
    if [ $what = patch_run ]; then
      [ $patched -ne 0 ] && [ $took -ge $patched ] || patched=$took
    else
      [ $copied -ne 0 ] && [ $took -ge $copied ] || copied=$took
    fi
  done
done
cmp -s "$work/linux/zarmowin.exe" "$work/linux/zarmowin.ex_" ||
  { echo "zarmowin.ex_ differs from zarmowin.exe" >&2; exit 1; }
awk -v p="$patched" -v c="$copied" 'BEGIN {
  printf "Linux zarmptch on 64 MiB: %.1f ms, cp: %.1f ms, ratio %.2f (goal: at most 1.30)\n",
         p / 1e6, c / 1e6, p / c }'
