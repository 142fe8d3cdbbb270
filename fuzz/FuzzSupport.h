#pragma once

// What the fuzz targets share: a private scratch directory for the input as a file, since
// the loaders read named files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx::fuzz {

// The process's scratch directory, made on first use and removed at exit.
const std::string& scratchDirectory();

// Writes `bytes` to the file `name` in the scratch directory and returns its path.
std::string writeScratchFile(const std::string& name, std::string_view bytes);

// Writes an input of a network file, a line "@@TRAFFIC@@" and a traffic file as REGION.NET
// and REGION.TRA in the scratch directory; false, writing nothing, when the line is missing.
bool writeRegionFiles(std::string_view input);

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qx::fuzz
