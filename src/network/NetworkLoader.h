#pragma once

#include <string>

#include "console/TextConsole.h"
#include "files/DataDirectory.h"
#include "files/DataProblems.h"
#include "network/Network.h"

namespace qx {

// Reads the network file `fileName` into `network` (which must be empty), makes the return
// links and prints the progress lines on `console` (none when it is null). Throws
// qx::Failure; the file is closed by then. `problems`, when given, hears of data that is
// taken as it comes although it names nothing.
void loadNetwork(const std::string& fileName, Network& network, const DataDirectory& dataDirectory,
                 TextConsole* console, const DataProblems& problems = {});

}  // namespace qx
