#!/usr/bin/env bash
# Runs one DOSBox session in a virtual X display of its own:
#
#   session.sh [-a IMAGE] [-k KEYS] [-t SECONDS] WORK DRIVE BATCH
#
# DRIVE is mounted as C:, IMAGE (a floppy image) as A:. BATCH, a batch file
# with LF or CR LF line ends, runs with C: current. KEYS holds xdotool
# commands, one a line ("type 12345", "key Return"; "sleep S" pauses),
# sent to the DOSBox window once the batch has begun. WORK, made afresh,
# gets the session's own HOME, configuration and log, screen.png (the
# screen when the batch has ended, or when the time limit struck) and
# LEVELS.TXT, the lines that "call D:\LEVEL.BAT NAME" in the batch writes:
# NAME and the ERRORLEVEL, 0, 1, 2, 255 or "other".
#
# Exit status 0 when the batch ran to its end within SECONDS (default 30),
# 1 otherwise. A session whose X display or window could not be made is
# tried once more; it never counts as a pass.
set -uo pipefail

image="" keys="" limit=30
while getopts a:k:t: option; do
  case $option in
  a) image=$(realpath "$OPTARG") ;;
  k) keys=$(realpath "$OPTARG") ;;
  t) limit=$OPTARG ;;
  *) exit 1 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 3 ] || { echo "usage: session.sh [-a IMAGE] [-k KEYS] [-t SECONDS] WORK DRIVE BATCH"; exit 1; }
for tool in dosbox Xvfb xdotool xwd /usr/bin/convert; do
  command -v $tool >/dev/null || { echo "$tool is missing: run scripts/setup"; exit 1; }
done
work=$(realpath -m "$1")
drive=$(realpath "$2")
batch=$(realpath "$3")
control=$work/control

crlf() { sed 's/\r*$/\r/'; }

# Drive D: holds the session's own batch files, so that C: holds only
# what the test put there and what the programs wrote.
prepare() {
  rm -rf "$work"
  mkdir -p "$work/home" "$control"
  crlf <"$batch" >"$control/RUN.BAT"
  crlf >"$control/SESSION.BAT" <<'EOF'
@echo off
echo begun> D:\BEGUN.TXT
C:
call D:\RUN.BAT
echo ended> D:\ENDED.TXT
pause
exit
EOF
  # Without FOR or %ERRORLEVEL%, IF ERRORLEVEL from the top down. A
  # redirection on an IF line is made even when the IF is false, hence the
  # jumps.
  crlf >"$control/LEVEL.BAT" <<'EOF'
@echo off
if errorlevel 255 goto e255
if errorlevel 3 goto other
if errorlevel 2 goto e2
if errorlevel 1 goto e1
echo %1 0>> D:\LEVELS.TXT
goto end
:e1
echo %1 1>> D:\LEVELS.TXT
goto end
:e2
echo %1 2>> D:\LEVELS.TXT
goto end
:e255
echo %1 255>> D:\LEVELS.TXT
goto end
:other
echo %1 other>> D:\LEVELS.TXT
:end
EOF
  # The processor DOSBox emulates is no K6; cycles=max keeps the sessions
  # short. Its EMS is on, as a memory manager's would be; DOSBox still
  # runs DOS in real mode then.
  cat >"$work/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[dosbox]
captures=$work/capture
memsize=16
[render]
frameskip=0
[cpu]
core=normal
cputype=pentium_slow
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
keyboardlayout=none
ems=true
EOF
}

xvfb="" box=""
stop() {
  [ -n "$box" ] && kill "$box" 2>/dev/null && wait "$box" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  box="" xvfb=""
}
trap stop EXIT

# await SECONDS COMMAND...: true once the command succeeds.
await() {
  local until=$((SECONDS + $1))
  shift
  while ! "$@"; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.05
  done
}

display_known() { [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; }
running() { kill -0 "$box" 2>/dev/null; }
closed() { ! running; }
window_known() {
  window=$(xdotool search --name '^DOSBox' 2>/dev/null | head -1)
  [ -n "$window" ] || ! running
}
begun() { [ -e "$control/BEGUN.TXT" ] || ! running; }
ended() { [ -e "$control/ENDED.TXT" ] || ! running; }

screenshot() {
  xwd -id "$window" -silent 2>/dev/null |
    /usr/bin/convert xwd:- "$work/screen.png" 2>/dev/null
}

# Makes one try and returns 0 when the batch ran to its end, 1 when it did
# not, and 2 when there was no display or window, which is worth a retry.
attempt() {
  prepare
  local number=$work/display
  # Other tests run X servers at the same time: each session lets its
  # server pick a free display. Without -noreset the server resets when
  # its first client, the probe below, leaves, and refuses DOSBox then.
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$number" \
    >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  await 10 display_known
  [ -s "$number" ] || { why="Xvfb gave no display"; return 2; }
  export DISPLAY=:$(cat "$number")
  await 5 xdotool getdisplaygeometry >/dev/null 2>&1 ||
    { why="display $DISPLAY does not answer"; return 2; }
  local mounts=(-c "mount c \"$drive\"" -c "mount d \"$control\"")
  [ -n "$image" ] && mounts+=(-c "imgmount a \"$image\" -t floppy")
  # Without an X display SDL would fall back to drawing in the terminal.
  (cd "$work" && HOME=$work/home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    exec dosbox -conf "$work/dosbox.conf" "${mounts[@]}" -c 'D:\SESSION.BAT') \
    >"$work/dosbox.log" 2>&1 &
  box=$!
  await 10 window_known
  [ -n "$window" ] || { why="no DOSBox window"; return 2; }
  await 10 begun && running ||
    { why="DOSBox ended before the batch began"; return 2; }
  local deadline=$((SECONDS + limit))
  if [ -n "$keys" ]; then
    xdotool windowfocus --sync "$window"
    local command
    while read -r -a command; do
      [ ${#command[@]} -gt 0 ] || continue
      if [ "${command[0]}" = sleep ]; then
        sleep "${command[1]}"
      else
        xdotool "${command[0]}" --delay 40 "${command[@]:1}"
      fi
    done <"$keys"
  fi
  if ! await $((deadline - SECONDS)) ended; then
    screenshot
    echo "session: the batch did not end within $limit s (see $work/screen.png)"
    return 1
  fi
  if ! running; then
    echo "session: DOSBox ended before the batch did (see $work/dosbox.log)"
    return 1
  fi
  screenshot
  xdotool windowfocus --sync "$window" key Return
  if ! await 10 closed; then
    echo "session: DOSBox did not close after the batch"
    return 1
  fi
  box=""
  cp "$control/LEVELS.TXT" "$work/LEVELS.TXT" 2>/dev/null || : >"$work/LEVELS.TXT"
  return 0
}

for try in 1 2; do
  attempt
  status=$?
  stop
  [ $status -eq 2 ] || exit $status
  echo "session: try $try: $why (logs in $work.try$try)"
  rm -rf "$work.try$try"
  cp -r "$work" "$work.try$try"
done
exit 1
