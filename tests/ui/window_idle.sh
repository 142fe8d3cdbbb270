#!/usr/bin/env bash
# Waiting costs nothing: qxrun in a window at its default scale, sitting at the title
# screen with the cursor blinking, may use at most 3% of one core; so may the viewer,
# paused. Prints the figures, and what the viewer takes playing at 16 time points a second
# with its markers gliding (at most 25% of one core).
# Usage: window_idle.sh QXRUN_BINARY SOURCE_DIR. Exit 0 passed, 1 failed, 77 skipped.
set -u

QXRUN=$(realpath "$1")
SOURCE=$(realpath "$2")
# shellcheck source=window_common.bash
. "$SOURCE/tests/ui/window_common.bash"
require_tools Xvfb xdotool import compare getconf

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxrun-ui-idle.XXXXXX")
failed=0
finish() {
  window_cleanup
  if [ "$failed" -ne 0 ]; then echo "the pictures are kept in $WORK"; else rm -rf "$WORK"; fi
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  failed=1
  exit 1
}

headless_snapshots '{snap title}' || fail "the scripted run did not write its snapshot"

# A 1600 x 1200 screen has room for the 640 x 480 screen at twice its size and no more.
start_xvfb 1600x1200x24 || fail "no X server"
start_qxrun --ui window --data "$SOURCE/data" || fail "no window"
geometry=$(timeout 5 xdotool getwindowgeometry "$WINDOW_ID" | sed -n 's/.*Geometry: //p')
[ "$geometry" = 1280x960 ] || fail "the window at the default scale is $geometry, not 1280x960"
result=$(wait_for_snapshot title 15 2)
[ "$result" = ok ] || fail "the title screen at scale 2: $result"
echo "ok: the window at the default scale is $geometry and shows the title screen"

# utime and stime of the process, all threads, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$QXRUN_PID/stat"; }

sleep 1
seconds=4
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
after=$(cpu_ticks)
end_ns=$(date +%s%N)
kill -0 "$QXRUN_PID" 2>/dev/null || fail "qxrun ended while waiting"
percent=$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v ns=$((end_ns - start_ns)) \
  'BEGIN { printf "%.2f", 100 * (t / hz) / (ns / 1e9) }')
echo "idle CPU at the title screen: ${percent}% of one core over ${seconds} s ($((after - before)) ticks of 1/${ticks_per_second} s)"
awk -v p="$percent" 'BEGIN { exit !(p <= 3.0) }' || fail "waiting used ${percent}% of one core, more than 3%"

# Percent of one core that qxrun uses over $1 seconds.
cpu_percent() {
  local before after start_ns end_ns
  before=$(cpu_ticks)
  start_ns=$(date +%s%N)
  sleep "$1"
  after=$(cpu_ticks)
  end_ns=$(date +%s%N)
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v ns=$((end_ns - start_ns)) \
    'BEGIN { printf "%.2f", 100 * (t / hz) / (ns / 1e9) }'
}

timeout 10 xdotool key ctrl+Pause
wait_qxrun_exit 10 || fail "Ctrl+Break did not end the program"
QXRUN_PID=""

WINDOW_TITLE="qxrun viewer: ASIA.NET"
start_qxrun view "$SOURCE/data/ASIA.NET" "$SOURCE/data/ASIA.TRA" --ui window --mute ||
  fail "no viewer window"
sleep 1
percent=$(cpu_percent 3)
echo "the viewer paused: ${percent}% of one core"
awk -v p="$percent" 'BEGIN { exit !(p <= 3.0) }' || fail "the paused viewer used ${percent}%"
timeout 5 xdotool windowfocus "$WINDOW_ID" >/dev/null 2>&1
timeout 10 xdotool type --delay 20 '+++ '
sleep 0.5
percent=$(cpu_percent 3)
echo "the viewer playing at 16 time points a second: ${percent}% of one core"
awk -v p="$percent" 'BEGIN { exit !(p <= 25.0) }' || fail "the playing viewer used ${percent}%"
# A key typed while the X server is busy can go astray: q is typed again if need be.
ended=no
for _ in 1 2 3; do
  timeout 5 xdotool windowfocus "$WINDOW_ID" >/dev/null 2>&1
  timeout 10 xdotool type q
  if wait_qxrun_exit 5; then
    ended=yes
    break
  fi
done
[ "$ended" = yes ] || fail "q did not end the viewer"
QXRUN_PID=""

echo "3 passed, 0 failed"
