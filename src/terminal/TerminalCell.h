#pragma once

#include <cstdint>

namespace qx {

// One character cell of the terminal: a character and colour numbers 0 to 15.
struct TerminalCell {
  char32_t character = U' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;

  bool operator==(const TerminalCell&) const = default;
};

}  // namespace qx
