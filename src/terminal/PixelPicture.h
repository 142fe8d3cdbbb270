#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/GraphicsSurface.h"

namespace qx {

// How the graphics screen reaches the terminal: in the terminal's own pixels through the
// kitty graphics protocol or sixel, or in character cells.
enum class GraphicsProtocol { blocks, kitty, sixel };

// A rectangle of colour numbers, row by row.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

std::string base64(std::string_view bytes);

// The part (x, y, width, height) of the picture, scaled to `toWidth` x `toHeight` pixels:
// each pixel takes the colour of the source pixel its centre falls on.
IndexedImage scaledPart(const GraphicsSurface::Picture& picture, int x, int y, int width,
                        int height, int toWidth, int toHeight);

// Kitty graphics: the image as 24-bit RGB, zlib-compressed, in base64 chunks of at most 4096
// characters. `kittyShow` sends image `id` and places it over `columns` x `rows` cells at the
// cursor, scaled by the terminal, the cursor left where it is; `kittyPatch` overwrites the
// part at (x, y) of the shown image `id`; `kittyRemove` deletes the image and its
// placement. The terminal is asked not to answer (q=2).
std::string kittyShow(const IndexedImage& image, unsigned id, int columns, int rows);
std::string kittyPatch(const IndexedImage& part, unsigned id, int x, int y);
std::string kittyRemove(unsigned id);

// Sixel: the image at the cursor with the 16 colours in registers 0 to 15, every pixel set.
std::string sixelImage(const IndexedImage& image);

// Where the picture goes in a `columns` x `rows` terminal with cells of `cellWidth` x
// `cellHeight` pixels: the largest 4 : 3 picture that fits, centred. With `spareLastRow`
// the bottom row stays free (a sixel image that reaches it scrolls the screen).
struct PixelLayout {
  int left = 1, top = 1;      // terminal column and row of the top left cell
  int columns = 0, rows = 0;  // cells covered
  int pixelWidth = 0, pixelHeight = 0;
};
PixelLayout pixelLayout(int columns, int rows, int cellWidth, int cellHeight, bool spareLastRow);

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

inline constexpr unsigned kittyImageId = 7001;

}  // namespace qx
