#include "network/RunKey.h"

#include <sys/random.h>

#include <chrono>

namespace qx {

std::uint64_t runKey() {
  static const std::uint64_t key = [] {
    std::uint64_t drawn = 0;
    if (::getrandom(&drawn, sizeof drawn, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof drawn)) {
      // No random source yet: the clock and where the program was loaded differ from run to
      // run.
      drawn =
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          reinterpret_cast<std::uintptr_t>(&drawn);
    }
    return drawn;
  }();
  return key;
}

}  // namespace qx
