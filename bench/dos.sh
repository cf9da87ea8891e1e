#!/usr/bin/env bash
# Figures of the DOS programs: the size of each shipped file, and the
# instructions zarmow.exe 5.5 executes on the emulated machine after the
# initializer, with the emulator's wall-clock time for that run.
# Usage: bench/dos.sh [build folder (default: build)]; prints the lines
# bench/run reads.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dist=$build/dist emu=$build/emu/k6emu

for file in zarmow.exe zarmo.exe zarmoini.com zarmoini.sys zarmptch.exe; do
  printf '%s size|%s|B|\n' "$file" "$(stat -c %s "$dist/$file")"
done

machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
cp "$dist/zarmow.exe" "$machine/"
base=$(awk '$2 == "ZARMO_IO_BASE" { print $3 }' "$build/generated/zarmo/shipped.h")
start=$(date +%s%N)
count=$("$emu" --drive-c "$machine" --epmr $((base + 1)) --count "$machine/zarmow.exe" 5.5 \
  2>&1 >/dev/null | awk '/instructions/ { print $NF }')
end=$(date +%s%N)
printf 'zarmow.exe 5.5: emulated instructions|%s||emulator run time %d ms (one run, wall clock)\n' \
  "$count" $(((end - start) / 1000000))
