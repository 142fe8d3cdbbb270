#pragma once

#include <cstdint>
#include <vector>

namespace qx {

// A picture of colour numbers 0 to 15, row by row from the top, each row left to right.
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace qx
