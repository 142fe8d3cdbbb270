#pragma once

// The viewer's text: written into the graphics screen's text cells, which every host shows
// (a terminal as characters).

#include <cstdint>
#include <string>

#include "screen/GraphicsSurface.h"

namespace qx::viewerText {

// `text` cut or padded with blanks to `width` characters.
inline std::string fitted(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// `text` (code page 437) from row `row`, column `column` on, in `colour`.
inline void write(GraphicsSurface& surface, int row, int column, const std::string& text,
                  int colour) {
  surface.setTextColour(colour);
  for (std::size_t i = 0; i < text.size(); ++i) {
    surface.paintScreenCell(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]));
  }
}

}  // namespace qx::viewerText
