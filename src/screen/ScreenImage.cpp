#include "screen/ScreenImage.h"

namespace qx {

IndexedImage imageOf(const GraphicsSurface& surface) {
  IndexedImage image;
  image.width = GraphicsSurface::width;
  image.height = GraphicsSurface::height;
  image.pixels.assign(surface.picture().begin(), surface.picture().end());
  return image;
}

IndexedImage renderDisplay(const Display& display) {
  IndexedImage image;
  if (display.graphicsShowing()) {
    return imageOf(display.graphics);
  }
  constexpr int cellWidth = Font::glyphWidth, cellHeight = Font::glyphHeight;
  image.width = TextScreen::columns * cellWidth;
  image.height = TextScreen::rows * cellHeight;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  const Font* font = display.font();
  for (int row = 1; row <= TextScreen::rows; ++row) {
    for (int column = 1; column <= TextScreen::columns; ++column) {
      const TextCell& cell = display.text.cell(row, column);
      for (int y = 0; y < cellHeight; ++y) {
        std::uint8_t* out =
            &image.pixels[static_cast<std::size_t>((row - 1) * cellHeight + y) * image.width +
                          static_cast<std::size_t>((column - 1) * cellWidth)];
        for (int x = 0; x < cellWidth; ++x) {
          bool lit = font != nullptr && font->pixel(cell.character, x, y);
          out[x] = lit ? cell.foreground : cell.background;
        }
      }
    }
  }
  return image;
}

}  // namespace qx
