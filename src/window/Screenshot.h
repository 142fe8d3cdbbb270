#pragma once

#include "screen/ScreenImage.h"

namespace qx {

// Writes `image` (the screen as the window last showed it, without the cursor) as
// qxrun-YYYYMMDD-HHMMSS.png in the current directory; a second picture in the same second
// gets a number. A failure is reported on standard error and otherwise ignored.
void saveScreenshot(const IndexedImage& image);

}  // namespace qx
