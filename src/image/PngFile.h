#pragma once

#include <string>

#include "screen/IndexedImage.h"

namespace qx {

// Writes `image` as an 8-bit indexed PNG whose palette is the 16 standard colours in order,
// so that a pixel's index is its colour number. Colour numbers are taken modulo 16. The file
// appears only when complete (see OutputFile). Throws std::runtime_error naming the file when
// the image is malformed, OutputError when the file cannot be written. With `bitDepth` 4 the
// file holds the same pixels two to a byte: half the bytes to pack, for the many frames of a
// render.
void writePng(const std::string& path, const IndexedImage& image, int bitDepth = 8);

}  // namespace qx
