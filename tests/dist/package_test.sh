#!/usr/bin/env bash
# package_test.sh SOURCE_DIR DIST_DIR checks that distribution/package.sh
# on a copy of the distribution folder packages it whole, and that with any
# one shipped file missing it fails, names the file and removes the
# packages of an earlier run.
# The environment names the shipped files (SHIPPED_FILES).
set -uo pipefail
src=$1
dist=$2
read -ra shipped <<<"$SHIPPED_FILES"
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

package() { # FILE-LEFT-OUT, or nothing
  local file
  rm -rf "$work/dist"
  mkdir "$work/dist"
  for file in "${shipped[@]}"; do
    [ "$file" = "${1:-}" ] || cp "$dist/$file" "$work/dist/"
  done
  bash "$src/distribution/package.sh" "$src" "$work/dist" "$work/package" \
    "${shipped[@]}" 2>"$work/errors"
}

package
check "the whole folder is packaged" test $? -eq 0
check "the zip is written" test -s "$work/package/zarmo.zip"
check "the floppy image is written" test -s "$work/package/zarmo.img"

# README.TXT is not among them: the packaging writes it from the source.
for f in "${shipped[@]}"; do
  [ "$f" != README.TXT ] || continue
  package "$f"
  check "without $f the packaging fails" test $? -ne 0
  check "without $f it says which file" grep -qw "$f" "$work/errors"
  check "without $f no zip is left" test ! -e "$work/package/zarmo.zip"
  check "without $f no floppy image is left" test ! -e "$work/package/zarmo.img"
  # The next case starts with packages in place again.
  package
done
finish "package"
