#pragma once

#include "screen/GraphicsSurface.h"
#include "screen/IndexedImage.h"

namespace qx {

// The part (x, y, width, height) of the picture, scaled to `toWidth` x `toHeight` pixels:
// each pixel takes the colour of the source pixel its centre falls on.
IndexedImage scaledPart(const GraphicsSurface::Picture& picture, int x, int y, int width,
                        int height, int toWidth, int toHeight);

// The part (left, top, width, height) of the whole picture scaled to `scaledWidth` x
// `scaledHeight`: the same pixels as that part of scaledPart's image of the whole, so that a
// patch matches the image it goes over.
IndexedImage partOfScaled(const GraphicsSurface::Picture& picture, int scaledWidth,
                          int scaledHeight, int left, int top, int width, int height);

// Where the picture goes in a `columns` x `rows` terminal with cells of `cellWidth` x
// `cellHeight` pixels: the largest 4 : 3 picture that fits, centred. With `spareLastRow`
// the bottom row stays free (a sixel image that reaches it scrolls the screen).
struct PixelLayout {
  int left = 1, top = 1;      // terminal column and row of the top left cell
  int columns = 0, rows = 0;  // cells covered
  int pixelWidth = 0, pixelHeight = 0;
};
PixelLayout pixelLayout(int columns, int rows, int cellWidth, int cellHeight, bool spareLastRow);

}  // namespace qx
