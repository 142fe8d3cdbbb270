#pragma once

#include <string>
#include <vector>

namespace qx {

// The whole command line, `args` without the program's name: --help or --version, a batch
// command, the viewer or the program. A usage error is told here on one line (status 2);
// gives the status the program ends with.
int runCommandLine(const std::vector<std::string>& args);

}  // namespace qx
