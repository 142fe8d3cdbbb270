#!/usr/bin/env bash
# The program in a terminal, as a person sees it: runs qxrun --ui terminal in a private tmux
# server, types keys, reads the screen back and compares it with the headless snapshots of
# the same keys (characters exactly, colours cell by cell, the cursor). Checks that every
# way of ending gives the terminal back as it was, that a small terminal gets asked to grow,
# that a failure is told under the screen and after the end, and that waiting for a key
# costs (almost) no processor time.
#
# usage: terminal.sh QXRUN_BINARY SOURCE_DIR      exit 0 pass, 1 fail, 77 skipped

set -u
binary=${1:?usage: terminal.sh QXRUN_BINARY SOURCE_DIR}
source_dir=${2:?usage: terminal.sh QXRUN_BINARY SOURCE_DIR}
data_dir=$source_dir/data

for tool in tmux python3 timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if [[ ! -f $data_dir/AFRICA.NET || ! -f $data_dir/AFRICA.TRA ]]; then
  echo "SKIP: the sample data files are not in $data_dir"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qxrun-terminal-XXXXXX")
server=qxtest-$$
session=qxrun
width=100
height=30
failures=0

socket=
cleanup() {
  timeout 10 tmux -L "$server" kill-server >/dev/null 2>&1
  if [[ -n $socket && -S $socket ]]; then rm -f "$socket"; fi
  # The pane's shell may still be writing its last file as the server goes.
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

tm() {
  timeout 10 tmux -L "$server" "$@"
}

# How long a wait goes on before it fails: long enough for a machine under load; each wait
# ends as soon as what it waits for is there.
UI_WAIT_SECONDS=${UI_WAIT_SECONDS:-60}

# Waits (at most $2 seconds, default UI_WAIT_SECONDS) until the pane shows the text $1.
wait_for_text() {
  local text=$1 limit=${2:-$UI_WAIT_SECONDS} waited=0
  while ! tm capture-pane -p -t "$session" | grep -qF -- "$text"; do
    sleep 0.1
    waited=$((waited + 1))
    if ((waited >= limit * 10)); then
      fail "the screen never showed \"$text\"; it shows:"
      tm capture-pane -p -t "$session" | sed 's/^/    | /'
      return 1
    fi
  done
}

wait_for_file() {
  local file=$1 waited=0
  while [[ ! -s $file ]]; do
    sleep 0.1
    waited=$((waited + 1))
    if ((waited >= UI_WAIT_SECONDS * 10)); then
      fail "$file never appeared"
      return 1
    fi
  done
}

# The checker: compares the pane's centred 80 x 25 screen with a headless snapshot.
cat >"$work/screen.py" <<'PYTHON'
import json, re, subprocess, sys, time

PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
FROM_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour -> colour number
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-B]|.)")


def tmux(server, *args):
    return subprocess.run(["tmux", "-L", server, *args], check=True, capture_output=True,
                          text=True, timeout=10).stdout


def colour_cells(text):
    """Rows of (character, foreground, background) from capture-pane -e output."""
    rows, row = [], []
    fg = bg = None
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\n":
            rows.append(row)
            row = []
            i += 1
            continue
        if c == "\x1b":
            m = SGR.match(text, i)
            if m:
                codes = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] or [0]
                k = 0
                while k < len(codes):
                    n = codes[k]
                    if n == 0:
                        fg = bg = None
                    elif n in (38, 48) and k + 1 < len(codes) and codes[k + 1] == 2:
                        rgb = tuple(codes[k + 2:k + 5])
                        value = PALETTE.index(rgb) if rgb in PALETTE else ("rgb", rgb)
                        fg, bg = (value, bg) if n == 38 else (fg, value)
                        k += 4
                    elif n in (38, 48) and k + 1 < len(codes) and codes[k + 1] == 5:
                        v = codes[k + 2]
                        value = (FROM_ANSI[v] if v < 8 else 8 + FROM_ANSI[v - 8]) if v < 16 else ("256", v)
                        fg, bg = (value, bg) if n == 38 else (fg, value)
                        k += 2
                    elif 30 <= n <= 37:
                        fg = FROM_ANSI[n - 30]
                    elif 90 <= n <= 97:
                        fg = 8 + FROM_ANSI[n - 90]
                    elif 40 <= n <= 47:
                        bg = FROM_ANSI[n - 40]
                    elif 100 <= n <= 107:
                        bg = 8 + FROM_ANSI[n - 100]
                    elif n == 39:
                        fg = None
                    elif n == 49:
                        bg = None
                    k += 1
                i = m.end()
                continue
            m = OTHER_ESCAPE.match(text, i)
            i = m.end() if m else i + 1
            continue
        row.append((c, fg, bg))
        i += 1
    if row:
        rows.append(row)
    return rows


def compare(server, session, snapshot, check_colours):
    with open(snapshot + ".txt", encoding="utf-8") as f:
        want_text = f.read().split("\n")[:25]
    with open(snapshot + ".json", encoding="utf-8") as f:
        want = json.load(f)
    width, height = map(int, tmux(server, "display", "-p", "-t", session,
                                  "#{pane_width} #{pane_height}").split())
    left, top = (width - 80) // 2, (height - 25) // 2
    plain = tmux(server, "capture-pane", "-p", "-N", "-t", session).split("\n")
    problems = []
    for r in range(25):
        got = (plain[top + r] if top + r < len(plain) else "").ljust(width)[left:left + 80]
        if got != want_text[r]:
            problems.append("row %d: got  |%s|\n        want |%s|" % (r + 1, got, want_text[r]))
    if check_colours:
        cells = colour_cells(tmux(server, "capture-pane", "-p", "-N", "-e", "-t", session))
        wrong = []
        for r in range(25):
            for c in range(80):
                row = cells[top + r] if top + r < len(cells) else []
                got = row[left + c][1:] if left + c < len(row) else (None, None)
                expected = (int(want["fg"][r][c], 16), int(want["bg"][r][c], 16))
                if got != expected:
                    wrong.append("(%d,%d) fg/bg %s, want %s" % (r + 1, c + 1, got, expected))
        if wrong:
            problems.append("%d cells in the wrong colours, first: %s" % (len(wrong), "; ".join(wrong[:5])))
    x, y, visible = tmux(server, "display", "-p", "-t", session,
                         "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
    want_row, want_column = want["cursor"]
    if (int(y) - top + 1, int(x) - left + 1) != (want_row, want_column) or visible != "1":
        problems.append("cursor at row %d column %d (shown: %s), want row %d column %d" %
                        (int(y) - top + 1, int(x) - left + 1, visible, want_row, want_column))
    return problems


def main():
    server, session, snapshot, colours, limit = sys.argv[1:6]
    deadline = time.monotonic() + float(limit)
    while True:  # the screen may still be arriving: look again for a while
        problems = compare(server, session, snapshot, colours == "colours")
        if not problems or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    for problem in problems:
        print("    " + problem)
    sys.exit(1 if problems else 0)


main()
PYTHON

# Compares the pane with snapshot $1, in characters, colours and cursor.
check_screen() {
  local name=$1
  if ! timeout $((UI_WAIT_SECONDS + 30)) python3 "$work/screen.py" "$server" "$session" \
    "$work/snap/$name" colours "$UI_WAIT_SECONDS"; then
    fail "the terminal's $name screen differs from the headless snapshot"
  fi
}

# The reference: the same keys in a headless run.
mkdir -p "$work/snap"
printf '{snap title}1\n{snap loaded}x{snap menu}L{snap listing}' >"$work/keys1.txt"
printf 'xyz{Esc}{snap escaped}ab{Left}{snap leftarrow}{Backspace}4\n' >"$work/keys2.txt"
for keys in keys1 keys2; do
  if ! timeout 60 "$binary" --keys "$work/$keys.txt" --snap-dir "$work/snap" --data "$data_dir" \
    >"$work/headless.out" 2>&1; then
    fail "the headless reference run failed: $(cat "$work/headless.out")"
    exit 1
  fi
done

# A shell in a terminal of its own, with a known prompt.
if ! timeout 10 tmux -L "$server" -f /dev/null new-session -d -s "$session" -x "$width" \
  -y "$height" "env -i PATH=$PATH HOME=$work PS1='qxtest\$ ' bash --norc --noprofile"; then
  echo "SKIP: cannot start a tmux server"
  exit 77
fi
socket=$(tm display -p '#{socket_path}')
wait_for_text 'qxtest$' || exit 1

# Starts qxrun with the (already quoted) arguments $3 from the pane's shell and waits until
# it has started. The shell first prints a marker and saves the terminal's modes; afterwards
# it prints the exit status and saves them again.
launch_qxrun() {
  local name=$1 colorterm=$2 arguments=$3
  local command
  command="clear; stty -g >$work/$name.before; echo BEFORE-$name;"
  command+=" bash -c 'echo \$\$ >$work/$name.pid; exec env TERM=xterm-256color COLORTERM=$colorterm"
  command+=" $(printf '%q' "$binary") $arguments';"
  command+=" echo AFTER-$name=\$?; stty -g >$work/$name.after; stty -a >$work/$name.stty"
  tm clear-history -t "$session"
  tm send-keys -t "$session" -l "$command"
  tm send-keys -t "$session" Enter
  wait_for_file "$work/$name.pid"
}

# The program, up to its title screen.
start_program() {
  local name=$1 colorterm=$2 data=${3:-$data_dir}
  launch_qxrun "$name" "$colorterm" "--ui terminal --mute --data $(printf '%q' "$data")" || return 1
  wait_for_text 'FILE INPUT SECTION' || return 1
}

# The viewer on AFRICA, up to its first picture.
start_viewer() {
  local name=$1
  launch_qxrun "$name" truecolor "view $(printf '%q' "$data_dir/AFRICA.NET") $(printf '%q' "$data_dir/AFRICA.TRA") --ui terminal --mute" || return 1
  wait_for_text 'TIME POINT   2    07.35' || return 1
}

# After the program has ended: the shell's own screen is back with the marker, the exit
# status matches the pattern $2, the process is gone and the terminal's modes are as before.
check_given_back() {
  local name=$1 status=$2 failures_before=$failures
  wait_for_file "$work/$name.stty" || return 1
  local screen history
  screen=$(tm capture-pane -p -t "$session")
  # A sanitizer's report may have pushed the marker into the scrollback.
  history=$(tm capture-pane -p -S - -t "$session")
  grep -qF "BEFORE-$name" <<<"$history" || fail "$name: the shell's screen did not come back"
  grep -qE "AFTER-$name=$status\$" <<<"$history" ||
    fail "$name: exit status is not $status: $(grep AFTER- <<<"$history")"
  if grep -qF 'FILE INPUT SECTION' <<<"$screen" || grep -qF 'EXIT PROGRAMME' <<<"$screen"; then
    fail "$name: the program's screen is still showing"
  fi
  cmp -s "$work/$name.before" "$work/$name.after" ||
    fail "$name: the terminal's modes changed: $(cat "$work/$name.before") -> $(cat "$work/$name.after")"
  grep -Eq '(^| )echo( |$)' "$work/$name.stty" || fail "$name: echo is off after the end"
  grep -Eq '(^| )icanon( |$)' "$work/$name.stty" || fail "$name: line editing is off after the end"
  [[ $(tm display -p -t "$session" '#{cursor_flag}') == 1 ]] || fail "$name: the cursor is hidden"
  local pid
  pid=$(cat "$work/$name.pid")
  ! kill -0 "$pid" 2>/dev/null || fail "$name: qxrun (pid $pid) is still running"
  ((failures > failures_before)) || echo "ok: $name gave the terminal back"
}

cpu_ticks() {
  # utime + stime, fields 14 and 15 of /proc/PID/stat (counted after the command name).
  local stat
  stat=$(cat "/proc/$1/stat") || return 1
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# 1. 24-bit colour: title, a small terminal, idle cost, loading, menu, listing, the traffic
#    display, and the end through the menu.
if start_program full truecolor; then
  check_screen title

  tm resize-window -t "$session" -x 70 -y 20
  wait_for_text 'at least 80 x 24 (it is 70 x 20)' && echo "ok: a 70 x 20 terminal is asked to grow"
  tm resize-window -t "$session" -x "$width" -y "$height"
  check_screen title

  pid=$(cat "$work/full.pid")
  if [[ -r /proc/$pid/stat ]]; then
    ticks_per_second=$(getconf CLK_TCK)
    before=$(cpu_ticks "$pid")
    started=$(date +%s%N)
    sleep 3
    after=$(cpu_ticks "$pid")
    elapsed_ns=$(($(date +%s%N) - started))
    # percent of one core, to two decimals
    permyriad=$(((after - before) * 1000000000 * 10000 / ticks_per_second / elapsed_ns))
    printf 'idle CPU at the title screen: %d.%02d%% of one core (%d ticks in %d ms)\n' \
      $((permyriad / 100)) $((permyriad % 100)) $((after - before)) $((elapsed_ns / 1000000))
    ((permyriad <= 300)) || fail "waiting for a key costs more than 3% of a core"
  else
    echo "note: no /proc/$pid/stat, idle CPU not measured"
  fi

  tm send-keys -t "$session" 1 Enter
  wait_for_text 'PRESS ANY KEY TO CONTINUE' && check_screen loaded
  tm send-keys -t "$session" x
  wait_for_text 'EXIT PROGRAMME' && check_screen menu
  tm send-keys -t "$session" L
  wait_for_text 'T A B L E' && check_screen listing

  # Page through the listing back to the menu.
  for _ in $(seq 1 20); do
    tm capture-pane -p -t "$session" | grep -qF 'EXIT PROGRAMME' && break
    tm send-keys -t "$session" x
    sleep 0.3
  done
  wait_for_text 'EXIT PROGRAMME'

  # The traffic display: the panel comes through as text, the cursor is hidden.
  tm send-keys -t "$session" F
  if wait_for_text 'ANY KEY FOR NEXT'; then
    screen=$(tm capture-pane -p -t "$session")
    for text in 'SPRING REGION AFRICA' 'TRAFFIC SIMULATION' 'FACTORY LOCATION:  10' \
      'TRUCK  LOCATION   LOAD' 'TIMEPOINT:'; do
      grep -qF "$text" <<<"$screen" || fail "the traffic display's panel lacks \"$text\""
    done
    grep -qF '▀' <<<"$screen" || fail "the traffic display shows no map"
    [[ $(tm display -p -t "$session" '#{cursor_flag}') == 0 ]] ||
      fail "the cursor shows on the graphics screen"
    tm send-keys -t "$session" -l "$(printf 'x%.0s' $(seq 1 100))"
    wait_for_text 'PRESS <E> FOR END' && echo "ok: the traffic display played to its end"
    tm send-keys -t "$session" E
    wait_for_text 'EXIT PROGRAMME'
  fi
  tm send-keys -t "$session" E
  check_given_back full 0
fi

# 2. The 16 ANSI colours; Escape, Left and Backspace in the line entry; the end by answering 4.
if start_program answer4 ""; then
  check_screen title
  tm send-keys -t "$session" -l xyz
  wait_for_text '? xyz'
  tm send-keys -t "$session" Escape  # told from a sequence by the pause after it
  check_screen escaped
  tm send-keys -t "$session" -l ab
  tm send-keys -t "$session" Left
  check_screen leftarrow
  tm send-keys -t "$session" BSpace
  tm send-keys -t "$session" 4 Enter
  check_given_back answer4 0
fi

# 3. A failed load: the title screen again exactly as ever, the failure on the line under
#    the centred screen until the next load, and on standard error once the terminal is
#    given back. Then Ctrl+C, the break key: the program ends in its own way.
if start_program ctrlc truecolor; then
  for answer in 3 nope.net NOPE.TRA; do
    tm send-keys -t "$session" -l "$answer"
    tm send-keys -t "$session" Enter
  done
  # 100 x 30: the screen stands on rows 3 to 27 from column 11; row 28 is free.
  status_row="          nope.net: no such file"
  if wait_for_text "$status_row"; then
    row=$(tm capture-pane -p -t "$session" | sed -n 28p)
    [[ ${row%"${row##*[! ]}"} == "$status_row" ]] || fail "the status line is not row 28: [$row]"
    check_screen title && echo "ok: a failure stands under the unchanged title screen"
  fi
  tm send-keys -t "$session" C-c
  check_given_back ctrlc 0
  history=$(tm capture-pane -p -S - -t "$session")
  grep -qxF "qxrun: nope.net: no such file" <<<"$history" &&
    echo "ok: the failure is told on standard error after the end" ||
    fail "the failure was not told after the end"
fi

# 3b. Ctrl+C ends a load in progress: the program reads keys between the blocks of a large
#     file instead of only when it next prints.
{ printf '1000000000,0,0\n60,50,40,30,20\n'; yes '1,1,1,1,A' | head -n 12000000; } >"$work/BIG.NET"
if start_program ctrlcload truecolor "$work"; then
  tm send-keys -t "$session" 3 Enter
  wait_for_text 'NETWORK DATA   FILE NAME'
  tm send-keys -t "$session" -l big.net
  tm send-keys -t "$session" Enter
  wait_for_text 'TRAFFIC MATRIX FILE NAME'
  tm send-keys -t "$session" -l big.tra
  tm send-keys -t "$session" Enter
  sleep 0.3  # the load has begun; the screen shows its lines when it next waits for a key
  pressed=$(date +%s%N)
  tm send-keys -t "$session" C-c
  wait_for_file "$work/ctrlcload.stty"
  waited_ms=$((($(date +%s%N) - pressed) / 1000000))
  ((waited_ms < 1500)) || fail "Ctrl+C during a load took $waited_ms ms to end the program"
  check_given_back ctrlcload 0
fi
rm -f "$work/BIG.NET"

# 4. SIGTERM: the terminal is given back, then the signal ends the program.
if start_program sigterm truecolor; then
  kill -TERM "$(cat "$work/sigterm.pid")"
  check_given_back sigterm 143
fi

# 5. SIGHUP (the terminal's window closed) ends the program like SIGTERM.
if start_program sighup truecolor; then
  kill -HUP "$(cat "$work/sighup.pid")"
  check_given_back sighup 129
fi

# 6. A crash: the fault handler gives the terminal back before the signal (or, in a
#    sanitizer build, the sanitizer's report) ends the program.
if start_program crash truecolor; then
  kill -SEGV "$(cat "$work/crash.pid")"
  check_given_back crash '(139|1)'
fi

# The processor time that process $1 takes over $2 seconds, in hundredths of a percent of
# one core.
cpu_permyriad() {
  local before after started elapsed_ns
  before=$(cpu_ticks "$1") || return 1
  started=$(date +%s%N)
  sleep "$2"
  after=$(cpu_ticks "$1") || return 1
  elapsed_ns=$(($(date +%s%N) - started))
  echo $(((after - before) * 1000000000 * 10000 / $(getconf CLK_TCK) / elapsed_ns))
}

# 7. The viewer: the map in blocks beside its panel as text, keys that move in time,
#    playing, the processor it costs paused and playing, and the end by q.
name=viewer
if start_viewer "$name"; then
  screen=$(tm capture-pane -p -t "$session")
  for text in 'AFRICA.NET' 'FACTORY STORE         0' 'PAUSED   2 TP/S' 'TRUCK  FROM    TO LOAD' \
    '? HELP   Q LEAVE' '♦──────' '▀'; do
    grep -qF "$text" <<<"$screen" || fail "the viewer's screen lacks \"$text\""
  done
  pid=$(cat "$work/$name.pid")
  if [[ -r /proc/$pid/stat ]]; then
    permyriad=$(cpu_permyriad "$pid" 3)
    printf 'viewer paused: %d.%02d%% of one core\n' $((permyriad / 100)) $((permyriad % 100))
    ((permyriad <= 300)) || fail "the paused viewer costs more than 3% of a core"
  fi
  tm send-keys -t "$session" Right Right
  wait_for_text 'TIME POINT   4    07.45' && echo "ok: the viewer steps with Right"
  tm send-keys -t "$session" -l '57'
  wait_for_text 'GO TO TIME POINT 57' && tm send-keys -t "$session" Enter
  wait_for_text 'TIME POINT  57    12.10' && echo "ok: the viewer jumps to a typed time point"
  tm send-keys -t "$session" Left
  wait_for_text 'TIME POINT  56    12.05' && echo "ok: the viewer steps back with Left"
  tm send-keys -t "$session" Tab
  wait_for_text '►   1' && echo "ok: Tab selects truck 1"
  tm send-keys -t "$session" -l '+++ '
  if wait_for_text 'PLAYING 16 TP/S'; then
    if [[ -r /proc/$pid/stat ]]; then
      permyriad=$(cpu_permyriad "$pid" 2)
      printf 'viewer playing at 16 tp/s: %d.%02d%% of one core\n' $((permyriad / 100)) $((permyriad % 100))
    fi
    wait_for_text 'TIME POINT 100' && wait_for_text 'PAUSED  16 TP/S' &&
      echo "ok: the viewer plays to time point 100 and stops"
  fi
  tm send-keys -t "$session" q
  check_given_back "$name" 0
else
  fail "the viewer did not show its first time point"
fi

# 8. Ctrl+Z suspends: the shell gets the terminal back in its own modes; fg takes it again
#    and redraws the screen as it was.
if start_program suspend truecolor; then
  tm send-keys -t "$session" 1 Enter
  wait_for_text 'PRESS ANY KEY TO CONTINUE'
  tm send-keys -t "$session" C-z
  if wait_for_text 'Stopped'; then
    screen=$(tm capture-pane -p -t "$session")
    grep -qF 'PRESS ANY KEY TO CONTINUE' <<<"$screen" && fail "suspend: the program's screen still shows"
    tm send-keys -t "$session" -l "stty -g >$work/suspend.during"
    tm send-keys -t "$session" Enter
    wait_for_file "$work/suspend.during"
    cmp -s "$work/suspend.before" "$work/suspend.during" ||
      fail "suspend: the terminal's modes while stopped differ from before"
    tm send-keys -t "$session" -l fg
    tm send-keys -t "$session" Enter
    check_screen loaded && echo "ok: Ctrl+Z suspended and fg redrew the screen"
  fi
  tm send-keys -t "$session" x
  wait_for_text 'EXIT PROGRAMME'
  tm send-keys -t "$session" E
  for _ in $(seq $((UI_WAIT_SECONDS * 10))); do
    kill -0 "$(cat "$work/suspend.pid")" 2>/dev/null || break
    sleep 0.1
  done
  # The shell went on with its command line when the program stopped (status 148, a
  # stopped job); fg brought the program back, and its end gave the terminal back again.
  check_given_back suspend 148
fi

# 9. A terminal that answers none of the start-up questions: the title screen comes within
#    the wait for answers, and the map comes in character cells.
cat >"$work/silent.py" <<'PYTHON'
import os, pty, select, sys, time

binary, data = sys.argv[1:3]
pid, fd = pty.fork()
if pid == 0:
    os.environ.update(TERM="xterm-256color", COLORTERM="truecolor")
    os.execv(binary, [binary, "--ui", "terminal", "--mute", "--data", data])
started, out = time.monotonic(), b""


def read_until(text, limit):
    global out
    deadline = time.monotonic() + limit
    while text not in out and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
    return text in out


problems = []
if not read_until(b"FILE INPUT SECTION", 5):
    problems.append("no title screen")
took = time.monotonic() - started
if took > 2.0:
    problems.append("the title screen took %.2f s" % took)
if b"\x1b[c" not in out:
    problems.append("the terminal was not asked")
for keys, text in ((b"1\r", b"PRESS ANY KEY"), (b"x", b"EXIT PROGRAMME"), (b"F", b"TIMEPOINT")):
    os.write(fd, keys)
    if not read_until(text, 10):
        problems.append("no " + text.decode())
        break
if b"\x1bP" in out or b"\x1b_G" in out.split(b"\x1b[c", 1)[-1]:
    problems.append("pixels sent to a terminal that never said it takes them")
if "\u2580".encode() not in out and "\u2584".encode() not in out:
    problems.append("no block characters")
os.write(fd, b"\x03")
os.waitpid(pid, 0)
print("; ".join(problems) if problems else "ok: a silent terminal got the title in %.2f s and the map in cells" % took)
sys.exit(1 if problems else 0)
PYTHON
if ! timeout 60 python3 "$work/silent.py" "$binary" "$data_dir"; then
  fail "a terminal that does not answer is not served in time"
fi

# 10. The viewer with the mouse: a click on a truck's row selects it, the wheel over the map
#     zooms; Ctrl+Z and fg in the viewer; mouse reports are off again at the end.
name=viewmouse
if start_viewer "$name"; then
  [[ $(tm display -p -t "$session" '#{mouse_any_flag}') == 1 ]] || fail "the viewer did not ask for the mouse"
  # The truck list's header, and the row of truck 2 two rows below it.
  header=$(tm capture-pane -p -t "$session" | grep -n 'TRUCK  FROM' | head -1)
  row=$((${header%%:*} + 2))
  line=${header#*:}
  prefix=${line%%TRUCK  FROM*}
  column=$((${#prefix} + 5))
  tm send-keys -t "$session" -l $'\e'"[<0;$column;${row}M"$'\e'"[<0;$column;${row}m"
  wait_for_text '►   2' && echo "ok: a click on its row selects truck 2"
  tm send-keys -t "$session" -l $'\e[<64;20;12M'
  wait_for_text 'ZOOM 2X' && echo "ok: the wheel over the map zooms in"
  tm send-keys -t "$session" C-z
  if wait_for_text 'Stopped'; then
    [[ $(tm display -p -t "$session" '#{mouse_any_flag}') == 0 ]] ||
      fail "mouse reports stay on while the viewer is stopped"
    tm send-keys -t "$session" -l fg
    tm send-keys -t "$session" Enter
    wait_for_text 'ZOOM 2X' && echo "ok: Ctrl+Z and fg in the viewer"
    [[ $(tm display -p -t "$session" '#{mouse_any_flag}') == 1 ]] ||
      fail "mouse reports are not back after fg"
  fi
  tm send-keys -t "$session" q
  for _ in $(seq $((UI_WAIT_SECONDS * 10))); do
    kill -0 "$(cat "$work/$name.pid")" 2>/dev/null || break
    sleep 0.1
  done
  check_given_back "$name" 148
  [[ $(tm display -p -t "$session" '#{mouse_any_flag}') == 0 ]] || fail "mouse reports stay on after the viewer"
else
  fail "the viewer did not show its first time point"
fi

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all terminal checks passed"
