#!/usr/bin/env bash
# The floors hold: with the include directory of a folder's library, a header of a floor
# below compiles and a header of a floor above or beside does not. The tests of a floor have
# the same include directory and the support's: its headers need no floor above theirs.
# Usage: check.sh COMPILER FLOORS_DIR SUPPORT_DIR
set -uo pipefail
compiler=$1 floors=$2 support=$3
fails=0
try() {  # folder, header, expected outcome (pass|fail)
  if printf '#include "%s"\n' "$2" | "$compiler" -std=c++20 -fsyntax-only -I "$floors/$1" -I "$support" -x c++ - 2>/dev/null; then
    got=pass
  else
    got=fail
  fi
  if [ "$got" != "$3" ]; then
    echo "floors: $1 including $2 should $3, did $got" >&2
    fails=1
  fi
}
try base files/OutputFile.h fail
try files base/Failure.h pass
try files screen/Display.h fail
try screen files/OutputFile.h pass
try screen host/Keys.h fail
try host screen/Display.h pass
try host console/TextConsole.h fail
try console host/Keys.h pass
try console base/CodePage437.h pass
try console program/Program.h fail
try console network/Network.h fail
try console files/ProgressLines.h pass
try network files/ProgressLines.h pass
try network console/TextConsole.h fail
try network screen/Display.h fail
try network traffic/TruckSchedule.h fail
try traffic network/NetworkLoader.h pass
try traffic console/TextConsole.h fail
try traffic screen/GraphicsSurface.h fail
try traffic mapview/MapView.h fail
try mapview traffic/TruckSchedule.h pass
try mapview console/TextConsole.h pass
try mapview program/Program.h fail
try program mapview/Playback.h pass
try program batch/Batch.h fail
try program image/PngFile.h fail
try image screen/IndexedImage.h pass
try planner traffic/TruckSchedule.h pass
try planner console/TextConsole.h fail
try planner screen/Display.h fail
try planner mapview/MapView.h fail
try planner batch/Batch.h fail
try terminal window/WindowHost.h fail
try terminal image/PngFile.h fail
try terminal screen/IndexedImage.h pass
try headless image/PngFile.h pass
try headless terminal/TerminalHost.h fail
try batch image/PngFile.h pass
try batch program/Program.h fail
try batch viewer/Viewer.h fail
try viewer batch/Batch.h fail
try viewer import/Import.h fail
try import batch/Batch.h fail
try import network/EarthPlacement.h pass
try import console/TextConsole.h fail
try import screen/Display.h fail
try import traffic/TruckSchedule.h fail
try app batch/Batch.h pass
try app viewer/ViewerKeys.h pass
try app terminal/TerminalHost.h fail
# The tests' support: each header at the lowest floor that can hold it.
try base TempDirectory.h pass
try base BuiltProgram.h pass
try base ProgressRecord.h fail
try files ProgressRecord.h pass
try base ReadingWays.h fail
try files ReadingWays.h pass
try files TestSupport.h fail
try screen TestSupport.h pass
try host ConsoleCapture.h fail
try console ConsoleCapture.h pass
try traffic PlanOracle.h fail
try planner PlanOracle.h pass
try planner PlanCases.h pass
try planner ExhaustiveSearch.h pass
exit $fails
