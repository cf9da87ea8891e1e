#!/usr/bin/env bash
# Figures of the patch utility against its goals:
#   zarmptch.exe size (at most 6 KiB);
#   DOS read/write calls per KiB copied, on the emulated machine (at most 1):
#     zarmptch.exe patches the three targets, and strace counts the
#     emulator's host calls on their files; a host read that continues a
#     short one belongs to the same DOS call;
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

figure "zarmptch.exe size" "$(stat -c %s "$dist/zarmptch.exe")" 6144 " B"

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
strace -f -qq -y -s 0 -e trace=read,write -o "$work/strace" \
  "$emu" --drive-c "$machine" --input 0100 "$dist/zarmptch.exe" >/dev/null
copied=$(cat "$machine"/zarmoini.co_ "$machine"/zarmow.ex_ "$machine"/zarmowin.ex_ | wc -c)
awk -v dir="$machine/" -v kib="$(awk -v b="$copied" 'BEGIN { print b / 1024 }')" '
  match($0, /(read|write)\([0-9]+<[^>]*>/) {
    call = substr($0, RSTART, RLENGTH)
    kind = substr(call, 1, index(call, "(") - 1)
    path = substr(call, index(call, "<") + 1); path = substr(path, 1, length(path) - 1)
    if (index(path, dir) != 1) next
    name = substr(path, length(dir) + 1)
    match($0, /, [0-9]+\) = -?[0-9]+/)
    split(substr($0, RSTART + 2, RLENGTH - 2), n, /\) = /)
    if (kind == "read" && short[path]) { short[path] = 0; next }
    if (kind == "read") short[path] = n[2] > 0 && n[2] < n[1]
    if (name == "zarmptch.log") log_writes++
    else if (kind == "read") reads++
    else writes++
  }
  END { printf "%.2f %d %d %d %.1f\n", (reads + writes) / kib, reads, writes, log_writes, kib }
' "$work/strace" >"$work/calls"
read -r per_kib reads writes log_writes kib <"$work/calls"
figure "zarmptch.exe read/write calls per KiB copied" "$per_kib" 1 "" \
  "$reads reads and $writes writes for $kib KiB, besides $log_writes log writes${stand_in:+; stand-ins for$stand_in}"

# Linux against cp.
mkdir "$work/linux"
big=$work/linux/zarmowin.exe
head -c $((64 << 20)) /dev/urandom >"$big"
for offset in 140138 140146; do # the shipped words, which 0xFFF0 rewrites
  printf '\370\377' | dd of="$big" bs=1 seek=$offset conv=notrunc status=none
done
patch_run() { (cd "$work/linux" && printf 'y\nfff0\n' | "$dist/linux/zarmptch"); }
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
