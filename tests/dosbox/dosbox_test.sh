#!/usr/bin/env bash
# This runs the shipped DOS files on DOSBox, a DOS and PC that this project
# did not write, one group of cases per DOSBox session:
#
#   dosbox_test.sh GROUP WORK DIST IMAGE ZARMPTCH
#
# GROUP is floppy, zarmow, refusals, real_mode, zarmochk, zarmoset,
# patch_typed, patch_abort or patch_redirected; DIST holds the shipped files, IMAGE is the floppy
# image and ZARMPTCH the Linux build of the patch utility, whose files the
# DOS runs must match byte for byte. WORK/GROUP gets the session's files
# and its screen.png. The environment gives the marker file's path in DOS
# (MARKER_PATH), its name on drive C: (MARKER_NAME), the names of the
# shipped files (SHIPPED_FILES), the probe of the real_mode group
# (MANAGER_PROBE) and the folder of the golden outputs (GOLDEN_DIR), which
# the programs' files must equal where DOSBox takes the same path.
set -uo pipefail

group=$1
work=$(realpath -m "$2/$group")
dist=$(realpath "$3")
image=$(realpath "$4")
linux_zarmptch=$(realpath "$5")
read -ra shipped <<<"$SHIPPED_FILES"
here=$(dirname "${BASH_SOURCE[0]}")
. "$here/../support/checks.sh"

drive=$work/c
session=$work/session
rm -rf "$work"
mkdir -p "$drive"

install() { # shipped files onto drive C:
  for name in "$@"; do cp "$dist/$name" "$drive/"; done
}

crlf() { sed 's/$/\r/'; }

# Finds the file of that name in FOLDER whatever the case of its letters,
# because DOSBox gives new files upper-case names.
found() { # FOLDER NAME
  find "$1" -maxdepth 1 -iname "$2" -print -quit
}

run_session() { # BATCH-TEXT [session options...]
  local batch=$work/run.bat
  echo "$1" >"$batch"
  shift
  bash "$here/session.sh" "$@" "$session" "$drive" "$batch"
}

# same_bytes WHAT EXPECTED-FILE NAME: the file NAME on C: holds exactly the
# bytes of EXPECTED-FILE.
same_bytes() {
  local got
  got=$(found "$drive" "$3")
  check "$1: $3 holds the expected bytes" cmp "$2" "${got:-/nonexistent}"
}

# expect_golden NAME SCENARIO: the file NAME on C: holds what the program
# printed on the emulated machine in that scenario of tests/golden.
expect_golden() {
  tail -n +2 "$GOLDEN_DIR/$2.out" >"$work/expected.$1"
  same_bytes "$group" "$work/expected.$1" "$1"
}

expect_level() { # NAME LEVEL
  local got
  got=$(sed -n "s/^$1 \(.*\)\r\$/\1/p" "$session/LEVELS.TXT" 2>/dev/null)
  check "$1 ends with ERRORLEVEL $2, got ${got:-none}" test "$got" = "$2"
}

present() { [ -n "$(found "$drive" "$1")" ]; }

# --- the groups -----------------------------------------------------------

# The suite comes from the floppy image, as a user gets it: its files
# copied to a folder of drive C: keep their 8.3 names and bytes and run
# from there.
group_floppy() {
  run_session 'md C:\ZARMO
copy A:*.* C:\ZARMO
cd \ZARMO
zarmow 5.5 > SET.TXT
call D:\LEVEL.BAT set
zarmoini > INI.TXT
call D:\LEVEL.BAT ini' -a "$image" || return
  local name
  for name in "${shipped[@]^^}"; do
    check "$name is copied from A: under its 8.3 name" \
      test -f "$drive/ZARMO/$name"
    check "$name from the image holds the shipped bytes" \
      cmp "$(found "$dist" "$name")" "$drive/ZARMO/$name"
  done
  # The two more are the batch's SET.TXT and INI.TXT.
  check "nothing else is on the image" \
    test "$(find "$drive/ZARMO" -type f | wc -l)" = $((${#shipped[@]} + 2))
  drive=$drive/ZARMO
  expect_golden SET.TXT zarmow.exe-set
  expect_level set 0
  expect_golden INI.TXT zarmoini.com-not-k6
  expect_level ini 1
}

# The console tool's three paths. Nothing answers at the control port, so
# it reads all ones, ratio code 7: 3.5.
group_zarmow() {
  install zarmow.exe
  run_session 'zarmow > NONE.TXT
call D:\LEVEL.BAT none
zarmow 5 5 > TWO.TXT
call D:\LEVEL.BAT two
zarmow 2.5 > TWOFIVE.TXT
call D:\LEVEL.BAT twofive
echo marker> '"$MARKER_PATH"'
zarmow = > MARKED.TXT
call D:\LEVEL.BAT marked
zarmow 5.5 > SET.TXT
call D:\LEVEL.BAT set
zarmow = > READ.TXT
call D:\LEVEL.BAT read' || return
  local name
  for name in NONE TWO TWOFIVE; do
    expect_golden $name.TXT zarmow.exe-usage
    expect_level ${name,,} 0
  done
  expect_golden MARKED.TXT zarmow.exe-report-after-boot
  expect_level marked 0
  expect_golden SET.TXT zarmow.exe-set
  expect_level set 0
  expect_golden READ.TXT zarmow.exe-after-zarmo
  expect_level read 0
  check "5.5 deletes the marker file" bash -c "! [ -n \"$(found "$drive" "$MARKER_NAME")\" ]"
}

# DOSBox's processor is no K6-2+: both programs that write the power
# register refuse, without touching it, and the batch goes on.
group_refusals() {
  install zarmo.exe zarmoini.com
  run_session 'zarmo 5.5 > ZARMO.TXT
call D:\LEVEL.BAT zarmo
zarmoini > ZARMOINI.TXT
call D:\LEVEL.BAT zarmoini' || return
  expect_golden ZARMO.TXT zarmo.exe-not-k6
  expect_level zarmo 1
  expect_golden ZARMOINI.TXT zarmoini.com-not-k6
  expect_level zarmoini 1
  check "zarmoini creates the marker file all the same" present "$MARKER_NAME"
}

# DOSBox's EMS is on in every session (ems=true), yet it runs DOS in real
# mode: SMSW shows PE clear, so the programs take the real-mode path to
# level 0 and never ask INT 67h for VCPI, which DOSBox would not offer
# there. The probe shows what they see, in the order they ask.
group_real_mode() {
  install zarmow.exe
  cp "$MANAGER_PROBE" "$drive/PROBE.COM"
  run_session 'probe > PROBE.TXT
call D:\LEVEL.BAT probe
zarmow 5.5 > SET.TXT
call D:\LEVEL.BAT set' || return
  local probe
  probe=$(found "$drive" PROBE.TXT)
  check "SMSW shows real mode (PE clear)" grep -qE $'^SMSW [0-9A-F]{3}[02468ACE]\r$' "$probe"
  check "INT 67h has a vector" grep -qE $'^INT67 [0-9A-F]{4}:[0-9A-F]{4}\r$' "$probe"
  check "an EMS driver holds it" bash -c '! grep -q "^INT67 0000:0000" "$1"' _ "$probe"
  check "DE00h answers that VCPI is not there (AH=84h)" grep -qE $'^DE00 84[0-9A-F]{2}\r$' "$probe"
  expect_level probe 0
  expect_golden SET.TXT zarmow.exe-set
  expect_level set 0
}

# The status tool on a processor that is no K6: it says so, measures the
# core clock or says why it cannot, reads the files beside it and the
# boot files of the drive (none), and ends with error level 1.
group_zarmochk() {
  install zarmochk.exe zarmoini.com zarmow.exe
  run_session 'zarmochk > CHK.TXT
call D:\LEVEL.BAT chk' || return
  local out
  out=$(found "$drive" CHK.TXT)
  check "each line under its label, in order" bash -c \
    'test "$(cut -c1-14 "$1" | tr -d "\r" | sed "s/ *$//")" = "$2"' _ "$out" "Processor:
Mode:
I/O block:
Control port:
Marker file:
Core clock:
Files:
Boot:

Verdict:"
  check "the processor is no K6-2+" grep -qE $'^Processor: .*, not a K6-2\\+/K6-III\\+\r$' "$out"
  check "the core clock is a figure or why there is none" \
    grep -qE $'^Core clock: +([0-9]+\\.[0-9] MHz measured|not measurable: .*)\r$' "$out"
  check "the files beside it" grep -qE $'^Files: +ZARMOINI.COM FFF0, ZARMOW.EXE FFF0, ZARMOWIN.EXE missing\r$' "$out"
  check "the boot files of the mounted C:, which has none" bash -c \
    'test "$(grep -A1 "^Boot:" "$1" | tr -d "\r")" = "$2"' _ "$out" \
    'Boot:         C:\CONFIG.SYS: missing
              C:\AUTOEXEC.BAT: missing'
  check "the verdict" grep -qE $'^Verdict: +not a K6-2\\+/K6-III\\+: the tools change nothing here\r$' "$out"
  expect_level chk 1
}

# The setup program on a mounted C:, /I then /U: DOSBox runs in real mode
# on no K6, so /F; the lines go in, a backup of each file is kept, and /U
# gives back the old bytes to the last one (a final line without CR LF).
group_zarmoset() {
  mkdir "$drive/ZARMO"
  cp "$dist/zarmoset.exe" "$dist/zarmoini.com" "$drive/ZARMO/"
  printf 'DEVICE=C:\\DOS\\EMM386.EXE NOEMS NOVCPI\r\n' >"$work/config.old"
  printf '@ECHO OFF\r\nPROMPT $P$G' >"$work/autoexec.old"
  printf 'DEVICE=C:\\ZARMO\\ZARMOINI.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS NOVCPI\r\n' \
    >"$work/config.new"
  printf '@ECHO OFF\r\nC:\\ZARMO\\ZARMOINI.COM\r\nC:\\ZARMO\\ZARMOW.EXE 5.5\r\nPROMPT $P$G' \
    >"$work/autoexec.new"
  cp "$work/config.old" "$drive/CONFIG.SYS"
  cp "$work/autoexec.old" "$drive/AUTOEXEC.BAT"
  run_session 'C:\ZARMO\ZARMOSET /I 5.5 /F > INSTALL.TXT
call D:\LEVEL.BAT install
C:\ZARMO\ZARMOSET /U /F > REMOVE.TXT
call D:\LEVEL.BAT remove' || return
  expect_level install 0
  expect_level remove 0
  check "/I names its backups" grep -q $'^C:\\\\AUTOEXEC.BAT: changed; the old one is C:\\\\AUTOEXEC.Z00\r$' \
    "$(found "$drive" INSTALL.TXT)"
  same_bytes "/I's backup" "$work/config.old" CONFIG.Z00
  same_bytes "/I's backup" "$work/autoexec.old" AUTOEXEC.Z00
  same_bytes "/I's change, as /U found it" "$work/config.new" CONFIG.Z01
  same_bytes "/I's change, as /U found it" "$work/autoexec.new" AUTOEXEC.Z01
  same_bytes "/U" "$work/config.old" CONFIG.SYS
  same_bytes "/U" "$work/autoexec.old" AUTOEXEC.BAT
}

targets=(zarmoini.com zarmow.exe zarmowin.exe)
outputs=(zarmoini.co_ zarmow.ex_ zarmowin.ex_)

# reference ANSWERS TARGETS...: the Linux zarmptch, fed the answers, in a
# folder of its own with those targets.
reference=""
reference() {
  local answers=$1
  shift
  reference=$work/linux
  mkdir -p "$reference"
  for name in "$@"; do cp "$dist/$name" "$reference/"; done
  (cd "$reference" && printf "$answers" | "$linux_zarmptch" >screen.txt)
  check "the Linux zarmptch ends with 0" test $? -eq 0
}

# Every file the Linux run wrote must be on C: with the same bytes.
same_as_linux() {
  local name
  for name in zarmptch.log "${outputs[@]}"; do
    [ -e "$reference/$name" ] || continue
    same_bytes "as on Linux" "$reference/$name" "$name"
  done
  for name in "${targets[@]}"; do
    [ -e "$drive/$name" ] || continue
    check "$name is left as it was" cmp "$dist/$name" "$drive/$name"
  done
}

# The answers draw each of the address loop's rejections, the last typed
# with a slip mended by Backspace, so DOS's own line editing shapes the
# input.
answers='12345\nfff8\n0x200\n'

group_patch_typed() {
  install "${targets[@]}" zarmptch.exe
  cat >"$work/keys" <<'EOF'
  sleep 0.3
  type 12345
  key Return
  type fff8
  key Return
  type 0x2g
  key BackSpace
  type 00
  key Return
EOF
  reference "$answers" "${targets[@]}"
  run_session 'zarmptch
call D:\LEVEL.BAT zarmptch' -k "$work/keys" || return
  expect_level zarmptch 0
  same_as_linux
  check "three outputs are written" test "$(find "$drive" -iname '*_' | wc -l)" = 3
}

group_patch_abort() {
  install zarmow.exe zarmowin.exe zarmptch.exe
  reference 'n\n' zarmow.exe zarmowin.exe
  printf 'sleep 0.3\ntype n\nkey Return\n' >"$work/keys"
  run_session 'zarmptch
call D:\LEVEL.BAT zarmptch' -k "$work/keys" || return
  expect_level zarmptch 0
  same_as_linux
  check "the log ends with the abort" \
    bash -c "tail -n 1 '$(found "$drive" zarmptch.log)' | grep -qx $'Aborted by user request.\r'"
  check "no output is written" test "$(find "$drive" -iname '*_' | wc -l)" = 0
}

# DOS does not echo what it reads from a file; the program shows each
# answer itself, so the screen is the Linux one.
group_patch_redirected() {
  install "${targets[@]}" zarmptch.exe
  reference "$answers" "${targets[@]}"
  printf "$answers" | crlf >"$drive/ANSWERS.TXT"
  run_session 'zarmptch < ANSWERS.TXT > SCREEN.TXT
call D:\LEVEL.BAT zarmptch' || return
  expect_level zarmptch 0
  same_as_linux
  same_bytes "screen" "$reference/screen.txt" SCREEN.TXT
}

# A shell error ends the group early: only a group that ran to its end can
# pass.
"group_$group" && completed=yes
check "the $group cases ran to their end" test "${completed:-no}" = yes
finish "dosbox $group"
