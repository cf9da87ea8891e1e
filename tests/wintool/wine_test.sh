#!/usr/bin/env bash
# This runs zarmowin.exe under Wine in a virtual X display, as a user meets
# it: its window is inspected, its buttons pressed with the keyboard and the
# mouse, its error boxes read, and the control port traced where Wine
# emulates it.
#
#   wine_test.sh prefix WORK            a fresh Wine prefix in WORK/prefix
#   wine_test.sh GROUP WORK EXE INSPECT one group of cases, on its own display
#
# GROUP is window, errors, go, arguments, moved or start. The environment gives the
# shipped control port (CONTROL_PORT), the file offsets of its two words
# (ZARMOWIN_PORT_WORDS), the marker file's name on drive C: (MARKER_NAME)
# and the Linux zarmptch (ZARMPTCH).
#
# In Wine's default (NT) mode IN and OUT raise EXCEPTION_PRIV_INSTRUCTION;
# for a program registered with Version=win98 Wine emulates the port, a
# read giving all ones, and traces every access on its "io" channel.
set -uo pipefail

for tool in wine wineboot wineserver Xvfb xdotool xwd /usr/bin/convert; do
  command -v $tool >/dev/null || { echo "$tool is missing: run scripts/setup"; exit 1; }
done

group=$1
work=$(realpath -m "$2")
export WINEPREFIX=$work/prefix
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
# Wine's server makes the folder of its socket in TMPDIR and leaves it
# there; here it goes with the prefix.
export TMPDIR=$work/tmp
drive_c=$WINEPREFIX/drive_c
marker=$drive_c/$MARKER_NAME
port=$(printf '0x%x' $((CONTROL_PORT)))
# Programs of these names run in Windows 98 mode, where Wine emulates the
# port, so that their accesses can be traced.
win98_names=(zarmo98.exe patched.exe moved.exe lowbase.exe)

make_prefix() {
  rm -rf "$WINEPREFIX" "$TMPDIR"
  mkdir -p "$TMPDIR"
  unset DISPLAY
  wineboot -i >/dev/null 2>&1 || return 1
  {
    echo REGEDIT4
    # Without a window manager, an X window that Wine leaves to one stalls
    # every close.
    echo '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]'
    echo '"Decorated"="N"'
    echo '"Managed"="N"'
    echo '[HKEY_CURRENT_USER\Software\Wine\WineDbg]'
    echo '"ShowCrashDialog"=dword:00000000'
    for name in "${win98_names[@]}"; do
      echo "[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\$name]"
      echo '"Version"="win98"'
    done
  } >"$work/settings.reg"
  wine reg import "$work/settings.reg" >/dev/null 2>&1 || return 1
  # Otherwise MS Sans Serif falls back to another font.
  cp /usr/share/wine/fonts/* "$drive_c/windows/Fonts/" || return 1
  wineserver -w
}

if [ "$group" = prefix ]; then
  make_prefix || { echo "could not make the Wine prefix"; exit 1; }
  exit 0
fi

exe=$(realpath "$3")
inspect=$(realpath "$4")
logs=$work/$group
rm -rf "$logs"
mkdir -p "$logs"
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# Each group has its own X server on a display that it picks itself. It
# must not reset when a client leaves (a probe, or Wine between two
# launches), or it refuses the next client meanwhile.
start_display() {
  local number=$logs/display
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$number" \
    >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$number" ] && break
    sleep 0.05
  done
  export DISPLAY=:$(cat "$number")
}

app=""
# Ends the program that is still running, if any, with Wine's server.
stop_program() {
  if [ -n "$app" ] && kill -0 "$app" 2>/dev/null; then
    kill "$app"
    wineserver -k
  fi
  app=""
}

# Ends the program, Wine's server and the X server, whatever state the group
# left them in.
stop_all() {
  stop_program
  wineserver -w
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}
trap stop_all EXIT

# launch NAME [ARGS...]: starts the program NAME from the work folder, a
# copy of the shipped file unless it is the shipped file itself.
run=0
launch() {
  local program=$1
  shift
  run=$((run + 1))
  trace=$logs/run$run.trace
  local debug=-all
  [[ " ${win98_names[*]} " == *" $(basename "$program") "* ]] && debug=+io
  echo "run $run: $(basename "$program") $*" >>"$logs/runs"
  WINEDEBUG=$debug wine "$program" "$@" >/dev/null 2>"$trace" &
  app=$!
}

# Waits until the window or the error box is visible, and leaves its lines
# in $seen.
wait_for() {
  seen=""
  for _ in $(seq 200); do
    if seen=$(wine "$inspect" "$1" 2>/dev/null | tr -d '\r'); then
      echo "$seen" >"$logs/run$run.$1"
      return 0
    fi
    sleep 0.1
  done
  check "run $run shows its $1" false
  return 1
}

# press WINDOW-NAME KEY presses a key in that window.
press() {
  local window
  window=$(xdotool search --name "^$1\$" | head -1)
  [ -n "$window" ] || return 1
  timeout 5 xdotool windowfocus --sync "$window" key "$2"
  sleep 0.3
}

# click N clicks the mouse in the middle of radio button N.
click() {
  local origin place
  origin=$(sed -n 's/^window .* client \([0-9]*\) \([0-9]*\) .*/\1 \2/p' \
    <<<"$seen")
  place=$(grep '^Button "" .* type=radio' <<<"$seen" | sed -n "${1}p" |
    awk '{print int($3 + $5 / 2), int($4 + $6 / 2)}')
  read -r ox oy <<<"$origin"
  read -r x y <<<"$place"
  xdotool mousemove $((ox + x)) $((oy + y)) click 1
  sleep 0.3
}

# The program ends, with exit code 0, once its window is closed.
close_form() {
  press "ZarmoWin    -    Brought to you by Vesk." alt+F4
  for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  check "run $run ends when its window is closed" \
    bash -c "! kill -0 $app 2>/dev/null"
  wait "$app"
  check "run $run exits with code 0" test $? -eq 0
  app=""
}

# These read the states of RadioButton1 to RadioButton8, and the gauge.
enabled_states() {
  grep 'type=radio' <<<"$seen" | sed 's/.*enabled=\([01]\).*/\1/' | tr -d '\n'
}
checked_button() {
  grep 'type=radio' <<<"$seen" | grep -n 'checked=1' | cut -d: -f1 |
    tr '\n' ' ' | sed 's/ $//'
}
gauge() { sed -n 's/.*position=\([0-9]*\).*/\1/p' <<<"$seen"; }

# settle COMMAND...: true once the command succeeds. Input reaches the
# program through the X server and Wine, which take their time on a busy
# machine, so a state is awaited rather than read once.
settle() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

window_is() { # the arguments of expect_window, against the window as it is now
  seen=$(wine "$inspect" form 2>/dev/null | tr -d '\r') &&
    [ "$(enabled_states)" = "$1" ] && [ "$(checked_button)" = "$2" ] &&
    [ "$(gauge)" = "$3" ]
}

expect_window() { # enabled states, checked button ("" for none), gauge
  settle window_is "$1" "$2" "$3"
  check "run $run: enabled $1, got $(enabled_states)" \
    test "$(enabled_states)" = "$1"
  check "run $run: checked \"$2\", got \"$(checked_button)\"" \
    test "$(checked_button)" = "$2"
  check "run $run: gauge $3, got $(gauge)" test "$(gauge)" = "$3"
}

# expect_box TITLE MESSAGE [shown|information]: the error box, then OK
# pressed. Unless "shown", the box comes before the window is first shown;
# with "information" it is the box of the usage text, without the stop
# icon.
expect_box() {
  wait_for box || return
  check "run $run: box titled \"$1\"" grep -qx "window \"$1\" .*" <<<"$seen"
  check "run $run: box says \"$2\"" begins_a_line "Static \"$2\" "
  check "run $run: box has one button, OK" \
    test "$(grep -c '^Button' <<<"$seen")-$(grep -c '^Button "OK"' <<<"$seen")" = 1-1
  if [ "${3:-}" = information ]; then
    check "run $run: box has an icon, not the stop sign" other_icon
  else
    check "run $run: box has a stop icon" has_stop_icon
  fi
  if [ "${3:-}" != shown ]; then
    check "run $run: the window is not shown before the box is closed" \
      bash -c "! wine '$inspect' form >/dev/null 2>&1"
  fi
  press "$1" Return
}

# The box's icon is the stop sign: red, where the other icons are yellow or
# blue.
has_stop_icon() {
  local box icon
  box=$(sed -n 's/^window .* client \([0-9]*\) \([0-9]*\) .*/\1 \2/p' <<<"$seen")
  icon=$(grep 'icon=1' <<<"$seen" | awk '{print $5 "x" $6 "+" $3 "+" $4}')
  [ -n "$icon" ] || return 1
  read -r bx by <<<"$box"
  local w=${icon%%x*} rest=${icon#*x}
  local h=${rest%%+*} place=${rest#*+}
  local x=$((bx + ${place%%+*})) y=$((by + ${place#*+}))
  xwd -root -silent | /usr/bin/convert xwd:- -crop "${w}x${h}+${x}+${y}" \
    +repage "$logs/run$run.icon.png"
  local red
  red=$(/usr/bin/convert "$logs/run$run.icon.png" -fx \
    'r > 0.6 && g < 0.35 && b < 0.35 ? 1 : 0' -format '%[fx:mean*w*h]' info:)
  [ "${red%.*}" -ge 100 ]
}

# begins_a_line TEXT: a line of $seen starts with TEXT, taken literally.
begins_a_line() {
  awk -v text="$1" 'index($0, text) == 1 { found = 1 } END { exit !found }' \
    <<<"$seen"
}

other_icon() { grep -q 'icon=1' <<<"$seen" && ! has_stop_icon; }

port_accesses() { # the traced port accesses of this run, in order
  sed -n 's/.*INSTR_\(in\|out\)port \(0x[0-9a-f]*\) \([<>]\) \([0-9a-f]*\).*/\2\3\4/p' \
    "$trace" | tr '\n' ' ' | sed 's/ $//'
}

expect_accesses() {
  check "run $run: port accesses \"$1\", got \"$(port_accesses)\"" \
    test "$(port_accesses)" = "$1"
}

copy_as() { # a copy of the shipped file under another name
  cp "$exe" "$logs/$1"
  echo "$logs/$1"
}

marker_present() { [ -f "$marker" ]; }

# --- the groups -----------------------------------------------------------

group_window() {
  touch "$marker"
  launch "$exe"
  wait_for form || return
  local expected
  expected=$(sed 's/^  //' <<'EOF'
  font "MS Sans Serif"
  window "ZarmoWin    -    Brought to you by Vesk." 252 150 330 77
  msctls_progress32 "" 0 32 280 16 enabled=1 tabstop=0 range=0..8 position=0
  Button "" 40 16 17 17 enabled=1 tabstop=1 type=radio
  Button "" 72 16 17 17 enabled=1 tabstop=1 type=radio
  Button "" 104 16 17 17 enabled=1 tabstop=1 type=radio
  Button "" 136 16 17 17 enabled=1 tabstop=1 type=radio
  Button "" 168 16 17 17 enabled=1 tabstop=1 type=radio
  Button "" 200 16 17 17 enabled=1 tabstop=1 type=radio
  Button "" 232 16 17 17 enabled=1 tabstop=1 type=radio
  Button "" 264 16 17 17 enabled=1 tabstop=1 type=radio
  Button "Go" 288 24 33 25 enabled=1 tabstop=1 type=default
  Static "K6+" 8 0 fits=1
  Static "2.0" 40 0 fits=1
  Static "3.0" 73 0 fits=1
  Static "3.5" 104 0 fits=1
  Static "4.0" 136 0 fits=1
  Static "4.5" 168 0 fits=1
  Static "5.0" 200 0 fits=1
  Static "5.5" 232 0 fits=1
  Static "6.0" 264 0 fits=1
  Static "Speed :" 0 16 fits=1
  Button "" 40 24 273 1 enabled=1 tabstop=0 type=group
EOF
  )
  # The inspector's lines, cut to what the design fixes: every control in
  # tab order and stacking order, labels by their place and fit.
  local got
  got=$(sed -E -e 's/^(window .* [0-9]+ [0-9]+ [0-9]+ [0-9]+) client.*/\1/' \
    -e 's/ checked=[01]//' \
    -e 's/^(Static "[^"]*" [0-9]+ [0-9]+) [0-9]+ [0-9]+ .*(fits=[01]).*/\1 \2/' \
    <<<"$seen")
  check "the window and its controls stand as designed" \
    test "$got" = "$expected"
  if [ "$got" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$got") | sed 's/^/  /'
  fi
  xwd -root -silent | /usr/bin/convert xwd:- -crop 340x90+247+145 +repage \
    "$work/zarmowin.png"

  # One group of radio buttons: a click checks one and unchecks the other,
  # and moves neither the gauge nor the port.
  click 2
  click 5
  wait_for form
  expect_window 11111111 5 0
  close_form
  check "the marker file is still there" marker_present
}

group_errors() {
  touch "$marker"
  launch "$exe" 1e39
  expect_box zarmowin "Floating point overflow."
  wait_for form
  expect_window 11111111 "" 8
  close_form

  # The title follows the file name: letters after the first in lower case.
  launch "$(copy_as ZARMOWIN.EXE)" 4 1e9
  expect_box Zarmowin "Invalid floating point operation."
  wait_for form
  expect_window 11110000 "" 8
  close_form

  rm -f "$marker"
  launch "$exe"
  expect_box zarmowin "Privileged instruction."
  wait_for form
  expect_window 11111111 "" 8
  close_form

  # In the default mode Windows refuses the port: "Go" reports it and the
  # marker file stays.
  touch "$marker"
  launch "$exe" 6 abc
  wait_for form
  click 4
  press "ZarmoWin    -    Brought to you by Vesk." Return
  expect_box zarmowin "Privileged instruction." shown
  wait_for form
  expect_window 11111111 4 4
  close_form
  check "a refused write leaves the marker file" marker_present
}

group_go() {
  local win98
  win98=$(copy_as zarmo98.exe)

  # The port read at start: all ones, ratio code 7, setting 3. Enter presses
  # "Go" wherever the focus is; it writes the checked setting and deletes
  # the marker file.
  rm -f "$marker"
  launch "$win98"
  wait_for form
  expect_window 11111111 3 3
  touch "$marker"
  click 6
  press "ZarmoWin    -    Brought to you by Vesk." Return
  wait_for form
  expect_window 11111111 6 6
  check "\"Go\" deletes the marker file" settle bash -c "! [ -e '$marker' ]"
  close_form
  expect_accesses "$port<ffffffff $port>0000122a"

  # With a read-only marker the setting is applied, then "File access
  # denied" is shown, and the file is kept.
  touch "$marker"
  chmod a-w "$marker"
  launch "$win98"
  wait_for form
  click 2
  press "ZarmoWin    -    Brought to you by Vesk." Return
  expect_box zarmo98 "File access denied." shown
  close_form
  expect_accesses "$port>000012aa"
  check "the read-only marker file is kept" marker_present
  chmod u+w "$marker"

  # After a failed start "Go" with nothing checked applies nothing.
  launch "$win98" 4 1e9
  expect_box zarmo98 "Invalid floating point operation."
  wait_for form
  press "ZarmoWin    -    Brought to you by Vesk." Return
  wait_for form
  expect_window 11110000 "" 8
  close_form
  expect_accesses ""
  check "\"Go\" with nothing checked leaves the marker file" marker_present

  # The program uses the two port words at the patch table's offsets: in a
  # copy with other ports there, the read and the write go to those.
  local patched out_word in_word
  patched=$(copy_as patched.exe)
  read -r out_word in_word <<<"$ZARMOWIN_PORT_WORDS"
  printf '\x08\x02' | dd of="$patched" bs=1 seek="$out_word" conv=notrunc 2>/dev/null
  printf '\x08\x01' | dd of="$patched" bs=1 seek="$in_word" conv=notrunc 2>/dev/null
  rm -f "$marker"
  launch "$patched"
  wait_for form
  press "ZarmoWin    -    Brought to you by Vesk." Return
  close_form
  expect_accesses "0x108<ffffffff 0x208>000012ea"
}

group_arguments() {
  local win98 cases
  win98=$(copy_as zarmo98.exe)
  # arguments | marker | enabled | checked | gauge | port accesses
  cases=$(cat <<EOF
4|yes|11110000|||
3.9|yes|11100000|||
-1|yes|00000000|||
"4 "|yes|11111111|||
4.000000000000000000x|yes|11110000|||
3 5.5|yes|11000000|7|7|$port>0000126a
6 5.46|no|11111111|7|7|$port<ffffffff $port>0000126a
6 5.44|no|11111111|3|3|$port<ffffffff
EOF
  )
  while IFS='|' read -r arguments with_marker enabled checked position accesses; do
    if [ "$with_marker" = yes ]; then touch "$marker"; else rm -f "$marker"; fi
    eval "launch \"\$win98\" $arguments"
    wait_for form
    expect_window "$enabled" "$checked" "${position:-0}"
    close_form
    expect_accesses "$accesses"
    if [ "$with_marker" = yes ]; then
      check "run $run keeps the marker file" marker_present
    fi
  done <<<"$cases"
}

# The copy zarmptch makes for base 0x0100 reads the port when its window is
# created (no marker file), then applies its second argument, 5.5: both at
# 0x0108, never at the shipped port.
group_moved() {
  local folder=$logs/patch
  mkdir -p "$folder"
  cp "$exe" "$folder/zarmowin.exe"
  (cd "$folder" && printf 'y\n0100\n' | "$ZARMPTCH" >/dev/null)
  check "zarmptch exits with code 0" test $? -eq 0
  check "zarmptch writes zarmowin.ex_" test -f "$folder/zarmowin.ex_"
  cp "$folder/zarmowin.ex_" "$logs/moved.exe"
  rm -f "$marker"
  launch "$logs/moved.exe" 6 5.5
  wait_for form
  expect_window 11111111 7 7
  close_form
  expect_accesses "0x108<ffffffff 0x108>0000126a"
}

# expect_end CODE: the program ends by itself once its box is closed.
expect_end() {
  for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app" 2>/dev/null; then
    check "run $run ends after its box" false
    stop_program
    return
  fi
  wait "$app"
  check "run $run exits with code $1" test $? -eq "$1"
  app=""
}

# Before its window: "/?" shows the usage and ends, and a copy that
# zarmptch moved below 0100h refuses with its base and error level 5. With
# no marker file the start-up read would come first; neither run touches a
# port.
group_start() {
  local win98 folder=$logs/patch base
  win98=$(copy_as zarmo98.exe)
  rm -f "$marker"
  for arguments in "/?" "6 5.5 /?"; do
    eval "launch \"\$win98\" $arguments"
    expect_box zarmo98 "Usage: zarmowin [limit [multiplier]]. The choices above the limit are disabled; the multiplier is set when the window opens." information
    expect_end 0
    expect_accesses ""
  done
  mkdir -p "$folder"
  cp "$exe" "$folder/zarmowin.exe"
  for base in 0000 0020 00F0; do
    (cd "$folder" && printf 'y\n%s\n' $base | "$ZARMPTCH" >/dev/null)
    check "zarmptch writes zarmowin.ex_ for $base" test $? -eq 0
    cp "$folder/zarmowin.ex_" "$logs/lowbase.exe"
    launch "$logs/lowbase.exe" 6 5.5
    expect_box lowbase "The I/O base $base is below 0100; nothing changed."
    expect_end 5
    expect_accesses ""
    check "run $run leaves no marker file" bash -c "! [ -e '$marker' ]"
  done
}

start_display
# A shell error ends the group early: only a group that ran to its end can
# pass.
"group_$group" && completed=yes
check "the $group cases ran to their end" test "${completed:-no}" = yes
stop_all
trap - EXIT
finish "$group"
