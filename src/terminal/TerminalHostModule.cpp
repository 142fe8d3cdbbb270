// The terminal host as a module the program loads when it runs in the terminal.

#include <exception>

#include "host/HostModule.h"
#include "terminal/TerminalHost.h"

extern "C" qx::Host* qxrunMakeHost(const qx::HostOptions& options, std::string& whyNot) {
  try {
    return qx::makeTerminalHost(options, whyNot).release();
  } catch (const std::exception& error) {
    whyNot = error.what();
    return nullptr;
  }
}
