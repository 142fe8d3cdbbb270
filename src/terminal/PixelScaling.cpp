#include "terminal/PixelScaling.h"

#include <algorithm>
#include <cstddef>

namespace qx {
namespace {

constexpr int pictureWidth = GraphicsSurface::width;
constexpr int pictureHeight = GraphicsSurface::height;

}  // namespace

IndexedImage scaledPart(const GraphicsSurface::Picture& picture, int x, int y, int width,
                        int height, int toWidth, int toHeight) {
  IndexedImage image;
  image.width = std::max(toWidth, 0);
  image.height = std::max(toHeight, 0);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  if (image.pixels.empty() || width <= 0 || height <= 0) return image;
  std::vector<int> columns(static_cast<std::size_t>(image.width));
  for (int tx = 0; tx < image.width; ++tx) {
    const long source = x + (static_cast<long>(2 * tx + 1) * width) / (2L * image.width);
    columns[static_cast<std::size_t>(tx)] = static_cast<int>(std::clamp(source, 0L, 639L));
  }
  for (int ty = 0; ty < image.height; ++ty) {
    const long source = y + (static_cast<long>(2 * ty + 1) * height) / (2L * image.height);
    const std::size_t row = static_cast<std::size_t>(std::clamp(source, 0L, 479L)) * pictureWidth;
    std::uint8_t* out = &image.pixels[static_cast<std::size_t>(ty) * image.width];
    for (int tx = 0; tx < image.width; ++tx) {
      out[tx] = picture[row + static_cast<std::size_t>(columns[static_cast<std::size_t>(tx)])] & 15;
    }
  }
  return image;
}

IndexedImage partOfScaled(const GraphicsSurface::Picture& picture, int scaledWidth,
                          int scaledHeight, int left, int top, int width, int height) {
  IndexedImage part;
  part.width = width;
  part.height = height;
  part.pixels.resize(static_cast<std::size_t>(part.width) * part.height);
  for (int ty = 0; ty < part.height; ++ty) {
    const long sy = static_cast<long>(2 * (top + ty) + 1) * pictureHeight / (2L * scaledHeight);
    for (int tx = 0; tx < part.width; ++tx) {
      const long sx = static_cast<long>(2 * (left + tx) + 1) * pictureWidth / (2L * scaledWidth);
      part.pixels[static_cast<std::size_t>(ty) * part.width + tx] =
          picture[static_cast<std::size_t>(std::min(sy, 479L)) * pictureWidth +
                  static_cast<std::size_t>(std::min(sx, 639L))] &
          15;
    }
  }
  return part;
}

PixelLayout pixelLayout(int columns, int rows, int cellWidth, int cellHeight, bool spareLastRow) {
  PixelLayout layout;
  const int usableRows = std::max(rows - (spareLastRow ? 1 : 0), 0);
  if (columns <= 0 || usableRows <= 0 || cellWidth <= 0 || cellHeight <= 0) return layout;
  const long width = static_cast<long>(columns) * cellWidth;
  const long height = static_cast<long>(usableRows) * cellHeight;
  if (width * pictureHeight <= height * pictureWidth) {
    layout.pixelWidth = static_cast<int>(width);
    layout.pixelHeight = static_cast<int>(width * pictureHeight / pictureWidth);
  } else {
    layout.pixelHeight = static_cast<int>(height);
    layout.pixelWidth = static_cast<int>(height * pictureWidth / pictureHeight);
  }
  layout.columns = (layout.pixelWidth + cellWidth - 1) / cellWidth;
  layout.rows = (layout.pixelHeight + cellHeight - 1) / cellHeight;
  layout.left = 1 + (columns - layout.columns) / 2;
  layout.top = 1 + (usableRows - layout.rows) / 2;
  return layout;
}

}  // namespace qx
