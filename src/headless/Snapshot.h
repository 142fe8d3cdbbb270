#pragma once

#include <string>

#include "screen/Display.h"

namespace qx {

// The text screen as 25 lines of 80 characters in UTF-8 (code 0 as a blank), each ended by
// a line feed.
std::string textSnapshot(const TextScreen& screen);

// The JSON description of the screen: mode, cursor and, in text mode, border and colours.
std::string jsonSnapshot(const Display& display);

// Writes NAME.txt and NAME.json (text mode) and NAME.png into `directory`.
void writeSnapshot(const Display& display, const std::string& directory, const std::string& name);

}  // namespace qx
