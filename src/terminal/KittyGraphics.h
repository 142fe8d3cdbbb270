#pragma once

#include <string>

#include "screen/IndexedImage.h"

namespace qx {

// Kitty graphics: the image as 24-bit RGB, zlib-compressed, in base64 chunks of at most 4096
// characters. `kittyShow` sends image `id` and places it over `columns` x `rows` cells at the
// cursor, scaled by the terminal, the cursor left where it is; `kittyPatch` overwrites the
// part at (x, y) of the shown image `id`; `kittyRemove` deletes the image and its
// placement. The terminal is asked not to answer (q=2).
std::string kittyShow(const IndexedImage& image, unsigned id, int columns, int rows);
std::string kittyPatch(const IndexedImage& part, unsigned id, int x, int y);
std::string kittyRemove(unsigned id);

// The id of the image that shows the graphics screen.
inline constexpr unsigned kittyImageId = 7001;

}  // namespace qx
