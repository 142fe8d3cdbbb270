#pragma once

#include <string>

#include "screen/Display.h"

namespace qx {

// The text screen as 25 lines of 80 characters in UTF-8 (code 0 as a blank), each ended by
// a line feed.
std::string textSnapshot(const TextScreen& screen);

// The graphics screen's 30 rows of 80 text cells as the program wrote them, in UTF-8 (a cell
// that holds no text, or was drawn over since, as a blank), each row ended by a line feed.
std::string graphicsCellSnapshot(const GraphicsSurface& surface);

// The JSON description of the screen: mode, cursor and, in text mode, border and colours;
// in graphics mode the "view" object of a drawing that describes itself.
std::string jsonSnapshot(const Display& display);

// Writes NAME.json and NAME.png into `directory`, and NAME.txt in text mode and for a
// drawing that describes itself (its graphics screen's cells), each file whole or not at
// all. Throws OutputError when one cannot be written.
// A `width` x `height` other than 0 x 0 draws the picture of a drawing that can be made at any
// size (Display::drawScaled) at that size; other screens keep their own.
void writeSnapshot(const Display& display, const std::string& directory, const std::string& name,
                   int width = 0, int height = 0);

}  // namespace qx
