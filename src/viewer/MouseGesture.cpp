#include "viewer/MouseGesture.h"

#include <cstdlib>

namespace qx {

std::optional<MouseGesture::Gesture> MouseGesture::take(const MouseEvent& event, bool onMap,
                                                        bool canDrag) {
  using Kind = ViewerInput::Kind;
  switch (event.kind) {
    case MouseEvent::Kind::wheel:
      if (!onMap || event.wheel == 0) return std::nullopt;
      return Gesture{Kind::wheel, event.x, event.y, 0, 0, event.wheel};
    case MouseEvent::Kind::press:
      if (event.button != 1) return std::nullopt;
      if (onMap) {
        pressed_ = true;
        dragged_ = false;
        pressX_ = lastX_ = event.x;
        pressY_ = lastY_ = event.y;
        return std::nullopt;
      }
      return Gesture{Kind::click, event.x, event.y};
    case MouseEvent::Kind::move: {
      if (!pressed_) return std::nullopt;
      if (std::abs(event.x - pressX_) > dragThresholdPixels ||
          std::abs(event.y - pressY_) > dragThresholdPixels) {
        dragged_ = true;
      }
      if (!dragged_ || !canDrag) return std::nullopt;
      const Gesture step{Kind::drag, lastX_, lastY_, event.x, event.y};
      lastX_ = event.x;
      lastY_ = event.y;
      return step;
    }
    case MouseEvent::Kind::release:
      if (event.button != 1 || !pressed_) return std::nullopt;
      pressed_ = false;
      if (dragged_) return std::nullopt;
      return Gesture{Kind::click, pressX_, pressY_};
  }
  return std::nullopt;
}

}  // namespace qx
