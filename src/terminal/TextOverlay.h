#pragma once

#include "screen/GraphicsSurface.h"
#include "terminal/TerminalRenderer.h"

namespace qx {

// Text written over the picture of the graphics screen (the viewer's help box): in
// character cells its glyphs would come out as blocks, so the cells the text console wrote
// left of the text band (`layout`) are written into `frame` as characters instead, one
// terminal cell for each text cell, over the blocks of the map and placed where the text
// stands on the picture. Where the map has fewer rows or columns than the text, blank
// lines and blank columns at its edges go first (then blank lines inside), then what still
// does not fit at the bottom and the right; where it has room to spare, a light grey frame
// of box characters goes round the text. Nothing is written when no such text is there.
void putTextOverlay(TerminalFrame& frame, const GraphicsSurface& graphics,
                    const GraphicsLayout& layout);

}  // namespace qx
