#pragma once

#include <string>
#include <vector>

namespace qx {

// A batch command: one of the command table's commands other than the viewer, which takes
// the program's options.
bool isBatchCommand(const std::string& name);

// Runs the batch command `args[0]` with the rest of `args`: its options read into the
// command's own options, its files counted, then the command itself. A mistake on the line
// is a UsageError; the status is the command's.
int runBatchCommand(const std::vector<std::string>& args);

}  // namespace qx
