#pragma once

// Which action of the viewer's key table (viewer/ViewerKeys.h) a key or a mouse gesture
// asks for.

#include <string_view>

#include "viewer/ViewerKeys.h"

namespace qx {

// Whether the key text `key` (as the host gives it) is the table's input `input`.
bool isViewerInput(const ViewerInput& input, std::string_view key);
// The action the key text `key` asks for; none for a key the table does not name.
ViewerAction viewerKeyAction(std::string_view key);
// The action of a mouse gesture (click, wheel or drag).
ViewerAction viewerGestureAction(ViewerInput::Kind gesture);

}  // namespace qx
