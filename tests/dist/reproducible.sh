#!/usr/bin/env bash
# reproducible.sh SOURCE_DIR checks that two clean cross builds of the same
# commit, in folders of different names, give the same shipped bytes, zip
# and floppy image. The environment names the shipped files (SHIPPED_FILES).
set -euo pipefail
src=$1
read -ra shipped <<<"$SHIPPED_FILES"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() { # folder
  local b=$1
  for cross in dos win32; do
    cmake -S "$src" -B "$b/$cross" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/$cross.cmake" \
      -DZARMO_DIST_DIR="$b/dist" >/dev/null
    cmake --build "$b/$cross" -j"$(nproc)" >/dev/null
  done
  bash "$src/distribution/package.sh" "$src" "$b/dist" "$b/package" "${shipped[@]}"
}
build "$work/first"
build "$work/second-build-elsewhere"

cd "$work"
status=0
for f in "${shipped[@]/#/dist/}" package/zarmo.zip package/zarmo.img; do
  a=$(sha256sum < "first/$f") b=$(sha256sum < "second-build-elsewhere/$f")
  if [ "$a" = "$b" ]; then echo "same      $f"; else echo "DIFFERENT $f"; status=1; fi
done
exit $status
