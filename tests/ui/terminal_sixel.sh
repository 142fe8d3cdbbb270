#!/usr/bin/env bash
# The traffic display in a terminal that speaks sixel: qxrun --ui terminal in an xterm that
# plays a VT340 (xterm -ti vt340), on a private X server. The program asks the terminal what
# it can do and draws the map in pixels; a screenshot of the terminal must show the display's
# own picture (the frame of `qxrun render` at the same time point), scaled.
#
# usage: terminal_sixel.sh QXRUN_BINARY SOURCE_DIR      exit 0 pass, 1 fail, 77 skipped

set -u
QXRUN=${1:?usage: terminal_sixel.sh QXRUN_BINARY SOURCE_DIR}
SOURCE=${2:?usage: terminal_sixel.sh QXRUN_BINARY SOURCE_DIR}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxrun-sixel-XXXXXX")
. "$SOURCE/tests/ui/window_common.bash"

XTERM_PID=""
cleanup() {
  [ -n "$XTERM_PID" ] && kill "$XTERM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

require_tools Xvfb xterm xdotool import python3 timeout
start_xvfb 800x600x24 || exit 1

# The reference: time point 6 as the display draws it.
timeout 60 "$QXRUN" render "$SOURCE/data/AFRICA.NET" "$SOURCE/data/AFRICA.TRA" --out "$WORK/frames" \
  --label "SPRING REGION AFRICA" >/dev/null 2>&1 || { echo "FAIL: render failed"; exit 1; }

# 100 x 40 cells of the 6 x 13 "fixed" font. The program's end is marked in a file.
xterm -ti vt340 -fn fixed -geometry 100x40+0+0 -xrm 'XTerm*maxGraphicSize: 1000x1000' \
  -xrm 'XTerm*allowWindowOps: false' -title qxsixel \
  -e bash -c "$(printf '%q' "$QXRUN") --ui terminal --mute --data $(printf '%q' "$SOURCE/data") \
    2>$(printf '%q' "$WORK/qxrun.err"); echo \$? >$(printf '%q' "$WORK/status")" \
  >"$WORK/xterm.log" 2>&1 &
XTERM_PID=$!
WID=$(wait_for_window qxsixel "$XTERM_PID")
if [ -z "$WID" ]; then
  echo "FAIL: the xterm window did not appear"
  cat "$WORK/xterm.log"
  exit 1
fi
timeout 5 xdotool mousemove --window "$WID" 50 50 >/dev/null 2>&1
timeout 5 xdotool windowfocus "$WID" >/dev/null 2>&1

# The keys go in at once: the terminal holds what is typed before the program reads it,
# and the program keeps keys typed while it loads or pauses. Region 1, on from the loaded
# screen and the menu to the traffic display, five time points on: time point 6.
timeout 10 xdotool type --delay 30 1
timeout 5 xdotool key Return
timeout 10 xdotool type --delay 30 xFxxxxx

capture_window_to() { timeout 10 import -window "$WID" "png24:$1" 2>/dev/null; }
magick_convert "$WORK/frames/tp006.png" -type TrueColor ppm:"$WORK/want.ppm"
magick_convert "$WORK/frames/tp005.png" -type TrueColor ppm:"$WORK/before.ppm"
cat >"$WORK/compare.py" <<'PYTHON'
import functools
import sys

PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]


def read_ppm(path):
    data = open(path, "rb").read()
    fields, i = [], 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    width, height = int(fields[1]), int(fields[2])
    pixels = data[i + 1:]
    return width, height, lambda x, y: tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])


@functools.lru_cache(maxsize=None)
def colour(rgb):
    return min(range(16), key=lambda k: sum((a - b) ** 2 for a, b in zip(rgb, PALETTE[k])))


sw, sh, shot = read_ppm(sys.argv[1])
ww, wh, want = read_ppm(sys.argv[2])
assert (ww, wh) == (640, 480)
# The time point before: where the two differ, the shot must show the wanted one.
_, _, before = read_ppm(sys.argv[3])


def white_box(width, height, pixel, limit_x, margin):
    xs, ys = [], []
    for y in range(margin, height - margin):
        for x in range(margin, min(width - margin, limit_x)):
            if colour(pixel(x, y)) == 15:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


# The frame and its ticks are the white in the left part of the picture (time point 6 has
# its panel in grey); find them in both to learn where the picture lies and how large.
# The window's own border (a few pixels round the text area) is left out.
want_box = white_box(640, 480, want, 448, 0)
shot_box = white_box(sw, sh, shot, int(sw * 0.7), 4)
if shot_box is None:
    print("FAIL: no white frame in the terminal's screenshot")
    sys.exit(1)
scale_x = (shot_box[2] - shot_box[0]) / (want_box[2] - want_box[0])
scale_y = (shot_box[3] - shot_box[1]) / (want_box[3] - want_box[1])
left = shot_box[0] - want_box[0] * scale_x
top = shot_box[1] - want_box[1] * scale_y
print("picture at %.1f,%.1f scaled %.4f x %.4f" % (left, top, scale_x, scale_y))
if abs(scale_x - scale_y) > 0.02 or scale_x < 0.5:
    print("FAIL: the picture is not the display scaled evenly")
    sys.exit(1)

# Every pixel of the scaled picture against the source pixel it stands for.
same = total = 0
lit_same = lit_total = 0
changed_same = changed_total = 0
for y in range(int(top + 0.5), int(top + 480 * scale_y)):
    for x in range(int(left + 0.5), int(left + 640 * scale_x)):
        if not (0 <= x < sw and 0 <= y < sh):
            continue
        sx, sy = int((x - left + 0.5) / scale_x), int((y - top + 0.5) / scale_y)
        if not (0 <= sx < 640 and 0 <= sy < 480):
            continue
        expected = colour(want(sx, sy))
        # Scaled one-pixel lines may land a pixel over: look around by one.
        near = any(colour(shot(x + dx, y + dy)) == expected
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                   if 0 <= x + dx < sw and 0 <= y + dy < sh)
        total += 1
        same += near
        if expected != 0:
            lit_total += 1
            lit_same += near
        if colour(before(sx, sy)) != expected:
            changed_total += 1
            changed_same += near
print("pixels alike within one pixel: %d of %d; drawn pixels: %d of %d; changed since the time "
      "point before: %d of %d" % (same, total, lit_same, lit_total, changed_same, changed_total))
if (total == 0 or same < 0.99 * total or lit_same < 0.98 * lit_total
        or changed_same < 0.9 * changed_total):
    print("FAIL: the terminal's picture differs from the display's")
    sys.exit(1)
print("ok: the terminal shows the display's picture in pixels")
PYTHON
# The picture arrives when the program and the terminal get to it: looked at until it
# matches or the wait is over.
deadline=$((SECONDS + UI_WAIT_SECONDS))
while :; do
  result=1
  if capture_window_to "$WORK/shot.png" && magick_convert "$WORK/shot.png" ppm:"$WORK/shot.ppm"; then
    python3 "$WORK/compare.py" "$WORK/shot.ppm" "$WORK/want.ppm" "$WORK/before.ppm" \
      >"$WORK/compare.out" 2>&1
    result=$?
  else
    echo "FAIL: no screenshot" >"$WORK/compare.out"
  fi
  [ "$result" = 0 ] || [ "$SECONDS" -ge "$deadline" ] && break
  sleep 0.5
done
cat "$WORK/compare.out"

# Ctrl+C ends the program; the terminal is given back.
timeout 5 xdotool key ctrl+c
deadline=$((SECONDS + UI_WAIT_SECONDS))
until [ -s "$WORK/status" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
if [ "$(cat "$WORK/status" 2>/dev/null)" != 0 ]; then
  echo "FAIL: qxrun did not end with status 0 on Ctrl+C: $(cat "$WORK/status" 2>/dev/null) $(cat "$WORK/qxrun.err")"
  result=1
fi
exit $result
