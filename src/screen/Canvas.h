#pragma once

#include <cstdint>
#include <vector>

#include "screen/Font.h"

namespace qx {

// A picture of colour numbers 0 to 15 of any size, for a drawing that is made afresh at the
// size and pixel density it is shown at (the viewer in a window of its own size) rather than
// scaled up from the 640 x 480 screen. Positions and sizes are in pixels, fractions allowed:
// a pixel is lit when its centre lies in the shape (on a left or top edge: outside).
// Everything is clipped to the clip rectangle (the whole picture unless set), so a shape far
// outside costs little.
class Canvas {
 public:
  static constexpr int largest = 8192;  // width and height are clamped to 1 to this

  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }

  // Pixels from (x1, y1) up to but not including (x2, y2); the whole picture again with none.
  void setClip(double x1, double y1, double x2, double y2);
  void clearClip();

  void fill(int colour);
  // The pixels of `other` (of the same size) whose centres lie in (x1, y1)-(x2, y2), as
  // fillRect covers them; nothing from a picture of another size.
  void copyFrom(const Canvas& other, double x1, double y1, double x2, double y2);
  void fillRect(double x1, double y1, double x2, double y2, int colour);
  // A line `width` pixels wide with square ends.
  void line(double x1, double y1, double x2, double y2, double width, int colour);
  void disc(double cx, double cy, double radius, int colour);
  // The band of `width` pixels whose middle is the circle of `radius`.
  void ring(double cx, double cy, double radius, double width, int colour);
  // The glyph of code page 437 `character` stretched over the cell (x, y)-(x + w, y + h);
  // `opaque` paints its unlit pixels in colour 0. Without a font, only an opaque cell is
  // painted (blank).
  void glyph(const Font* font, std::uint8_t character, double x, double y, double w, double h,
             int colour, bool opaque);

 private:
  // Fills the pixels of row `y` whose centres lie from `x1` to `x2`.
  void span(long y, double x1, double x2, std::uint8_t colour);
  // Fills the annulus between `inner` and `outer` (inner < 0: the disc of `outer`).
  void annulus(double cx, double cy, double inner, double outer, int colour);

  int width_, height_;
  std::vector<std::uint8_t> pixels_;
  double clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;
};

}  // namespace qx
