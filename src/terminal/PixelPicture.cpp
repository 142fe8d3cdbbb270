#include "terminal/PixelPicture.h"

#include <algorithm>
#include <cstddef>

#include "screen/IndexedImage.h"
#include "terminal/KittyGraphics.h"
#include "terminal/Sixel.h"

namespace qx {
namespace {

constexpr int pictureWidth = GraphicsSurface::width;
constexpr int pictureHeight = GraphicsSurface::height;
// The kitty picture is sent in bands of one text row of the graphics screen.
constexpr int kittyBandHeight = 16;

void appendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

}  // namespace

void PixelPicture::setCellSize(int cellWidth, int cellHeight) {
  if (cellWidth == cellWidth_ && cellHeight == cellHeight_) return;
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  invalidate();
}

std::string PixelPicture::update(const GraphicsSurface::Picture& picture, int columns, int rows) {
  std::string out;
  const bool sixel = protocol_ == GraphicsProtocol::sixel;
  // Kitty scales the picture itself: the cell size only shapes the layout, and a guess
  // of 1 : 2 serves where the terminal did not tell it.
  const int cellWidth = cellWidth_ > 0 ? cellWidth_ : 8;
  const int cellHeight = cellHeight_ > 0 ? cellHeight_ : 16;
  const PixelLayout layout = pixelLayout(columns, rows, cellWidth, cellHeight, sixel);
  if (layout.columns == 0 || layout.rows == 0) return out;
  const bool moved = layout.left != layout_.left || layout.top != layout_.top ||
                     layout.pixelWidth != layout_.pixelWidth ||
                     layout.pixelHeight != layout_.pixelHeight;
  if (moved) shown_.reset();
  layout_ = layout;
  // Without patches: the whole image again, in place of the old one.
  if (shown_ && !sixel && !patches_ && *shown_ != picture) shown_.reset();

  if (!shown_) {
    appendCursorMove(out, layout.top, layout.left);
    if (sixel) {
      out += sixelImage(scaledPart(picture, 0, 0, pictureWidth, pictureHeight, layout.pixelWidth,
                                   layout.pixelHeight));
    } else {
      IndexedImage whole;
      whole.width = pictureWidth;
      whole.height = pictureHeight;
      whole.pixels.assign(picture.begin(), picture.end());
      // An image still stored from before (a new size, a redraw) goes first, placement and all.
      if (placed_) out.insert(0, kittyRemove(kittyImageId));
      out += kittyShow(whole, kittyImageId, layout.columns, layout.rows);
      placed_ = true;
    }
    shown_ = picture;
    return out;
  }

  // Bands of source rows: one cell row of the terminal for sixel (patches go where a cell
  // begins), one text row of the graphics screen for kitty.
  const int bands = sixel ? layout.rows : pictureHeight / kittyBandHeight;
  for (int band = 0; band < bands; ++band) {
    int targetTop = 0, targetBottom = 0, sourceTop, sourceBottom;
    if (sixel) {
      targetTop = band * cellHeight;
      targetBottom = std::min((band + 1) * cellHeight, layout.pixelHeight);
      sourceTop = static_cast<int>(static_cast<long>(2 * targetTop + 1) * pictureHeight /
                                   (2L * layout.pixelHeight));
      sourceBottom = static_cast<int>(static_cast<long>(2 * targetBottom - 1) * pictureHeight /
                                      (2L * layout.pixelHeight)) +
                     1;
    } else {
      sourceTop = band * kittyBandHeight;
      sourceBottom = sourceTop + kittyBandHeight;
    }
    sourceBottom = std::min(sourceBottom, pictureHeight);
    int first = pictureWidth, last = -1;
    for (int y = sourceTop; y < sourceBottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * pictureWidth;
      for (int x = 0; x < pictureWidth; ++x) {
        if (picture[row + x] != (*shown_)[row + x]) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    if (last < 0) continue;
    if (sixel) {
      // The cells that show the changed source columns.
      const int fromX =
          static_cast<int>(static_cast<long>(first) * layout.pixelWidth / pictureWidth);
      const int toX = static_cast<int>(std::min<long>(
          static_cast<long>(last + 1) * layout.pixelWidth / pictureWidth + 1, layout.pixelWidth));
      const int firstCell = fromX / cellWidth;
      const int lastCell = std::max(toX - 1, fromX) / cellWidth;
      const int left = firstCell * cellWidth;
      const int right = std::min((lastCell + 1) * cellWidth, layout.pixelWidth);
      // Scale the whole picture's geometry, then cut: the patch matches the first image.
      const IndexedImage part = partOfScaled(picture, layout.pixelWidth, layout.pixelHeight, left,
                                             targetTop, right - left, targetBottom - targetTop);
      appendCursorMove(out, layout.top + band, layout.left + firstCell);
      out += sixelImage(part);
    } else {
      IndexedImage part;
      part.width = last + 1 - first;
      part.height = sourceBottom - sourceTop;
      part.pixels.reserve(static_cast<std::size_t>(part.width) * part.height);
      for (int y = sourceTop; y < sourceBottom; ++y) {
        const auto row = picture.begin() + static_cast<long>(y) * pictureWidth;
        part.pixels.insert(part.pixels.end(), row + first, row + last + 1);
      }
      out += kittyPatch(part, kittyImageId, first, sourceTop);
    }
  }
  shown_ = picture;
  return out;
}

std::string PixelPicture::remove() {
  std::string out;
  if (protocol_ == GraphicsProtocol::kitty && placed_) out = kittyRemove(kittyImageId);
  if (protocol_ == GraphicsProtocol::sixel && shown_) out = "\x1b[0m\x1b[2J";
  placed_ = false;
  layout_ = PixelLayout{};
  shown_.reset();
  return out;
}

}  // namespace qx
