#pragma once

#include "app/ProgramOptions.h"
#include "headless/KeyScript.h"

namespace qx {

// What a scripted run writes must neither destroy itself nor what it reads: the log must not
// be one of the snapshot files (final and each of `script`'s), and neither the log nor a
// snapshot may replace the key script, the font, the viewer's region or the program's
// regions 1 and 2 in the data directory. A clash is a UsageError naming both files.
void refuseOutputClashes(const ProgramOptions& options, const KeyScript& script);

}  // namespace qx
