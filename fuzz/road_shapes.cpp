// A shapes file over the AFRICA region: read, matched against its network, and then drawn
// whether it matched or not (the drawing must survive any positions): on the traffic
// display's map, on the viewer's map at the whole map and zoomed in, at another size, and
// into the report page's data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "base/Failure.h"
#include "batch/Report.h"
#include "mapview/MapView.h"
#include "network/NetworkLoader.h"
#include "network/RoadShapes.h"
#include "screen/Canvas.h"
#include "traffic/TrafficLoader.h"
#include "viewer/Viewer.h"

namespace {

struct Africa {
  qx::Network network;
  qx::TruckSchedule schedule;
  Africa() {
    const qx::DataDirectory data(std::string(QXRUN_SOURCE_DIR) + "/data");
    qx::loadNetwork("AFRICA.NET", network, data, nullptr);
    schedule = qx::loadTraffic("AFRICA.TRA", network, data, nullptr);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Africa africa;
  const std::string file =
      qx::fuzz::writeScratchFile("shapes.geojson", qx::fuzz::asText(data, size));
  std::vector<qx::LinkShape> shapes;
  try {
    shapes = qx::readRoadShapes(file);
  } catch (const qx::Failure&) {
    return 0;
  }
  const std::string mismatch = qx::shapesMismatch(shapes, africa.network);
  // What the commands read takes the shapes exactly when they fit.
  const bool fit = mismatch.empty() && !shapes.empty();
  try {
    const std::size_t taken = qx::readRoadShapesFor(file, africa.network).size();
    if (!fit || taken != shapes.size()) std::abort();
  } catch (const qx::Failure&) {
    if (fit) std::abort();
  }

  qx::GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.setViewport(qx::PlotFrame::plotLeft, qx::PlotFrame::plotTop, qx::PlotFrame::plotRight,
                      qx::PlotFrame::plotBottom);
  surface.setWorldWindow(1, 1, 100, 100);
  qx::drawRoadShapes(surface, shapes);

  auto display = std::make_unique<qx::Display>();
  display->graphics.enterGraphicsMode();
  qx::Viewer viewer(*display, africa.network, africa.schedule, "FUZZ", &shapes);
  qx::Canvas canvas(320, 240);
  for (const char* keys : {"", "iii", "iiid"}) {
    for (const char* key = keys; *key != '\0'; ++key) viewer.handleKey(std::string(1, *key), 0);
    viewer.draw();
    viewer.drawScaled(canvas);
  }

  std::size_t written = 0;
  qx::writeReportPage(
      africa.network, "FUZZ", 1,
      [&](std::size_t) {
        return qx::ReportPlan{"AFRICA.TRA", &africa.schedule};
      },
      [&](std::string_view piece) { written += piece.size(); }, &shapes);
  if (written == 0) std::abort();
  return 0;
}
