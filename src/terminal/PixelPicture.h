#pragma once

#include <optional>
#include <string>

#include "screen/GraphicsSurface.h"
#include "terminal/PixelScaling.h"

namespace qx {

// How the graphics screen reaches the terminal: in the terminal's own pixels through the
// kitty graphics protocol or sixel, or in character cells.
enum class GraphicsProtocol { blocks, kitty, sixel };

// The graphics screen in pixels, kept between updates so that each update sends only the
// parts that changed: bands of picture rows one cell high, each from its first to its last
// changed cell.
class PixelPicture {
 public:
  // `patches`: the terminal edits a shown kitty image in place; without, every change sends
  // the whole kitty image again (sixel always sends only the changed cells).
  PixelPicture(GraphicsProtocol protocol, int cellWidth, int cellHeight, bool patches = true)
      : protocol_(protocol), cellWidth_(cellWidth), cellHeight_(cellHeight), patches_(patches) {}

  GraphicsProtocol protocol() const { return protocol_; }
  // Where the picture was last put, and the cell size it was put with.
  const PixelLayout& layout() const { return layout_; }
  int cellWidth() const { return cellWidth_ > 0 ? cellWidth_ : 8; }
  int cellHeight() const { return cellHeight_ > 0 ? cellHeight_ : 16; }
  void setCellSize(int cellWidth, int cellHeight);

  // The bytes that bring a `columns` x `rows` terminal up to date with `picture`.
  std::string update(const GraphicsSurface::Picture& picture, int columns, int rows);

  // The bytes that take the picture off the screen (the cells are redrawn after them);
  // afterwards the next update sends everything.
  std::string remove();

  // The terminal lost the picture: the next update sends all of it.
  void invalidate() { shown_.reset(); }

 private:
  GraphicsProtocol protocol_;
  int cellWidth_, cellHeight_;
  bool patches_;
  PixelLayout layout_;
  std::optional<GraphicsSurface::Picture> shown_;
  bool placed_ = false;  // a kitty image is on the screen
};

}  // namespace qx
