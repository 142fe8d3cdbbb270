#pragma once

#include <array>
#include <cstdint>

namespace qx {

// One character cell of the text screen: a code page 437 character and its colours.
struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;

  bool operator==(const TextCell&) const = default;
};

// The 80 x 25 text screen as it stands: cells, border colour. Rows and columns count from 1.
struct TextScreen {
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  std::array<TextCell, rows * columns> cells{};
  int border = 0;

  TextCell& cell(int row, int column) { return cells[(row - 1) * columns + (column - 1)]; }
  const TextCell& cell(int row, int column) const {
    return cells[(row - 1) * columns + (column - 1)];
  }
};

}  // namespace qx
