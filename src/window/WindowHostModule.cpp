// The window host as a module the program loads when it opens a window.

#include <exception>

#include "host/HostModule.h"
#include "window/WindowHost.h"

extern "C" qx::Host* qxrunMakeHost(const qx::HostOptions& options, std::string& whyNot) {
  try {
    return qx::makeWindowHost(options, whyNot).release();
  } catch (const std::exception& error) {
    whyNot = error.what();
    return nullptr;
  }
}
