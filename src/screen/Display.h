#pragma once

#include <functional>
#include <string>

#include "screen/Canvas.h"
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
  // Set by a drawing that can be made afresh at any size (the viewer): draws what the
  // graphics screen shows into `canvas`, the 640 x 480 layout scaled to fit, centred. A
  // host with more pixels than the screen shows this instead of the screen scaled up.
  std::function<void(Canvas& canvas)> drawScaled;
};

}  // namespace qx
