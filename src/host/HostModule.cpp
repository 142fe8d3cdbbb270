/*
 * Finds the directory of the host plug-ins from the program's own location, checks who could have
 * altered the directory and the module, then opens the module and has its factory function build
 * the host. Failures travel back as an empty path or a null pointer, with the reason in `whyNot`.
 */
#include "host/HostModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qx {
namespace {

// Why `path` (the module or its directory) may not be trusted, or empty when it may.
std::string distrust(const std::filesystem::path& path, bool directory) {
  struct stat status {};
  // lstat looks at the link itself, so a symbolic link fails the type test below even when it
  // leads to a regular file.
  if (::lstat(path.c_str(), &status) != 0) {
    return "cannot load " + path.string() + ": " + std::generic_category().message(errno);
  }
  if (directory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
    return "refused " + path.string() + ": not a " + (directory ? "directory" : "regular file");
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "refused " + path.string() + ": writable by others than its owner";
  }
  if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
    return "refused " + path.string() + ": owned by user " + std::to_string(status.st_uid) +
           ", neither root nor the one running qxrun";
  }
  return {};
}

}  // namespace

std::filesystem::path hostModuleDirectory(std::string& whyNot) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
  if (error) {
    whyNot = "cannot find the program's own directory: " + error.message();
    return {};
  }
#ifdef QXRUN_BUILD_MODULE_DIR
  // The program of the build tree finds the modules built beside it.
  if (program.parent_path() == std::filesystem::path(QXRUN_BUILD_MODULE_DIR)) {
    return program.parent_path();
  }
#endif
  // Two steps up drop the program's name and its directory: /opt/qx/bin/qxrun gives
  // /opt/qx/lib/qxrun.
  return (program.parent_path().parent_path() / "lib" / "qxrun").lexically_normal();
}

std::unique_ptr<Host> loadHostModule(const std::string& name, const HostOptions& options,
                                     std::string& whyNot) {
  const std::filesystem::path directory = hostModuleDirectory(whyNot);
  if (directory.empty()) return nullptr;
  return loadHostModuleFrom(directory, name, options, whyNot);
}

std::unique_ptr<Host> loadHostModuleFrom(const std::filesystem::path& directory,
                                         const std::string& name, const HostOptions& options,
                                         std::string& whyNot) {
  const std::filesystem::path module = directory / ("qxrun-" + name + ".so");
  // Both checks run before the loop starts; when both fail, the directory's reason is the one
  // reported.
  for (const std::string& reason : {distrust(directory, true), distrust(module, false)}) {
    if (!reason.empty()) {
      whyNot = reason;
      return nullptr;
    }
  }
  // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first call;
  // RTLD_LOCAL keeps the module's symbols out of the lookups of libraries loaded later.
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
  // The handle is never closed, since the host's code, its destructor included, lives in the
  // module. A null result from the factory passes through as failure.
  return std::unique_ptr<Host>(make(options, whyNot));
}

}  // namespace qx
