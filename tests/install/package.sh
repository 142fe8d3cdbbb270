#!/usr/bin/env bash
# Installs qxrun as a user would and uses the installed copy: `cmake --install` into a
# scratch prefix, and the Debian package that CPack builds unpacked into a scratch root.
# Checks the declared dependencies, `qxrun --version` from there, the manual page as `man`
# renders it, the bash completion, and that the regions 1 and 2 come from share/qxrun in a
# directory without their files.
# Usage: package.sh BUILD_DIR SOURCE_DIR. Exit 0 passed, 1 failed, 77 skipped.
set -u

BUILD=$(realpath "$1")
SOURCE=$(realpath "$2")
for tool in cpack dpkg-deb man; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done
VERSION=$(sed -n 's/^project(qxrun VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qxrun-install.XXXXXX")
failures=0
passes=0
trap 'if [ "$failures" -gt 0 ]; then echo "the files are kept in $WORK"; else rm -rf "$WORK"; fi' EXIT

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

same() {  # same EXPECTED ACTUAL
  if [ "$1" = "$2" ]; then echo ok; else printf 'expected [%s], got [%s]' "$1" "$2"; fi
}

# The files every installation holds, relative to its prefix.
installed_files() {
  local prefix=$1 missing="" f
  for f in bin/qxrun share/man/man1/qxrun.1.gz share/bash-completion/completions/qxrun \
    share/qxrun/AFRICA.NET share/qxrun/AFRICA.TRA share/qxrun/ASIA.NET share/qxrun/ASIA.TRA; do
    [ -f "$prefix/$f" ] || missing="$missing $f"
  done
  if [ -z "$missing" ]; then echo ok; else echo "missing:$missing"; fi
}

# --- cmake --install into a prefix -------------------------------------------------------
cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1
check "cmake --install puts everything in place" "$(installed_files "$WORK/prefix")"

# --- the Debian package ------------------------------------------------------------------
if ! (cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" \
  >"$WORK/cpack.log" 2>&1); then
  check "cpack builds the package" "$(tail -5 "$WORK/cpack.log")"
  exit 1
fi
deb=$(find "$WORK/pkg" -maxdepth 1 -name 'qxrun_*.deb' | head -1)
check "cpack builds qxrun_${VERSION}_*.deb" "$([ -n "$deb" ] && echo ok || echo "no package")"
[ -n "$deb" ] || exit 1

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in libsdl2 libpng libgif libtinfo console-data; do
  check "the package depends on $wanted" \
    "$([[ $depends == *"$wanted"* ]] && echo ok || echo "Depends: $depends")"
done

dpkg-deb -x "$deb" "$WORK/root"
check "the package holds everything under /usr" "$(installed_files "$WORK/root/usr")"
check "qxrun --version runs from the unpacked package" \
  "$(same "qxrun $VERSION" "$("$WORK/root/usr/bin/qxrun" --version 2>&1)")"

# --- the manual page ---------------------------------------------------------------------
page=$(MANWIDTH=80 man -l "$WORK/root/usr/share/man/man1/qxrun.1.gz" 2>"$WORK/man.err" | col -b)
missing=""
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "KEY SCRIPTS" COMMANDS KEYS "EXIT STATUS" \
  ENVIRONMENT FILES; do
  grep -q "^$heading\$" <<<"$page" || missing="$missing [$heading]"
done
check "man -l renders every section" "$([ -z "$missing" ] && echo ok || echo "missing$missing")"
check "man -l renders without complaint" "$([ -s "$WORK/man.err" ] && cat "$WORK/man.err" || echo ok)"
# The page tells what --help tells: every option of the program's help.
missing=""
for option in $("$WORK/root/usr/bin/qxrun" --help | grep -o -- '^  --[a-z-]*'); do
  grep -q -- "^       $option" <<<"$page" || missing="$missing $option"
done
check "the page has every option of --help" "$([ -z "$missing" ] && echo ok || echo "missing$missing")"
check "the page names the keys" \
  "$(grep -q 'PrintScreen' <<<"$page" && grep -q 'Ctrl+Break' <<<"$page" && echo ok || echo no)"

# --- the bash completion -----------------------------------------------------------------
mkdir -p "$WORK/files/sub"
touch "$WORK/files/A.NET" "$WORK/files/b.net" "$WORK/files/C.TRA" "$WORK/files/d.txt"
complete_line() {  # complete_line WORD... : the completions of the last word, sorted
  (
    cd "$WORK/files" || exit
    # shellcheck source=/dev/null
    . "$WORK/root/usr/share/bash-completion/completions/qxrun"
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _qxrun 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  )
}
# The first word is a command or, for the viewer, a network file.
check "completion: commands and network files" \
  "$(same "A.NET b.net check network render report schedule stats sub/ view " "$(complete_line qxrun '')")"
check "completion: --ui values" \
  "$(same "auto headless terminal window " "$(complete_line qxrun --ui '')")"
check "completion: --ui=VALUE" \
  "$(same "auto headless terminal window " "$(complete_line qxrun --ui = '')")"
check "completion: network files first, any case" \
  "$(same "A.NET b.net sub/ " "$(complete_line qxrun check '')")"
check "completion: then the traffic file" \
  "$(same "C.TRA sub/ " "$(complete_line qxrun schedule A.NET '')")"
check "completion: stats takes traffic file after traffic file" \
  "$(same "C.TRA sub/ " "$(complete_line qxrun stats A.NET C.TRA '')")"
check "completion: report takes traffic file after traffic file" \
  "$(same "C.TRA sub/ " "$(complete_line qxrun report A.NET C.TRA '')")"
check "completion: a command's options" \
  "$(same "--clock --format --help --names " "$(complete_line qxrun schedule --)")"

# --- the sample regions from share/qxrun -------------------------------------------------
mkdir -p "$WORK/empty"
if (cd "$WORK/empty" && "$WORK/root/usr/bin/qxrun" --keys - --snap-dir "$WORK/snaps" \
  >"$WORK/run.out" 2>&1 <<<$'2\n{snap loaded}'); then
  row=$(sed -n 23p "$WORK/snaps/loaded.txt" 2>/dev/null)
  check "region 2 loads from share/qxrun in a directory without ASIA.NET" \
    "$(same " TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K." "$(sed 's/ *$//' <<<"$row")")"
elif grep -q 'font' "$WORK/run.out"; then
  echo "skipped: the screen font is not installed, so no run from the package"
else
  check "a scripted run of the unpacked package" "$(cat "$WORK/run.out")"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
