#pragma once

#include <memory>

#include "app/ProgramOptions.h"
#include "host/Host.h"

namespace qx {

// The host that the options ask for: with a key script, the headless host that plays it
// (its snapshot directory made, the script read and checked, its outputs kept off its
// inputs; a problem there is a UsageError); else the window or the terminal, by --ui and
// by what is here. nullptr when neither can be had, with the reason told on standard error.
std::unique_ptr<Host> makeHost(const ProgramOptions& options);

}  // namespace qx
