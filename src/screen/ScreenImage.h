#pragma once

#include "screen/Display.h"
#include "screen/IndexedImage.h"

namespace qx {

// The surface's 640 x 480 picture as an image.
IndexedImage imageOf(const GraphicsSurface& surface);

// What the screen shows as colour numbers: 640 x 480 in graphics mode; in text mode
// 640 x 400, each cell 8 x 16 pixels painted with its glyph in its foreground colour on its
// background colour.
IndexedImage renderDisplay(const Display& display);

}  // namespace qx
