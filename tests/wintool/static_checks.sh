#!/usr/bin/env bash
# This checks zarmowin.exe without running it: a PE header that Windows 95
# loads, only functions that Windows 95 exports, no instruction that a K6
# lacks, and the control-port words at the patch table's offsets as the
# only port numbers.
#   static_checks.sh EXE ALLOW-LIST
# The environment gives the shipped control port (CONTROL_PORT) and the file
# offsets of its two words (ZARMOWIN_PORT_WORDS).
set -uo pipefail
exe=$1
allowed=$2
port=$(printf '%04x' $((CONTROL_PORT)))
read -r out_word in_word <<<"$ZARMOWIN_PORT_WORDS"
objdump=i686-w64-mingw32-objdump
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

header=$($objdump -p "$exe")
field() { awk -v name="$1" '$1 == name {print $2; exit}' <<<"$header"; }
check "subsystem Windows GUI" test "$(field Subsystem)" = 00000002
check "subsystem version 4.0" \
  test "$(field MajorSubsystemVersion).$(field MinorSubsystemVersion)" = 4.0
check "system version 4.0" \
  test "$(field MajorOSystemVersion).$(field MinorOSystemVersion)" = 4.0
check "no dynamic base, no NX" test "$(field DllCharacteristics)" = 00000000
check "relocations stripped" grep -q 'relocations stripped' <<<"$header"
check "image base 0x400000" test "$(field ImageBase)" = 00400000
check "no relocation section" bash -c "! $objdump -h '$exe' | grep -q '\.reloc'"

imports=$(awk '/DLL Name:/ {dll = tolower($3)}
  dll && $1 ~ /^[0-9a-f]+$/ && NF == 3 {print dll "!" $3}' <<<"$header")
check "imports found" test -n "$imports"
unknown=$(grep -vxF -f <(grep -v '^#' "$allowed") <<<"$imports")
check "only Windows 95 functions imported${unknown:+, not: $unknown}" \
  test -z "$unknown"

code=$($objdump -d --no-show-raw-insn "$exe")
# CMOV, FCMOV and FCOMI came with the Pentium Pro, SSE with the Pentium III.
banned=$(grep -E $'\t(cmov|fcmov|fu?comip?|[a-z]*fence|prefetch|movnti)|%[xyz]mm|mxcsr' \
  <<<"$code" | head -3)
check "no CMOV, FCOMI or SSE${banned:+: $banned}" test -z "$banned"

# file_offset gives a byte's file offset from its address in .text.
read -r text_vma text_offset < <($objdump -h "$exe" |
  awk '$2 == ".text" {print $4, $6}')
file_offset() { echo $((0x$1 - 0x$text_vma + 0x$text_offset)); }

bytes_at() { od -An -tx1 -j "$1" -N 2 "$exe" | tr -d ' '; }
for word in $out_word $in_word; do
  check "port word at $word" test "$(bytes_at $word)" = "${port:2:2}${port:0:2}"
done

# The port number must be used only by the two loads of DX, right before
# the only IN and OUT of the program, which take their port from DX.
loads=$(grep -E "\\\$0x$port\b" <<<"$code")
check "two uses of 0x$port" test "$(wc -l <<<"$loads")" = 2
check "each a load of DX" test "$(grep -c "mov *\\\$0x$port,%dx" <<<"$loads")" = 2
words=""
for address in $(awk -F: '{print $1}' <<<"$loads"); do
  words="$words $(($(file_offset "$address") + 2))"
done
check "their operand words at $out_word and $in_word" test "$words" = " $out_word $in_word"
ports=$(grep -E $'\t(in|out)[bwl]? ' <<<"$code")
check "one IN and one OUT" \
  test "$(grep -c $'\tin' <<<"$ports") $(grep -c $'\tout' <<<"$ports")" = "1 1"
check "both through DX" test "$(grep -c '(%dx)' <<<"$ports")" = 2

finish "static checks"
