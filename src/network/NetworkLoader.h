#pragma once

#include <string>

#include "base/Rounding.h"

#include "files/DataDirectory.h"
#include "files/DataProblems.h"
#include "files/ProgressLines.h"
#include "network/Network.h"

namespace qx {

// The whole number nearest to `number` (halves to the even neighbour), as roundToWhole gives
// it: the numbers of nodes, links, trucks and classes in the data files are nearly always
// whole numbers already, and those are taken as they are.
inline long long nearestWhole(float number) {
  if (number >= -1e15f && number <= 1e15f) {
    const auto whole = static_cast<long long>(number);
    if (static_cast<float>(whole) == number) return whole;
  }
  return roundToWhole(number);
}

// Reads the network file `fileName` into `network` (which must be empty), makes the return
// links and shows the progress lines on `progress` (none when it is null). Throws
// qx::Failure; the file is closed by then. `problems`, when given, hears of data that is
// taken as it comes although it names nothing.
void loadNetwork(const std::string& fileName, Network& network, const DataDirectory& dataDirectory,
                 ProgressView* progress, const DataProblems& problems = {});

}  // namespace qx
