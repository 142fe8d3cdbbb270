#pragma once

#include <string>
#include <vector>

#include "host/Host.h"
#include "network/RoadShapes.h"
#include "screen/Display.h"
#include "traffic/Region.h"

namespace qx {

// The region that `qxrun view` shows: its two files, loaded by loadRegion, and its names.
struct ViewerRegion : LoadedRegion {
  std::string label;              // code page 437: the network file's name
  std::string title;              // UTF-8, for the window's title bar
  std::vector<LinkShape> shapes;  // the roads drawn beneath the links (--shapes); none when empty
};

// Gives the region the names of its network file `netFile`.
void nameViewerRegion(ViewerRegion& region, const std::string& netFile);

// Shows the viewer on `host` until the user leaves it, then lets the host finish with the
// viewer's last picture.
void runViewer(Display& display, Host& host, const ViewerRegion& region);

}  // namespace qx
