#pragma once

#include <string>

#include "screen/IndexedImage.h"

namespace qx {

// Sixel: the image at the cursor with the 16 colours in registers 0 to 15, every pixel set.
std::string sixelImage(const IndexedImage& image);

}  // namespace qx
