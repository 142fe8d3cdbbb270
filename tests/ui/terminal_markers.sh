#!/usr/bin/env bash
# Every truck in the terminal's character cells: plays the whole traffic display of both
# bundled regions and of a generated region with 30 trucks in a private tmux server at
# 80 x 25, 100 x 30 and 200 x 60, and at every time point reads the pane with its colours.
# Each truck whose marker can be seen in the picture (the frames of `qxrun render`, which
# are the display's own pictures) must show in its colour within a few cells of its place
# (`qxrun schedule` gives the place), and the side panel must read as the picture's text,
# in its colours.
#
# usage: terminal_markers.sh QXRUN_BINARY SOURCE_DIR      exit 0 pass, 1 fail, 77 skipped

set -u
binary=${1:?usage: terminal_markers.sh QXRUN_BINARY SOURCE_DIR}
source_dir=${2:?usage: terminal_markers.sh QXRUN_BINARY SOURCE_DIR}
font=${QXRUN_FONT:-/usr/share/consolefonts/default8x16.psf.gz}

for tool in tmux python3 timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if [[ ! -f $font ]]; then
  echo "SKIP: no screen font at $font"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qxrun-markers-XXXXXX")
server=qxmarkers-$$
cleanup() {
  timeout 10 tmux -L "$server" kill-server >/dev/null 2>&1
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir -p "$work/data"
cp "$source_dir"/data/AFRICA.NET "$source_dir"/data/AFRICA.TRA "$source_dir"/data/ASIA.NET \
  "$source_dir"/data/ASIA.TRA "$work/data/"
regions="1:AFRICA 2:ASIA"
generator=
for candidate in "$(dirname "$binary")/genregion" "$(dirname "$binary")/tools/genregion"; do
  [[ -x $candidate ]] && generator=$candidate && break
done
if [[ -n $generator ]]; then
  if ! timeout 30 "$generator" --trucks 30 --seed 11 --name GEN30 --out "$work/data" >"$work/gen.out" 2>&1; then
    echo "FAIL: the region generator failed: $(cat "$work/gen.out")"
    exit 1
  fi
  regions+=" 3:GEN30"
else
  echo "FAIL: no region generator (genregion) built next to $binary"
  exit 1
fi

cat >"$work/markers.py" <<'PYTHON'
import csv, gzip, io, re, struct, subprocess, sys, time, zlib

server, binary, work, font_file = sys.argv[1:5]
regions = [r.split(":") for r in sys.argv[5].split()]
SIZES = [(80, 25), (100, 30), (200, 60)]
REACH = 3  # cells a marker may be moved to find a cell of its own

PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
FROM_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def tmux(*args):
    return subprocess.run(["tmux", "-L", server, *args], check=True, capture_output=True,
                          text=True, timeout=10).stdout


def cells_of(text):
    """Rows of (character, foreground, background) from capture-pane -e output."""
    rows, row, fg, bg, i = [], [], 7, 0, 0
    while i < len(text):
        c = text[i]
        if c == "\n":
            rows.append(row)
            row = []
            i += 1
        elif c == "\x1b":
            m = SGR.match(text, i)
            if not m:
                i += 1
                continue
            codes = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] or [0]
            k = 0
            while k < len(codes):
                n = codes[k]
                if n == 0:
                    fg, bg = 7, 0
                elif n in (38, 48) and k + 4 < len(codes) and codes[k + 1] == 2:
                    rgb = tuple(codes[k + 2:k + 5])
                    v = PALETTE.index(rgb) if rgb in PALETTE else -1
                    fg, bg = (v, bg) if n == 38 else (fg, v)
                    k += 4
                elif 30 <= n <= 37:
                    fg = FROM_ANSI[n - 30]
                elif 90 <= n <= 97:
                    fg = 8 + FROM_ANSI[n - 90]
                elif 40 <= n <= 47:
                    bg = FROM_ANSI[n - 40]
                elif 100 <= n <= 107:
                    bg = 8 + FROM_ANSI[n - 100]
                elif n == 39:
                    fg = 7
                elif n == 49:
                    bg = 0
                k += 1
            i = m.end()
        else:
            row.append((c, fg, bg))
            i += 1
    if row:
        rows.append(row)
    return rows


def shows(cell, colour):
    c, fg, bg = cell
    return (c != " " and fg == colour) or (c != "\u2588" and bg == colour)


def read_png(path):
    """The colour numbers of an indexed PNG of 4 or 8 bits a pixel."""
    data = open(path, "rb").read()
    i, idat, width, depth = 8, b"", 0, 8
    while i < len(data):
        n, kind = struct.unpack(">I4s", data[i:i + 8])
        if kind == b"IHDR":
            width = struct.unpack(">I", data[i + 8:i + 12])[0]
            depth = data[i + 16]
        if kind == b"IDAT":
            idat += data[i + 8:i + 8 + n]
        i += 12 + n
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    low, high = int.from_bytes(b"\x7f" * stride, "big"), int.from_bytes(b"\x80" * stride, "big")
    rows, previous = [], bytes(stride)
    for y in range(len(raw) // (stride + 1)):
        kind = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        if kind == 2:  # up: each byte plus the one above, modulo 256, all bytes at once
            a, b = int.from_bytes(line, "big"), int.from_bytes(previous, "big")
            line = (((a & low) + (b & low)) ^ ((a ^ b) & high)).to_bytes(stride, "big")
        elif kind != 0:
            out = bytearray(line)
            for x in range(stride):
                left = out[x - 1] if x else 0
                up, corner = previous[x], previous[x - 1] if x else 0
                if kind == 1:
                    out[x] = (out[x] + left) & 255
                elif kind == 3:
                    out[x] = (out[x] + (left + up) // 2) & 255
                else:  # Paeth
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                    out[x] = (out[x] + pred) & 255
            line = bytes(out)
        previous = line
        if depth == 4:  # two pixels a byte, the first in the high half
            line = bytes(v for byte in line for v in (byte >> 4, byte & 15))[:width]
        rows.append(line)
    return rows


font = gzip.open(font_file).read()
assert font[0:2] == b"\x36\x04"
glyph_size = font[3]
code_of_glyph = {}
for code in list(range(32, 127)) + list(range(128, 256)) + list(range(0, 32)) + [127]:
    code_of_glyph.setdefault(font[4 + code * glyph_size:4 + (code + 1) * glyph_size], code)


def panel_text(picture, row):
    """The characters and colours of text columns 58 to 80 of a graphics-screen row."""
    out = []
    for column in range(58, 81):
        bits, colour = bytearray(16), 0
        for y in range(16):
            line = picture[(row - 1) * 16 + y]
            for x in range(8):
                v = line[(column - 1) * 8 + x]
                if v:
                    bits[y] |= 0x80 >> x
                    colour = v
        code = code_of_glyph.get(bytes(bits), ord("?"))
        out.append((bytes([code]).decode("cp437"), colour))
    return out


def truck_colour(n):
    return 14 - (n - 1) % 14


def pixel_of(x, y):
    sx, sy = 430 / 99, 460 / 99
    return 10 + round((x - 1) * sx), 7 + round(460 - (y - 1) * sy)


LABELS = {"1": "SPRING REGION AFRICA", "2": "SPRING REGION   ASIA", "3": "       REGION  OTHER"}


def expectations(region_files, label, answer):
    """Per time point: the visible markers (truck, colour, pixel x, y) and the panel rows."""
    net, tra = region_files
    frames = work + "/frames-" + label
    subprocess.run([binary, "render", net, tra, "--out", frames, "--label", LABELS[answer]], check=True,
                   capture_output=True, timeout=120)
    schedule = subprocess.run([binary, "schedule", net, tra], check=True, capture_output=True,
                              text=True, timeout=60).stdout
    last = {}
    per_point = {}
    for row in csv.DictReader(io.StringIO(schedule)):
        k, n = int(row["timepoint"]), int(row["truck"])
        if row["x"]:
            last[n] = (float(row["x"]), float(row["y"]))
        per_point.setdefault(k, {})
        if n in last:
            per_point[k][n] = last[n]
    result = []
    for k in range(1, 101):
        picture = read_png("%s/tp%03d.png" % (frames, k))
        markers = []
        for n, (x, y) in sorted(per_point.get(k, {}).items()):
            px, py = pixel_of(x, y)
            colour = truck_colour(n)
            seen = any(0 <= px + dx < 640 and 0 <= py + dy < 480 and 10 <= px + dx <= 440 and
                       7 <= py + dy <= 467 and picture[py + dy][px + dx] == colour
                       for dx in range(-3, 4) for dy in range(-3, 4))
            if seen:
                markers.append((n, colour, px, py))
        panel = [panel_text(picture, r) for r in range(1, 26)]
        result.append((markers, panel))
    return result


def scaled(a, b, c):
    return (a * b + c // 2) // c


def layout(width, height):
    band_columns, source_width = 24, 448  # the panel from text column 57, the map left of it
    aw, ah = width - band_columns, 2 * height
    if source_width * ah >= 480 * aw:
        mw, mh = aw, min(ah, scaled(480, aw, source_width))
    else:
        mh, mw = ah, min(aw, scaled(source_width, ah, 480))
    rows = (mh + 1) // 2
    content_w, content_h = mw + band_columns, max(rows, 25)
    left = 1 + max(width - content_w, 0) // 2
    top = 1 + max(height - content_h, 0) // 2
    return left, top, mw, rows


def capture():
    return cells_of(tmux("capture-pane", "-p", "-e", "-N", "-t", "m"))


def text_of(cells):
    return ["".join(c[0] for c in row) for row in cells]


def wait_for(pattern, limit=60):
    deadline = time.monotonic() + limit
    while True:
        cells = capture()
        if any(re.search(pattern, line) for line in text_of(cells)):
            return cells
        if time.monotonic() > deadline:
            fail("the pane never showed /%s/; it shows:\n%s" % (pattern, "\n".join(text_of(cells))))
            return None
        time.sleep(0.02)


def check(cells, markers, panel, left, top, map_width, map_rows, panel_left):
    problems = []
    # The panel, characters and colours.
    for r in range(1, 26):
        row = cells[top + r - 2] if top + r - 2 < len(cells) else []
        got = row[panel_left - 1:panel_left - 1 + 23]
        want = panel[r - 1]
        got_text = "".join(c[0] for c in got)
        want_text = "".join(c for c, _ in want)
        if got_text != want_text:
            problems.append("panel row %d: |%s|, want |%s|" % (r, got_text, want_text))
        elif any(c != " " and g[1] != colour for g, (c, colour) in zip(got, want)):
            problems.append("panel row %d in the wrong colours" % r)
    # The markers.
    for n, colour, px, py in markers:
        column = left + px * map_width // 448
        row = top + py * map_rows // 480
        found = False
        for dr in range(-REACH, REACH + 1):
            for dc in range(-REACH, REACH + 1):
                r, c = row + dr, column + dc
                if not (top <= r < top + map_rows and left <= c < left + map_width):
                    continue
                if r - 1 < len(cells) and c - 1 < len(cells[r - 1]) and shows(cells[r - 1][c - 1], colour):
                    found = True
        if not found:
            problems.append("truck %d (colour %d) near cell %d,%d is not shown" % (n, colour, row, column))
    return problems


def play(width, height, answer, label, expected):
    subprocess.run(["tmux", "-L", server, "kill-session", "-t", "m"], capture_output=True, timeout=10)
    command = "env TERM=xterm-256color COLORTERM=truecolor %s --ui terminal --mute --data %s" % (
        binary, work + "/data")
    tmux("new-session", "-d", "-s", "m", "-x", str(width), "-y", str(height), command)
    if not wait_for("FILE INPUT SECTION"):
        return
    if answer == "3":
        tmux("send-keys", "-t", "m", "3", "Enter")
        time.sleep(0.2)
        tmux("send-keys", "-t", "m", "-l", label + ".NET")
        tmux("send-keys", "-t", "m", "Enter")
        time.sleep(0.2)
        tmux("send-keys", "-t", "m", "-l", label + ".TRA")
        tmux("send-keys", "-t", "m", "Enter")
    else:
        tmux("send-keys", "-t", "m", answer, "Enter")
    if not wait_for("PRESS ANY KEY TO CONTINUE"):
        return
    tmux("send-keys", "-t", "m", "x")
    if not wait_for("EXIT PROGRAMME"):
        return
    tmux("send-keys", "-t", "m", "F")
    left, top, map_width, map_rows = layout(width, height)
    panel_left = left + map_width + 1  # text column 58
    where = "%s at %dx%d" % (label, width, height)
    lost = 0
    for k in range(1, 101):
        cells = wait_for(r"TIMEPOINT: +[0-9.]+ +%d\b" % k)
        if cells is None:
            return
        markers, panel = expected[k - 1]
        # A frame may still be arriving when its clock row has come: look again for a while
        # before calling anything lost.
        settle = time.monotonic() + 10
        while True:
            problems = check(cells, markers, panel, left, top, map_width, map_rows, panel_left)
            if not problems or time.monotonic() > settle:
                break
            time.sleep(0.05)
            cells = capture()
        for problem in problems:
            fail("%s, time point %d: %s" % (where, k, problem))
        lost += len(problems)
        if k == 49:
            print("%s, time point 49: %d markers to find" % (where, len(markers)), flush=True)
        tmux("send-keys", "-t", "m", "x")
        if len(failures) > 20:
            return
    if wait_for("PRESS <E> FOR END"):
        tmux("send-keys", "-t", "m", "E")
    if wait_for("EXIT PROGRAMME"):
        tmux("send-keys", "-t", "m", "E")
    if lost == 0:
        print("ok: %s: every visible marker shows at all 100 time points" % where, flush=True)


started = time.monotonic()
expected = {}
for answer, label in regions:
    expected[label] = expectations((work + "/data/%s.NET" % label, work + "/data/%s.TRA" % label), label, answer)
tmux("-f", "/dev/null", "new-session", "-d", "-s", "keep", "-x", "80", "-y", "25", "sleep 600")
for width, height in SIZES:
    for answer, label in regions:
        play(width, height, answer, label, expected[label])
        if len(failures) > 20:
            break
print("%.1f s" % (time.monotonic() - started))
sys.exit(1 if failures else 0)
PYTHON

timeout 200 python3 "$work/markers.py" "$server" "$binary" "$work" "$font" "$regions"
status=$?
if ((status == 0)); then echo "all marker checks passed"; fi
exit $status
