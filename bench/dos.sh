#!/usr/bin/env bash
# Prints the figures of the DOS programs: the size of each shipped file, the
# instructions zarmow.exe 5.5, zarmo.exe 5.5 and zarmow.exe = execute on the
# emulated machine after the initializer, in real mode and under a VCPI
# server, with the emulator's wall-clock time for each run, and the
# emulated time of a zarmochk.exe run at 133 MHz x 6.0, its fastest core
# clock, and the longest emulated time of zarmoset.exe's plan on the boot
# trees of its tests.
# Usage: bench/dos.sh [build folder (default: build)]; prints the lines
# bench/run reads.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dist=$build/dist emu=$build/emu/k6emu

for file in zarmow.exe zarmo.exe zarmoini.com zarmoini.sys zarmptch.exe \
  zarmochk.exe zarmoset.exe; do
  printf '%s size|%s|B|\n' "$file" "$(stat -c %s "$dist/$file")"
done

machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
cp "$dist/zarmow.exe" "$dist/zarmo.exe" "$dist/zarmochk.exe" "$machine/"
base=$(awk '$2 == "ZARMO_IO_BASE" { print $3 }' "$build/generated/zarmo/shipped.h")
# Counts the instructions a program executes on the emulated machine after
# the initializer (no marker file, so "=" reads the port), each REP
# iteration counted, in real mode and in virtual-8086 mode under a VCPI
# server (the round trip to level 0, with the tables it builds first).
count() { # figure, program, argument, k6emu options...
  local figure=$1 program=$2 argument=$3
  shift 3
  local start end count
  start=$(date +%s%N)
  count=$("$emu" --drive-c "$machine" --epmr $((base + 1)) --count "$@" \
    "$machine/$program" "$argument" 2>&1 >/dev/null | awk '/instructions/ { print $NF }')
  end=$(date +%s%N)
  printf '%s|%s||emulator run time %d ms (one run, wall clock)\n' \
    "$figure" "$count" $(((end - start) / 1000000))
}
for run in "zarmow.exe 5.5" "zarmo.exe 5.5" "zarmow.exe ="; do
  count "$run: emulated instructions" $run
  count "$run under VCPI: emulated instructions" $run --v86 --vcpi
done

# zarmochk.exe is timed at its fastest core clock, 133 MHz x 6.0, which
# zarmow.exe 6 sets first.
state=$machine/power.state
"$emu" --drive-c "$machine" --epmr $((base + 1)) --state "$state" \
  --bus-mhz 133 "$machine/zarmow.exe" 6 >/dev/null
elapsed=$("$emu" --drive-c "$machine" --state "$state" --bus-mhz 133 --count \
  "$machine/zarmochk.exe" 2>&1 >/dev/null | awk '/elapsed/ { print $(NF - 1) }')
printf 'zarmochk.exe at 800 MHz: emulated time|%s|s|\n' "$elapsed"

# zarmoset.exe's plan on each test tree, run as the case's first step runs.
slowest=0 where=
for tree in tests/setup/cases/*/before; do
  c=$(mktemp -d)
  cp -r "$tree/." "$c/"
  mkdir "$c/ZARMO"
  cp "$dist/zarmoset.exe" "$dist/zarmoini.com" "$c/ZARMO/"
  options=$(head -n 1 "${tree%/before}/steps" | sed -n 's/.*|//p')
  # shellcheck disable=SC2086
  # A refusal's exit code is the plan's end as well.
  elapsed=$({ "$emu" --drive-c "$c" $options --count \
    "$c/ZARMO/zarmoset.exe" 2>&1 >/dev/null || true; } |
    awk '/elapsed/ { print $(NF - 1) }')
  rm -rf "$c"
  if awk -v a="$elapsed" -v b="$slowest" 'BEGIN { exit !(a > b) }'; then
    slowest=$elapsed where=$(basename "${tree%/before}")
  fi
done
printf 'zarmoset.exe plan, slowest test tree: emulated time|%s|s|on %s\n' \
  "$slowest" "$where"
