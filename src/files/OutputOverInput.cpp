#include "files/OutputOverInput.h"

#include <sys/stat.h>

namespace qx {
namespace {

struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

// The file at `path` itself (a symbolic link as the link) and the one it leads to.
std::vector<Identity> identities(const std::filesystem::path& path) {
  std::vector<Identity> found;
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) found.push_back({status.st_dev, status.st_ino});
  if (::stat(path.c_str(), &status) == 0) found.push_back({status.st_dev, status.st_ino});
  return found;
}

}  // namespace

InputFile dataInput(const std::string& name, const DataDirectory& directory) {
  return {name, directory.resolve(name).value_or(std::filesystem::path(name))};
}

InputFile plainInput(const std::string& name) {
  return {name, std::filesystem::path(name)};
}

std::optional<std::string> outputOverInput(const std::vector<std::string>& outputs,
                                           const std::vector<InputFile>& inputs) {
  std::vector<std::vector<Identity>> read;
  read.reserve(inputs.size());
  for (const InputFile& input : inputs) read.push_back(identities(input.path));
  for (const std::string& output : outputs) {
    // An output replaces a symbolic link rather than writing through it, but a link named
    // as an input is still that input.
    struct stat status {};
    if (::lstat(output.c_str(), &status) != 0) continue;
    const Identity written{status.st_dev, status.st_ino};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      for (const Identity& identity : read[i]) {
        if (identity == written) return output + ": would overwrite the input " + inputs[i].name;
      }
    }
  }
  return std::nullopt;
}

}  // namespace qx
