#!/usr/bin/env bash
# The floors hold: with the include directory of a folder's library, a header of a floor
# below compiles and a header of a floor above or beside does not.
# Usage: check.sh COMPILER FLOORS_DIR
set -uo pipefail
compiler=$1 floors=$2
fails=0
try() {  # folder, header, expected outcome (pass|fail)
  if printf '#include "%s"\n' "$2" | "$compiler" -std=c++20 -fsyntax-only -I "$floors/$1" -x c++ - 2>/dev/null; then
    got=pass
  else
    got=fail
  fi
  if [ "$got" != "$3" ]; then
    echo "floors: $1 including $2 should $3, did $got" >&2
    fails=1
  fi
}
try console host/Host.h pass
try console screen/Display.h pass
try console shell/Shell.h fail
try console network/Network.h fail
try screen host/Host.h fail
try host console/TextConsole.h fail
try network traffic/TruckSchedule.h fail
try traffic mapview/MapView.h fail
try shell batch/Batch.h fail
try shell image/PngFile.h fail
try terminal window/WindowHost.h fail
try terminal image/PngFile.h fail
try terminal screen/IndexedImage.h pass
try batch image/PngFile.h pass
try batch shell/Shell.h fail
exit $fails
