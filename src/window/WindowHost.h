#pragma once

#include <memory>
#include <string>

#include "host/Host.h"
#include "host/HostOptions.h"

namespace qx {

// The desktop window host, or nullptr (with the reason in `whyNot`) when no display can be
// opened.
std::unique_ptr<Host> makeWindowHost(const HostOptions& options, std::string& whyNot);

}  // namespace qx
