#!/usr/bin/env bash
# The program and the viewer in tmux at 80 x 24, the size of most terminals and of an
# 80 x 25 window under tmux's status line: every text of the screens readable, a failure's
# reason over the last row for a while and then the row back, the viewer's help as text,
# and the pane's title as it was, during the run and after it. Then the same failure at
# exactly 80 x 25. QXRUN_UI_SHOTS=DIR keeps the pane's pictures (capture-pane) there.
#
# usage: terminal_tmux.sh QXRUN_BINARY SOURCE_DIR      exit 0 pass, 1 fail, 77 skipped

set -u
binary=${1:?usage: terminal_tmux.sh QXRUN_BINARY SOURCE_DIR}
source_dir=${2:?usage: terminal_tmux.sh QXRUN_BINARY SOURCE_DIR}
data_dir=$source_dir/data

for tool in tmux timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qxrun-tmux-XXXXXX")
server=qxtmux-$$
session=qxrun
failures=0
cleanup() {
  timeout 10 tmux -L "$server" kill-server >/dev/null 2>&1
  if ((failures > 0)); then echo "the pane's pictures are kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
tm() { timeout 10 tmux -L "$server" "$@"; }
pane() { tm capture-pane -p -t "$session"; }
# Keeps the pane's picture as $1.txt (with its colours as $1.ansi).
shot() {
  pane >"$work/$1.txt"
  tm capture-pane -p -e -t "$session" >"$work/$1.ansi"
  if [[ -n ${QXRUN_UI_SHOTS:-} ]]; then
    mkdir -p "$QXRUN_UI_SHOTS" && cp "$work/$1.txt" "$work/$1.ansi" "$QXRUN_UI_SHOTS/"
  fi
}

# Waits (at most $2 seconds, default 15) until the pane shows the text $1.
wait_for_text() {
  local text=$1 limit=${2:-15} deadline
  deadline=$((SECONDS + limit))
  until pane | grep -qF -- "$text"; do
    if ((SECONDS >= deadline)); then
      fail "the screen never showed \"$text\"; it shows:"
      pane | sed 's/^/    | /'
      return 1
    fi
    sleep 0.1
  done
}
# Waits until row $1 of the pane, without trailing blanks, is $2.
wait_for_row() {
  local number=$1 text=$2 limit=${3:-15} deadline row=""
  deadline=$((SECONDS + limit))
  while :; do
    row=$(pane | sed -n "${number}p")
    row=${row%"${row##*[! ]}"}
    [[ $row == "$text" ]] && return 0
    if ((SECONDS >= deadline)); then
      fail "row $number never read [$text]; it reads [$row]"
      return 1
    fi
    sleep 0.1
  done
}
check_title() {
  local title
  title=$(tm display -p -t "$session" '#{pane_title}')
  [[ $title == "qx-before" ]] && echo "ok: the pane's title $1 is as it was" ||
    fail "the pane's title $1 is [$title], not [qx-before]"
}

# Every line of the text snapshot $1 that holds text stands on the pane, in order.
check_readable() {
  local snapshot=$1 line at=1 missing=0
  local -a rows
  mapfile -t rows < <(pane)
  while IFS= read -r line; do
    line=${line%"${line##*[! ]}"}
    [[ -z ${line// /} ]] && continue
    while ((at <= ${#rows[@]})) && [[ ${rows[at - 1]} != "$line"* ]]; do at=$((at + 1)); done
    if ((at > ${#rows[@]})); then
      fail "$snapshot: the line [$line] is not on the pane"
      missing=1
      break
    fi
    at=$((at + 1))
  done <"$work/snap/$snapshot.txt"
  ((missing == 0)) && echo "ok: every text of the $snapshot screen is on the pane"
}

# The screens to read, as a scripted run writes them.
mkdir -p "$work/snap"
printf '{snap title}1\n{snap loaded}x{snap menu}L{snap listing}' >"$work/keys.txt"
if ! timeout 60 "$binary" --keys "$work/keys.txt" --snap-dir "$work/snap" --data "$data_dir" \
  >"$work/headless.out" 2>&1; then
  fail "the headless reference run failed: $(cat "$work/headless.out")"
  exit 1
fi

# A shell in tmux that knows it is in tmux (TMUX and TERM as tmux sets them).
if ! tm -f /dev/null new-session -d -s "$session" -x 80 -y 24 \
  "env -i PATH=$PATH HOME=$work TMUX=\"\$TMUX\" TERM=tmux-256color PS1='qxtest\$ ' bash --norc --noprofile"; then
  echo "SKIP: cannot start a tmux server"
  exit 77
fi
tm set-option -t "$session" status off >/dev/null
tm resize-window -t "$session" -x 80 -y 24 >/dev/null
wait_for_text 'qxtest$' || exit 1
tm select-pane -t "$session" -T qx-before
run() {  # run NAME ARGUMENTS...: qxrun from the pane's shell; its status into NAME.status
  local name=$1 command
  shift
  command="$(printf '%q ' "$binary" "$@") 2>$work/$name.err; echo \$? >$work/$name.status"
  tm send-keys -t "$session" -l "clear; $command"
  tm send-keys -t "$session" Enter
}
wait_for_status() {
  local deadline=$((SECONDS + 15))
  until [[ -s $work/$1.status ]]; do
    ((SECONDS >= deadline)) && { fail "$1 did not end"; return 1; }
    sleep 0.1
  done
  [[ $(cat "$work/$1.status") == 0 ]] || fail "$1 ended with status $(cat "$work/$1.status")"
}

# The program at 80 x 24: every screen readable, the map and panel of the traffic display.
run program --ui terminal --mute --data "$data_dir"
if wait_for_text 'FILE INPUT SECTION'; then
  check_title "while the program runs"
  check_readable title
  shot program-title-80x24
  # A failed load: the reason over the last row, then the row as the screen has it.
  last=$(pane | sed -n 24p)
  last=${last%"${last##*[! ]}"}
  for answer in 3 nope.net NOPE.TRA; do
    tm send-keys -t "$session" -l "$answer"
    tm send-keys -t "$session" Enter
  done
  if wait_for_row 24 "nope.net: no such file"; then
    echo "ok: at 80 x 24 the failure stands over the last row"
    shot program-failure-80x24
    started=$SECONDS
    wait_for_row 24 "$last" 12 && echo "ok: the last row is back after $((SECONDS - started)) s"
  fi
  check_readable title
  tm send-keys -t "$session" 1 Enter
  wait_for_text 'PRESS ANY KEY TO CONTINUE' && check_readable loaded
  tm send-keys -t "$session" x
  wait_for_text 'EXIT PROGRAMME' && check_readable menu
  tm send-keys -t "$session" L
  wait_for_text 'T A B L E' && check_readable listing && shot program-listing-80x24
  for _ in $(seq 1 20); do
    pane | grep -qF 'EXIT PROGRAMME' && break
    tm send-keys -t "$session" x
    sleep 0.3
  done
  wait_for_text 'EXIT PROGRAMME'
  tm send-keys -t "$session" F
  if wait_for_text 'ANY KEY FOR NEXT'; then
    screen=$(pane)
    for text in 'SPRING REGION AFRICA' 'TRAFFIC SIMULATION' 'TRUCK  LOCATION   LOAD' 'TIMEPOINT:'; do
      grep -qF "$text" <<<"$screen" || fail "the traffic display's panel at 80 x 24 lacks \"$text\""
    done
    grep -qF '▀' <<<"$screen" || fail "the traffic display shows no map"
    shot program-traffic-80x24
  fi
  tm send-keys -t "$session" C-c
  wait_for_status program
  check_title "after the program"
fi

# The viewer at 80 x 24: its help as text, every line of it.
run viewer view "$data_dir/AFRICA.NET" "$data_dir/AFRICA.TRA" --ui terminal --mute
if wait_for_text '? HELP   Q LEAVE'; then
  check_title "while the viewer runs"
  tm send-keys -t "$session" '?'
  if wait_for_text 'KEYS OF THE VIEWER'; then
    screen=$(pane)
    for text in 'KEYS OF THE VIEWER' 'SPACE         PLAY / PAUSE' 'I O R         ZOOM IN / OUT / WHOLE MAP' \
      'Q BREAK       LEAVE THE VIEWER' 'WHEEL DRAG    ZOOM / PAN'; do
      grep -qF "$text" <<<"$screen" || fail "the viewer's help at 80 x 24 lacks \"$text\""
    done
    grep -q '█\|▀\|▄' <<<"$(grep -F 'PLAY / PAUSE' <<<"$screen" | cut -c1-45)" &&
      fail "the help's line is drawn in blocks"
    shot viewer-help-80x24
    echo "ok: the viewer's help is text at 80 x 24"
  fi
  tm send-keys -t "$session" x
  tm send-keys -t "$session" q
  wait_for_status viewer
  check_title "after the viewer"
fi

# Exactly 80 x 25: no line under the screen either.
tm resize-window -t "$session" -x 80 -y 25 >/dev/null
run exact --ui terminal --mute --data "$data_dir"
if wait_for_text 'FILE INPUT SECTION'; then
  check_readable title
  last=$(pane | sed -n 25p)
  last=${last%"${last##*[! ]}"}
  for answer in 3 nope.net NOPE.TRA; do
    tm send-keys -t "$session" -l "$answer"
    tm send-keys -t "$session" Enter
  done
  wait_for_row 25 "nope.net: no such file" && echo "ok: at 80 x 25 the failure stands over the last row" &&
    shot program-failure-80x25
  wait_for_row 25 "$last" 12 && echo "ok: and the row comes back"
  tm send-keys -t "$session" C-c
  wait_for_status exact
fi
grep -qxF "qxrun: nope.net: no such file" "$work/exact.err" 2>/dev/null ||
  fail "the failure was not told on standard error after the end"

if ((failures > 0)); then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
