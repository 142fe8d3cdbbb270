#pragma once

#include <memory>
#include <string>

#include "host/Host.h"
#include "host/HostOptions.h"

// The window and the terminal hosts are modules beside the program, loaded only when one of
// them is to run, so that a batch command or a scripted run never loads their libraries.
// Each module defines this one function.
extern "C" qx::Host* qxrunMakeHost(const qx::HostOptions& options, std::string& whyNot);

namespace qx {

// Loads the module `name` (qxrun-NAME.so in the program's own directory) and makes its host,
// or gives nullptr with the reason in `whyNot`. The module stays loaded to the end.
std::unique_ptr<Host> loadHostModule(const std::string& name, const HostOptions& options,
                                     std::string& whyNot);

}  // namespace qx
