#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/Host.h"
#include "host/HostOptions.h"

// The window and the terminal hosts are modules (plug-ins), loaded only when one of them is
// to run, so that a batch command or a scripted run never loads their libraries. Each module
// defines this one function.
extern "C" qx::Host* qxrunMakeHost(const qx::HostOptions& options, std::string& whyNot);

namespace qx {

// Where the program's modules are, as an absolute path: lib/qxrun beside the bin directory
// that holds the program (as installed: /usr/bin/qxrun, /usr/lib/qxrun/), or, for the program
// of the build tree, the build tree's own directory. Empty, with the reason in `whyNot`,
// when the program cannot find itself.
std::filesystem::path hostModuleDirectory(std::string& whyNot);

// Loads the module `name` (qxrun-NAME.so in hostModuleDirectory()) and makes its host, or
// gives nullptr with the reason in `whyNot`. The module stays loaded to the end.
std::unique_ptr<Host> loadHostModule(const std::string& name, const HostOptions& options,
                                     std::string& whyNot);

// The same from `directory`. A module runs as whoever starts the program, so it is loaded
// only when neither it nor its directory can be changed by anyone else: each must belong to
// root or to the caller and be writable by no group and no other user, and the module must
// be a regular file (no link).
std::unique_ptr<Host> loadHostModuleFrom(const std::filesystem::path& directory,
                                         const std::string& name, const HostOptions& options,
                                         std::string& whyNot);

}  // namespace qx
