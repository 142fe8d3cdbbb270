#pragma once

#include <string>

#include "screen/ScreenImage.h"

namespace qx {

// Writes `image` (the screen as the window last showed it, without the cursor) as
// qxrun-YYYYMMDD-HHMMSS.png in the current directory; a second picture in the same second
// gets a number. Tells on standard error which file it wrote, or why it could not, and
// returns the same as a short note for the window's title ("saved NAME").
std::string saveScreenshot(const IndexedImage& image);

}  // namespace qx
