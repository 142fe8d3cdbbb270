# Shared by the window tests: a private X server, the program's window in it, pictures of
# that window and of the scripted run's snapshots. Sourced, not run; the caller sets
# QXRUN, SOURCE and WORK and calls window_cleanup on exit.

WINDOW_TITLE="QXRUN TRAFFIC SIMULATION"
XVFB_PID=""
QXRUN_PID=""
WINDOW_ID=""

# Exit 77 (skipped) when a tool the test needs is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed (scripts/install-deps installs it)"
      exit 77
    fi
  done
}

# ImageMagick's own convert, where a stand-in of that name comes first on the PATH.
magick_convert() {
  if [ -x /usr/bin/convert ]; then /usr/bin/convert "$@"; else convert "$@"; fi
}

# How long the waits for a server or a window go on before they fail: long enough for a
# machine under load, and each ends as soon as what it waits for is there.
UI_WAIT_SECONDS=${UI_WAIT_SECONDS:-60}

# Starts Xvfb on a display number it picks itself (one not in use), waits until it takes
# connections and exports DISPLAY. -noreset: the server would otherwise start afresh each
# time its last client leaves, and refuse the next program's connection meanwhile.
start_xvfb() {
  local geometry=$1 number="" deadline
  : >"$WORK/display"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$WORK/display" \
    >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  deadline=$((SECONDS + UI_WAIT_SECONDS))
  # The number ends with a line end once the server listens.
  until grep -q '^[0-9][0-9]*$' "$WORK/display" 2>/dev/null; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: Xvfb did not start"
      cat "$WORK/xvfb.log"
      return 1
    fi
    sleep 0.1
  done
  number=$(tr -dc '0-9' <"$WORK/display")
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  until timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: Xvfb on $DISPLAY takes no connection"
      cat "$WORK/xvfb.log"
      return 1
    fi
    sleep 0.1
  done
}

# Waits until a visible window named $1 is there; prints its id. $2: a process that must
# stay alive meanwhile (optional).
wait_for_window() {
  local name=$1 pid=${2:-} id="" deadline=$((SECONDS + UI_WAIT_SECONDS))
  while :; do
    id=$(timeout 5 xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    if [ "$SECONDS" -ge "$deadline" ] || { [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; }; then
      break
    fi
    sleep 0.1
  done
  echo "$id"
}

# Starts qxrun with the given options in $WORK and waits for its window to be mapped.
start_qxrun() {
  # In a sanitizer build the leak check stays off here: the X, OpenGL and D-Bus libraries
  # keep allocations to the end, some inside a driver already unloaded that no suppression
  # can name. The unit tests check the window host's own memory on SDL's dummy drivers.
  (cd "$WORK" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    exec "$QXRUN" "$@" >"$WORK/qxrun.out" 2>&1) &
  QXRUN_PID=$!
  WINDOW_ID=$(wait_for_window "$WINDOW_TITLE" "$QXRUN_PID")
  if [ -z "$WINDOW_ID" ]; then
    echo "FAIL: no window titled \"$WINDOW_TITLE\" appeared"
    cat "$WORK/qxrun.out"
    return 1
  fi
  # No window manager runs here: give the window the keyboard by hand.
  timeout 5 xdotool mousemove --window "$WINDOW_ID" 10 10 >/dev/null 2>&1
  timeout 5 xdotool windowfocus "$WINDOW_ID" >/dev/null 2>&1
  return 0
}

# Waits up to $1 seconds (at least UI_WAIT_SECONDS) for qxrun to end; gives its exit
# status, or 124 when it did not.
wait_qxrun_exit() {
  local deadline=$((SECONDS + ($1 > UI_WAIT_SECONDS ? $1 : UI_WAIT_SECONDS)))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$QXRUN_PID" 2>/dev/null; then
      wait "$QXRUN_PID"
      return $?
    fi
    sleep 0.1
  done
  return 124
}

# Captures the window into $1 (a PNG in RGB).
capture_window() {
  timeout 10 import -window "$WINDOW_ID" "png24:$1" 2>/dev/null
}

# The number of pixels in which two pictures differ; "size" when they differ in size.
pixel_difference() {
  local a b
  a=$(magick_convert "$1" -format '%wx%h' info: 2>/dev/null)
  b=$(magick_convert "$2" -format '%wx%h' info: 2>/dev/null)
  if [ "$a" != "$b" ] || [ -z "$a" ]; then
    echo "size $a vs $b"
    return
  fi
  compare -metric AE "$1" "$2" null: 2>&1 | tr -dc '0-9'
  echo
}

# The hexadecimal RGB form ("#AA0000") of colour number $1 of the 16-colour palette.
palette_hex() {
  local colours=(
    "#000000" "#0000AA" "#00AA00" "#00AAAA" "#AA0000" "#AA00AA" "#AA5500" "#AAAAAA"
    "#555555" "#5555FF" "#55FF55" "#55FFFF" "#FF5555" "#FF55FF" "#FFFF55" "#FFFFFF")
  echo "${colours[$1]}"
}

# A field of a snapshot's JSON: json_field FILE cursor -> "ROW,COL"; border -> B; mode -> M.
json_field() {
  case "$2" in
    cursor) sed -n 's/.*"cursor":\[\([0-9]*\),\([0-9]*\)\].*/\1,\2/p' "$1" ;;
    border) sed -n 's/.*"border":\([0-9]*\).*/\1/p' "$1" ;;
    mode) sed -n 's/.*"mode":"\([a-z]*\)".*/\1/p' "$1" ;;
  esac
}

# Turns the window picture $1 (the 640 x 480 area at scale $scale, i.e. the whole window)
# into what a snapshot shows and compares it with snapshot $2 (its .png and .json), writing
# the intermediate pictures beside $1. The text screen is the middle 640 x 400 of the area,
# with the border colour above and below it; the cursor's two rows are masked in both.
# Prints "ok" or why not.
compare_with_snapshot() {
  local shot=$1 snap=$2 scale=${3:-1} mode border cursor row column
  local area="$shot.area.png" expected="$shot.expected.png" actual="$shot.actual.png"
  mode=$(json_field "$snap.json" mode)
  magick_convert "$shot" -sample "$((100 / scale))%" "png24:$area" || {
    echo "cannot read the capture"
    return
  }
  if [ "$mode" = graphics ]; then
    magick_convert "$snap.png" "png24:$expected"
    cp "$area" "$actual"
  else
    border=$(json_field "$snap.json" border)
    cursor=$(json_field "$snap.json" cursor)
    row=${cursor%,*}
    column=${cursor#*,}
    local mask="rectangle $(((column - 1) * 8)),$(((row - 1) * 16 + 14)) $(((column - 1) * 8 + 7)),$(((row - 1) * 16 + 15))"
    # The bands above and below the text are the border colour throughout.
    local band colours
    for band in 640x40+0+0 640x40+0+440; do
      colours=$(magick_convert "$area" -crop "$band" +repage -unique-colors -depth 8 txt:- |
        grep -o '#[0-9A-Fa-f]\{6\}' | tr a-f A-F | sort -u | tr '\n' ' ')
      if [ "$colours" != "$(palette_hex "$border") " ]; then
        echo "the band $band is not all in border colour $border: $colours"
        return
      fi
    done
    magick_convert "$area" -crop 640x400+0+40 +repage -fill black -draw "$mask" "png24:$actual"
    magick_convert "$snap.png" -fill black -draw "$mask" "png24:$expected"
  fi
  local difference
  difference=$(pixel_difference "$actual" "$expected")
  if [ "$difference" = 0 ]; then
    echo ok
  else
    echo "$difference pixels differ"
  fi
}

# Captures the window until it shows snapshot $1 or $2 seconds have passed. Prints "ok" or
# the last difference; the last capture stays in $WORK/$1-window.png.
wait_for_snapshot() {
  local snap=$1 seconds=$2 scale=${3:-1} result="" deadline
  [ "$seconds" -lt "$UI_WAIT_SECONDS" ] && seconds=$UI_WAIT_SECONDS
  deadline=$((SECONDS + seconds))
  while :; do
    if capture_window "$WORK/$snap-window.png"; then
      result=$(compare_with_snapshot "$WORK/$snap-window.png" "$WORK/ref/$snap" "$scale")
    else
      result="cannot capture the window"
    fi
    [ "$result" = ok ] && break
    [ "$SECONDS" -ge "$deadline" ] && break
    sleep 0.2
  done
  echo "$result"
}

# Runs the key script $1 headless, writing its snapshots into $WORK/ref.
headless_snapshots() {
  mkdir -p "$WORK/ref"
  printf '%s' "$1" >"$WORK/keys.txt"
  timeout 60 "$QXRUN" --keys "$WORK/keys.txt" --snap-dir "$WORK/ref" --data "$SOURCE/data" \
    >"$WORK/headless.out" 2>&1
}

window_cleanup() {
  if [ -n "$QXRUN_PID" ] && kill -0 "$QXRUN_PID" 2>/dev/null; then
    kill "$QXRUN_PID" 2>/dev/null
    sleep 0.5
    kill -9 "$QXRUN_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
}
