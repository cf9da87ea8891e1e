#!/usr/bin/env bash
# package.sh SOURCE_DIR DIST_DIR PACKAGE_DIR FILE...
# Writes README.TXT (CR LF) into the distribution folder, then zarmo.zip and
# zarmo.img (a 1.44 MB FAT12 floppy) of the shipped FILEs, README.TXT among
# them, into the package folder. The same commit gives the same bytes:
# every timestamp is the commit's. A file missing from the distribution
# folder fails the packaging and leaves no zip or image behind.
set -euo pipefail
src=$1 dist=$2 out=$3
shift 3
files=("$@")
[ ${#files[@]} -gt 0 ] || { echo "package: no shipped files named" >&2; exit 1; }

export TZ=UTC
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
# FAT and zip cannot hold a time before 1980.
[ "$SOURCE_DATE_EPOCH" -ge 315532800 ] || SOURCE_DATE_EPOCH=315532800
export SOURCE_DATE_EPOCH

mkdir -p "$out"
rm -f "$out/zarmo.zip" "$out/zarmo.img"
sed 's/$/\r/' "$src/distribution/README.TXT" > "$dist/README.TXT"

missing=()
for f in "${files[@]}"; do
  [ -f "$dist/$f" ] || missing+=("$f")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package: not in $dist: ${missing[*]}; nothing packaged" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
names=()
for f in "${files[@]}"; do
  upper=$(echo "$f" | tr a-z A-Z)
  cp "$dist/$f" "$stage/$upper"
  touch -d "@$SOURCE_DATE_EPOCH" "$stage/$upper"
  names+=("$upper")
done

(cd "$stage" && zip -X -D -q "$out/zarmo.zip" "${names[@]}")

# The volume serial is fixed and mcopy -m keeps the staged times, so that
# the image, too, is the same bytes for the same commit.
mformat -i "$out/zarmo.img" -C -f 1440 -v ZARMO -N 5A524D4F ::
(cd "$stage" && mcopy -m -i "$out/zarmo.img" "${names[@]}" ::)
