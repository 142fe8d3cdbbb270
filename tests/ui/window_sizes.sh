#!/usr/bin/env bash
# The viewer in a window larger than the screen draws at the window's own pixels: under a
# private X server, at two window sizes (1280 x 960 and, resized, 1000 x 750), the window
# shows pixel for pixel what a scripted run's snapshot of that size (--size WxH) shows, and
# every truck marker of the 640 x 480 snapshot stands at its scaled place in the window.
# Usage: window_sizes.sh QXRUN_BINARY SOURCE_DIR. Exit 0 passed, 1 failed, 77 skipped.
set -u

QXRUN=$(realpath "$1")
SOURCE=$(realpath "$2")
for tool in Xvfb xdotool import compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done
convert_picture() {
  if [ -x /usr/bin/convert ]; then /usr/bin/convert "$@"; else convert "$@"; fi
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxrun-ui-sizes.XXXXXX")
XVFB_PID=""
QXRUN_PID=""
failures=0
passes=0
finish() {
  if [ -n "$QXRUN_PID" ] && kill -0 "$QXRUN_PID" 2>/dev/null; then
    kill "$QXRUN_PID" 2>/dev/null
    sleep 0.5
    kill -9 "$QXRUN_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  if [ "$failures" -gt 0 ]; then
    echo "the pictures are kept in $WORK"
  else
    rm -rf "$WORK"
  fi
}
trap finish EXIT

check() {
  if [ "$2" = ok ]; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    echo "FAIL: $1: $2"
    failures=$((failures + 1))
  fi
}

# The scripted run: time point 24 with truck 3 selected, as the 640 x 480 snapshot of the
# contract and at the two window sizes.
NET="$SOURCE/data/AFRICA.NET"
TRA="$SOURCE/data/AFRICA.TRA"
printf '%s' '24{Enter}{Tab}{Tab}{Tab}{snap sel}q' >"$WORK/keys"
for size in 640x480 1280x960 1000x750; do
  mkdir -p "$WORK/$size"
  extra=()
  [ "$size" != 640x480 ] && extra=(--size "$size")
  if ! timeout 60 "$QXRUN" view "$NET" "$TRA" --keys "$WORK/keys" --snap-dir "$WORK/$size" \
    "${extra[@]}" >"$WORK/$size.out" 2>&1 || [ ! -f "$WORK/$size/sel.png" ]; then
    echo "FAIL: the scripted run at $size wrote no snapshot"
    cat "$WORK/$size.out"
    failures=1
    exit 1
  fi
  convert_picture "$WORK/$size/sel.png" "png24:$WORK/$size/expected.png"
done

# An X server on a display of its own: it picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
number=""
for _ in $(seq 100); do
  number=$(tr -dc '0-9' <"$WORK/display")
  [ -n "$number" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$number" ]; then
  echo "FAIL: Xvfb did not start"
  cat "$WORK/xvfb.log"
  failures=1
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY

(cd "$WORK" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  exec "$QXRUN" view "$NET" "$TRA" --ui window --scale 2 --mute >"$WORK/qxrun.out" 2>&1) &
QXRUN_PID=$!
WINDOW_ID=""
for _ in $(seq 150); do
  WINDOW_ID=$(timeout 5 xdotool search --onlyvisible --name "qxrun viewer: AFRICA.NET" 2>/dev/null |
    head -1)
  [ -n "$WINDOW_ID" ] && break
  kill -0 "$QXRUN_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$WINDOW_ID" ]; then
  echo "FAIL: the viewer's window did not appear"
  cat "$WORK/qxrun.out"
  failures=1
  exit 1
fi
timeout 5 xdotool mousemove --window "$WINDOW_ID" 10 10 >/dev/null 2>&1
timeout 5 xdotool windowfocus "$WINDOW_ID" >/dev/null 2>&1
timeout 10 xdotool type --delay 40 24
timeout 10 xdotool key --delay 40 Return Tab Tab Tab

# Captures the window until it shows the snapshot of size $1 or 15 seconds have passed;
# prints "ok" or the last difference.
shows_snapshot() {
  local size=$1 result="" deadline=$((SECONDS + 15)) a b
  while :; do
    if timeout 10 import -window "$WINDOW_ID" "png24:$WORK/window-$size.png" 2>/dev/null; then
      a=$(convert_picture "$WORK/window-$size.png" -format '%wx%h' info: 2>/dev/null)
      if [ "$a" != "$size" ]; then
        result="the window is $a"
      else
        b=$(compare -metric AE "$WORK/window-$size.png" "$WORK/$size/expected.png" null: 2>&1 |
          tr -dc '0-9')
        result=$([ "$b" = 0 ] && echo ok || echo "$b pixels differ")
      fi
    else
      result="cannot capture the window"
    fi
    [ "$result" = ok ] && break
    [ "$SECONDS" -ge "$deadline" ] && break
    sleep 0.2
  done
  echo "$result"
}

# Every marker of the 640 x 480 snapshot stands at its place scaled to the window of size $1
# (the screen's layout scaled by the largest factor that fits, centred): within a pixel of
# it, the colour of a truck standing there (trucks at one place cover each other).
markers_in_place() {
  local size=$1 width=${1%x*} height=${1#*x} missing="" truck x y px py other ox oy wanted
  local colours=("#000000" "#0000AA" "#00AA00" "#00AAAA" "#AA0000" "#AA00AA" "#AA5500" "#AAAAAA"
    "#555555" "#5555FF" "#55FF55" "#55FFFF" "#FF5555" "#FF55FF" "#FFFF55" "#FFFFFF")
  grep -o '{"truck":[0-9]*,"x":[^,]*,"y":[^}]*}' "$WORK/640x480/sel.json" |
    sed 's/{"truck":\([0-9]*\),"x":\([^,]*\),"y":\([^}]*\)}/\1 \2 \3/' >"$WORK/markers"
  while read -r truck x y; do
    read -r px py < <(awk -v w="$width" -v h="$height" -v x="$x" -v y="$y" 'BEGIN {
      s = w / 640 < h / 480 ? w / 640 : h / 480
      ox = (w - 640 * s) / 2; oy = (h - 480 * s) / 2
      printf "%d %d\n", ox + s * (10.5 + (x - 1) * 430 / 99) - 2, oy + s * (7.5 + 460 - (y - 1) * 460 / 99) - 2 }')
    wanted=""
    while read -r other ox oy; do
      [ "$ox" = "$x" ] && [ "$oy" = "$y" ] && wanted+="${wanted:+|}${colours[$((14 - (other - 1) % 14))]}"
    done <"$WORK/markers"
    if ! convert_picture "$WORK/window-$size.png" -crop "5x5+$px+$py" -depth 8 txt:- |
      grep -qiE "$wanted"; then
      missing+=" $truck"
    fi
  done <"$WORK/markers"
  if [ -z "$missing" ]; then echo ok; else echo "trucks$missing are not in place"; fi
}

check "at 1280 x 960 the window shows the snapshot of that size" "$(shows_snapshot 1280x960)"
check "at 1280 x 960 every marker stands at its scaled place" "$(markers_in_place 1280x960)"
timeout 10 xdotool windowsize "$WINDOW_ID" 1000 750
check "resized to 1000 x 750 the window shows the snapshot of that size" \
  "$(shows_snapshot 1000x750)"
check "at 1000 x 750 every marker stands at its scaled place" "$(markers_in_place 1000x750)"

timeout 10 xdotool type q
for _ in $(seq 100); do
  kill -0 "$QXRUN_PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$QXRUN_PID" 2>/dev/null; then
  check "q leaves the viewer" "it did not end"
else
  wait "$QXRUN_PID"
  status=$?
  check "q leaves the viewer with status 0" "$([ "$status" = 0 ] && echo ok || echo "status $status")"
fi
QXRUN_PID=""

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
