#include "viewer/ViewerCommand.h"

#include <filesystem>

#include "base/CodePage437.h"
#include "console/TextConsole.h"
#include "viewer/Viewer.h"

namespace qx {

void nameViewerRegion(ViewerRegion& region, const std::string& netFile) {
  const std::string name = std::filesystem::path(netFile).filename().string();
  region.label = cp437Approximation(name);  // what code page 437 lacks shown as '?'
  region.title = "qxrun viewer: " + name;
}

void runViewer(Display& display, Host& host, const ViewerRegion& region) {
  TextConsole console(display, host);
  host.setTitle(region.title);
  console.showGraphicsScreen();
  Viewer viewer(display, region.network, region.schedule, region.label,
                region.shapes.empty() ? nullptr : &region.shapes);
  viewer.run(host);
  host.finish(display);
}

}  // namespace qx
