#!/usr/bin/env bash
# Uses qxrun in a real window, as a person would: under a private X server it types at the
# window and compares what the window shows, pixel for pixel in palette colours, with the
# snapshots of a scripted run of the same keys: the title screen, the loaded region, the
# menu, the first and the third time point of the traffic display. Also checks the window's
# size at --scale 1 and a --scale too large, the PrintScreen picture, the window title that
# tells a failure, and that Ctrl+Break ends the program and the failure is told then.
# Usage: window.sh QXRUN_BINARY SOURCE_DIR. Exit 0 passed, 1 failed, 77 skipped.
set -u

QXRUN=$(realpath "$1")
SOURCE=$(realpath "$2")
# shellcheck source=window_common.bash
. "$SOURCE/tests/ui/window_common.bash"
require_tools Xvfb xdotool import compare

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxrun-ui-window.XXXXXX")
failures=0
passes=0
finish() {
  window_cleanup
  if [ "$failures" -gt 0 ]; then
    echo "the pictures are kept in $WORK"
  else
    rm -rf "$WORK"
  fi
}
trap finish EXIT

check() {
  local what=$1 result=$2
  if [ "$result" = ok ]; then
    echo "ok: $what"
    passes=$((passes + 1))
  else
    echo "FAIL: $what: $result"
    failures=$((failures + 1))
  fi
}

same_text() {  # same_text EXPECTED ACTUAL
  if [ "$1" = "$2" ]; then echo ok; else printf 'expected [%s], got [%s]' "$1" "$2"; fi
}

# At the region prompt a digit is typed and taken back with Left, another with Backspace.
script=$'{snap title}7{Left}9{Backspace}1\n{snap loaded}x{snap menu}F{snap tp1}xx{snap tp3}'
if ! headless_snapshots "$script" || [ ! -f "$WORK/ref/tp3.png" ]; then
  echo "FAIL: the scripted run did not write its snapshots"
  cat "$WORK/headless.out"
  failures=1
  exit 1
fi

start_xvfb 1600x1200x24 || {
  failures=1
  exit 1
}
start_qxrun --ui window --scale 1 --mute --data "$SOURCE/data" || {
  failures=1
  exit 1
}

geometry=$(timeout 5 xdotool getwindowgeometry "$WINDOW_ID" | sed -n 's/.*Geometry: //p')
check "the window at --scale 1 is 640x480" "$([ "$geometry" = 640x480 ] && echo ok || echo "$geometry")"

check "title screen" "$(wait_for_snapshot title 15)"

# The window's title, the program's name and then $1; waits for it (UI_WAIT_SECONDS).
wait_for_title() {
  local wanted="$WINDOW_TITLE${1:+ - $1}" name="" deadline=$((SECONDS + UI_WAIT_SECONDS))
  while [ "$SECONDS" -lt "$deadline" ]; do
    name=$(timeout 5 xdotool getwindowname "$WINDOW_ID" 2>/dev/null)
    [ "$name" = "$wanted" ] && break
    sleep 0.1
  done
  if [ "$name" = "$wanted" ]; then echo ok; else echo "the title is \"$name\""; fi
}

# A failed load: the error report and the title screen again, exactly as ever; the failure
# stands in the window's title until the next load.
for answer in 3 nope.net NOPE.TRA; do
  timeout 10 xdotool type --delay 20 "$answer"
  timeout 10 xdotool key Return
done
check "a failure stands in the window title" "$(wait_for_title "nope.net: no such file")"
check "after the failure, the title screen exactly as before" "$(wait_for_snapshot title 15)"

timeout 10 xdotool type 7
timeout 10 xdotool key Left
timeout 10 xdotool type 9
timeout 10 xdotool key BackSpace
timeout 10 xdotool type 1
timeout 10 xdotool key Return
check "region 1 chosen with Left and Backspace, loaded" "$(wait_for_snapshot loaded 15)"
check "the next load clears the failure from the title" "$(wait_for_title "")"

timeout 10 xdotool type x
check "menu" "$(wait_for_snapshot menu 15)"

# PrintScreen saves the screen as shown, in the current directory, and types nothing.
timeout 10 xdotool key Print
saved=""
deadline=$((SECONDS + UI_WAIT_SECONDS))
while [ "$SECONDS" -lt "$deadline" ]; do
  saved=$(find "$WORK" -maxdepth 1 -name 'qxrun-*.png' | head -1)
  [ -n "$saved" ] && break
  sleep 0.1
done
if [ -z "$saved" ]; then
  check "PrintScreen saves a picture" "no qxrun-*.png appeared"
else
  name=$(basename "$saved")
  if [[ "$name" =~ ^qxrun-[0-9]{8}-[0-9]{6}\.png$ ]]; then
    check "PrintScreen picture $name is the menu" \
      "$(d=$(pixel_difference "$saved" "$WORK/ref/menu.png"); [ "$d" = 0 ] && echo ok || echo "$d pixels differ")"
  else
    check "PrintScreen picture name" "$name"
  fi
fi
check "PrintScreen names the picture in the title" "$(wait_for_title "saved ${saved##*/}")"
check "PrintScreen names the picture on standard error" \
  "$(grep -qx "qxrun: saved the screen as ${saved##*/}" "$WORK/qxrun.out" && echo ok || cat "$WORK/qxrun.out")"

timeout 10 xdotool type F
check "traffic display, time point 1" "$(wait_for_snapshot tp1 15)"

timeout 10 xdotool type --delay 40 xx
check "traffic display, time point 3" "$(wait_for_snapshot tp3 15)"

# A larger window shows the largest whole scale that fits, in the middle, on black.
timeout 10 xdotool windowmove "$WINDOW_ID" 0 0
timeout 10 xdotool windowsize "$WINDOW_ID" 1400 1000
resized=""
deadline=$((SECONDS + UI_WAIT_SECONDS))
while [ "$SECONDS" -lt "$deadline" ]; do
  capture_window "$WORK/resized.png"
  size=$(magick_convert "$WORK/resized.png" -format '%wx%h' info: 2>/dev/null)
  if [ "$size" = 1400x1000 ]; then
    magick_convert "$WORK/resized.png" -crop 1280x960+60+20 +repage "png24:$WORK/resized-area.png"
    resized=$(compare_with_snapshot "$WORK/resized-area.png" "$WORK/ref/tp3" 2)
    margin=$(magick_convert "$WORK/resized.png" -fill black -draw "rectangle 60,20 1339,979" \
      -unique-colors -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | sort -u | tr '\n' ' ')
    [ "$margin" = "#000000 " ] || resized="the margin is not black: $margin"
    [ "$resized" = ok ] && break
  else
    resized="the window is $size"
  fi
  sleep 0.2
done
check "resized to 1400x1000: time point 3 at scale 2 on black" "$resized"

timeout 10 xdotool key ctrl+Pause
wait_qxrun_exit 10
status=$?
check "Ctrl+Break ends the program with status 0" "$([ "$status" = 0 ] && echo ok || echo "status $status")"
QXRUN_PID=""
check "after the window has closed, the run's failure is told on standard error" \
  "$(grep -qx "qxrun: nope.net: no such file" "$WORK/qxrun.out" && echo ok || cat "$WORK/qxrun.out")"

check "a muted run writes only its own lines on standard error" \
  "$(! grep -qv '^qxrun: ' "$WORK/qxrun.out" && ! grep -q 'sound' "$WORK/qxrun.out" && echo ok || cat "$WORK/qxrun.out")"

# Without a sound device (ALSA asked for a card that no machine has) the window runs muted
# and says so once; the sound libraries' complaints stay off standard error. A failed load
# beeps, and the end of the run waits for no sound.
SDL_AUDIODRIVER=alsa ALSA_CARD=qxrun-no-such-card start_qxrun --ui window --scale 1 --data "$SOURCE/data" || {
  failures=$((failures + 1))
  exit 1
}
check "without a sound device: the title screen" "$(wait_for_snapshot title 15)"
for answer in 3 nope.net NOPE.TRA; do
  timeout 10 xdotool type --delay 20 "$answer"
  timeout 10 xdotool key Return
done
check "without a sound device: the failure beeps into nothing" "$(wait_for_title "nope.net: no such file")"
timeout 10 xdotool key ctrl+Pause
wait_qxrun_exit 10
QXRUN_PID=""
check "without a sound device: standard error holds only the program's own lines" \
  "$(same_text $'qxrun: no sound device: muted\nqxrun: nope.net: no such file' "$(cat "$WORK/qxrun.out")")"

# A scale larger than the display allows is lowered to the largest that fits, with a note.
start_qxrun --ui window --scale 9 --mute --data "$SOURCE/data" || {
  failures=$((failures + 1))
  exit 1
}
geometry=$(timeout 5 xdotool getwindowgeometry "$WINDOW_ID" | sed -n 's/.*Geometry: //p')
check "--scale 9 on a 1600x1200 display is lowered to 2" \
  "$([ "$geometry" = 1280x960 ] && echo ok || echo "$geometry")"
check "--scale 9 is lowered with a note" \
  "$(grep -qx "qxrun: --scale 9 does not fit the display (1600 x 1200): using 2" "$WORK/qxrun.out" && echo ok || cat "$WORK/qxrun.out")"
timeout 10 xdotool key ctrl+Pause
wait_qxrun_exit 10
QXRUN_PID=""

# The viewer in the window: its title names the region; keys and the mouse (a click on the
# timeline jumps, the wheel zooms at the pointer, a click on a truck selects it) show what
# a scripted run of the same moves shows.
mkdir -p "$WORK/viewref"
printf '%s' '{snap v1}{Right}{Right}{snap v3}24{Enter}{snap v24}i{snap zoom}o{Tab}{Tab}{Tab}{Tab}{snap sel4}q' \
  >"$WORK/view.keys"
if ! timeout 60 "$QXRUN" view "$SOURCE/data/AFRICA.NET" "$SOURCE/data/AFRICA.TRA" \
  --keys "$WORK/view.keys" --snap-dir "$WORK/viewref" >"$WORK/view-headless.out" 2>&1; then
  check "the viewer's scripted run" "$(cat "$WORK/view-headless.out")"
fi
cp "$WORK"/viewref/* "$WORK/ref/"
WINDOW_TITLE="qxrun viewer: AFRICA.NET"
if start_qxrun view "$SOURCE/data/AFRICA.NET" "$SOURCE/data/AFRICA.TRA" --ui window --scale 1 --mute; then
  check "viewer: time point 1 in a window titled with the region" "$(wait_for_snapshot v1 15)"
  timeout 5 xdotool windowfocus "$WINDOW_ID" >/dev/null 2>&1
  timeout 10 xdotool key --delay 40 Right Right
  check "viewer: Right twice" "$(wait_for_snapshot v3 15)"
  timeout 10 xdotool mousemove --window "$WINDOW_ID" 499 360 click 1
  check "viewer: a click on the timeline jumps to time point 24" "$(wait_for_snapshot v24 15)"
  timeout 10 xdotool mousemove --window "$WINDOW_ID" 225 237 click 4
  check "viewer: the wheel zooms in at the pointer" "$(wait_for_snapshot zoom 15)"
  timeout 10 xdotool click 5
  check "viewer: and out again" "$(wait_for_snapshot v24 15)"
  timeout 10 xdotool mousemove --window "$WINDOW_ID" 201 188 click 1
  check "viewer: a click on truck 4 selects it" "$(wait_for_snapshot sel4 15)"
  timeout 10 xdotool type q
  wait_qxrun_exit 10
  status=$?
  check "viewer: q leaves with status 0" "$([ "$status" = 0 ] && echo ok || echo "status $status")"
  QXRUN_PID=""
else
  failures=$((failures + 1))
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
