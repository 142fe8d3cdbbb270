#include "host/HostModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace qx {

std::unique_ptr<Host> loadHostModule(const std::string& name, const HostOptions& options,
                                     std::string& whyNot) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    whyNot = "cannot find the program's own directory: " + error.message();
    return nullptr;
  }
  const std::filesystem::path module = program.parent_path() / ("qxrun-" + name + ".so");
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    whyNot =
        "cannot load " + module.string() + (reason != nullptr ? std::string(": ") + reason : "");
    return nullptr;
  }
  auto* make = reinterpret_cast<decltype(&qxrunMakeHost)>(::dlsym(handle, "qxrunMakeHost"));
  if (make == nullptr) {
    whyNot = module.string() + " is no qxrun host module";
    return nullptr;
  }
  return std::unique_ptr<Host>(make(options, whyNot));
}

}  // namespace qx
