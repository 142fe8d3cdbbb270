#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qx::fuzz {

const std::string& scratchDirectory() {
  // Never destroyed, so that the removal at exit can still read it.
  static const std::string& directory = *[] {
    auto* pattern =
        new std::string((std::filesystem::temp_directory_path() / "qxfuzz-XXXXXX").string());
    if (::mkdtemp(pattern->data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(scratchDirectory(), error);
    });
    return pattern;
  }();
  return directory;
}

std::string writeScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = scratchDirectory() + "/" + name;
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) std::abort();
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(descriptor);
  return path;
}

bool writeRegionFiles(std::string_view input) {
  constexpr std::string_view separator = "\n@@TRAFFIC@@\n";
  const std::size_t split = input.find(separator);
  if (split == std::string_view::npos) return false;
  writeScratchFile("REGION.NET", input.substr(0, split));
  writeScratchFile("REGION.TRA", input.substr(split + separator.size()));
  return true;
}

}  // namespace qx::fuzz
