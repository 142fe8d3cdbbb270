#include "terminal/TerminalHost.h"

namespace qx {

std::unique_ptr<Host> makeTerminalHost(const HostOptions&, std::string& whyNot) {
  whyNot = "the terminal host is not built yet";
  return nullptr;
}

}  // namespace qx
