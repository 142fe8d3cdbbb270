#pragma once

#include <functional>
#include <string>

#include "screen/GraphicsSurface.h"
#include "screen/TextScreen.h"

namespace qx {

// Everything the user can see: the text screen and the graphics screen, one of which is
// showing. Hosts present it; the core draws into it.
struct Display {
  TextScreen text;
  TextCursor textCursor;  // the text screen's cursor
  GraphicsSurface graphics;

  bool graphicsShowing() const { return graphics.graphicsMode(); }

  // The cursor of whichever screen is showing.
  const TextCursor& cursor() const {
    return graphicsShowing() ? graphics.textCursor() : textCursor;
  }
  const Font* font() const { return graphics.font(); }

  // Set by a drawing that describes what it shows (the viewer): the members of the "view"
  // object that snapshots of the graphics screen carry, as JSON. Empty for the program.
  std::function<std::string()> describeView;
};

}  // namespace qx
