#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/DataDirectory.h"

namespace qx {

// A file the command reads: the name the user gave and the file that name opens.
struct InputFile {
  std::string name;
  std::filesystem::path path;
};

// A data file (network, traffic) as the loaders find it in `directory`, letter case and all.
InputFile dataInput(const std::string& name, const DataDirectory& directory = DataDirectory("."));

// Any other file opened as named (a key script, a font).
InputFile plainInput(const std::string& name);

// Refuses to let an output replace what the command reads: the first of `outputs` that is
// the same file as one of `inputs` (the same device and inode, so hard links and symbolic
// links are found too), told as "OUTPUT: would overwrite the input INPUT"; nullopt when
// none is. Outputs that do not exist yet, and inputs that are not there, clash with nothing.
// Called before anything is written.
std::optional<std::string> outputOverInput(const std::vector<std::string>& outputs,
                                           const std::vector<InputFile>& inputs);

}  // namespace qx
