#pragma once

#include <string>

namespace qx {

// The whole key script in `file` ("-": standard input), read in blocks into one text of its
// own size. A directory, a kernel file or a file that cannot be read is a UsageError.
std::string readKeyScriptFile(const std::string& file);

}  // namespace qx
