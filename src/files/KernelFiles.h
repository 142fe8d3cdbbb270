#pragma once

namespace qx {

// True when the open file `descriptor` lives on one of the kernel's own file systems (proc,
// sys, debug, trace, security, config, cgroup). Their files look regular but are views of
// the running system: reading one can wait, take away what it holds (the kernel log) or
// act on the system, so no data file, font or key script is read from them.
bool isKernelFile(int descriptor);

}  // namespace qx
