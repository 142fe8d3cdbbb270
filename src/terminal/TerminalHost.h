#pragma once

#include <memory>
#include <string>

#include "host/Host.h"
#include "host/HostOptions.h"

namespace qx {

// The terminal host on standard input and output, or nullptr (with the reason in `whyNot`)
// when they are not a usable terminal.
std::unique_ptr<Host> makeTerminalHost(const HostOptions& options, std::string& whyNot);

}  // namespace qx
