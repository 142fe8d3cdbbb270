#include "window/WindowHost.h"

namespace qx {

std::unique_ptr<Host> makeWindowHost(const HostOptions&, std::string& whyNot) {
  whyNot = "the window is not built yet";
  return nullptr;
}

}  // namespace qx
