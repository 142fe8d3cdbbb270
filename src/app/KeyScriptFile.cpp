#include "app/KeyScriptFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/CommandLine.h"
#include "files/KernelFiles.h"

namespace qx {

std::string readKeyScriptFile(const std::string& file) {
  std::FILE* in = stdin;
  if (file != "-") {
    // A directory opens like a file but reads as nothing, which would pass for an empty script.
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
      throw UsageError{"cannot read the key script " + file + ": it is a directory"};
    }
    in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) throw UsageError{"cannot read the key script " + file};
    if (isKernelFile(fileno(in))) {
      std::fclose(in);
      throw UsageError{"cannot read the key script " + file + ": not a regular file"};
    }
  }
  std::string text;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (failed) throw UsageError{"cannot read the key script " + file};
  text.shrink_to_fit();
  return text;
}

}  // namespace qx
