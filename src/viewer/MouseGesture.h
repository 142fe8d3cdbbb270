#pragma once

// The viewer's mouse: presses, moves and releases of the left button become the gestures of
// the key table (viewer/ViewerKeys.h). A press on the map becomes a click when it is let go
// without moving more than a few pixels, else a drag; a press off the map is a click at
// once; the wheel over the map zooms.

#include <optional>

#include "host/Host.h"
#include "viewer/ViewerKeys.h"

namespace qx {

class MouseGesture {
 public:
  static constexpr int dragThresholdPixels = 3;

  struct Gesture {
    ViewerInput::Kind kind;  // click, wheel or drag
    int x, y;                // where it was pressed, the wheel turned, or a drag step began
    int toX = 0, toY = 0;    // where a drag step ends
    int wheel = 0;           // the wheel's turn: > 0 away from the user
  };

  // The gesture `event` makes, if any. `onMap`: the event's pixel lies on the map;
  // `canDrag`: a drag may move the map now (a drag that may not waits where it was).
  std::optional<Gesture> take(const MouseEvent& event, bool onMap, bool canDrag);

 private:
  bool pressed_ = false;
  bool dragged_ = false;
  int pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
};

}  // namespace qx
