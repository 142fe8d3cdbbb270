#pragma once

// The viewer's help: the key table (viewer/ViewerKeys.h) in capitals, each action wrapped
// beside its keys, in a box over the map.

#include <array>

#include "screen/GraphicsSurface.h"

namespace qx {

// Draws the help onto `surface` and gives the box's frame in screen pixels: x1, y1, x2, y2.
std::array<int, 4> drawViewerHelp(GraphicsSurface& surface);

}  // namespace qx
