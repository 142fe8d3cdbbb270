// Both files of a region at once, then the whole traffic display: the map, the network and
// every time point with its panel, as `render` draws them. The input is the network file, a
// line "@@TRAFFIC@@", then the traffic file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.h"
#include "base/Failure.h"
#include "console/ConsoleProgress.h"
#include "console/TextConsole.h"
#include "host/NullHost.h"
#include "mapview/MapView.h"
#include "mapview/Playback.h"
#include "network/NetworkLoader.h"
#include "traffic/TrafficLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!qx::fuzz::writeRegionFiles(qx::fuzz::asText(data, size))) return 0;

  const qx::DataDirectory directory(qx::fuzz::scratchDirectory());
  auto display = std::make_unique<qx::Display>();
  qx::NullHost host;
  qx::TextConsole console(*display, host);
  try {
    qx::Network network;
    qx::ConsoleProgress progress(console);
    qx::loadNetwork("region.net", network, directory, &progress);
    const qx::TruckSchedule schedule = qx::loadTraffic("region.tra", network, directory, &progress);
    qx::GraphicsSurface& surface = display->graphics;
    qx::drawMapFrame(console, surface);
    qx::drawNetwork(surface, network);
    qx::TrafficShowing showing(console, surface, schedule, network, "FUZZ");
    for (int k = 1; k <= qx::TruckSchedule::timePoints; ++k) {
      showing.showTimePoint(k);
      showing.writeKeyPrompt();
    }
  } catch (const qx::Failure&) {
  } catch (const qx::ProgramEnd&) {
  }
  return 0;
}
