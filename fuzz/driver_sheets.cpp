// The drivers' sheets of any region: a network file, a line "@@TRAFFIC@@", a traffic file.
// Both are loaded, every truck's day is read from the schedule and the sheets' page is
// written (to nowhere); each day's stays must stand in time order within the day.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSupport.h"
#include "base/Failure.h"
#include "batch/DriverSheets.h"
#include "network/NetworkLoader.h"
#include "traffic/TrafficLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!qx::fuzz::writeRegionFiles(qx::fuzz::asText(data, size))) return 0;

  const qx::DataDirectory directory(qx::fuzz::scratchDirectory());
  try {
    qx::Network network;
    qx::loadNetwork("region.net", network, directory, nullptr);
    const qx::TruckSchedule schedule = qx::loadTraffic("region.tra", network, directory, nullptr);
    const qx::LinkIndex links(network);
    for (const auto& held : schedule.trucks) {
      const qx::TruckDay day = qx::truckDay(schedule, held.first, links);
      int before = 0;
      for (const qx::TruckStay& stay : day.stays) {
        if (stay.first > stay.last || stay.last > qx::TruckSchedule::timePoints ||
            (stay.first != 0 && stay.first <= before)) {
          std::abort();
        }
        before = stay.last;
      }
    }
    std::size_t written = 0;
    qx::writeSheetsPage(network, schedule, "FUZZ", "REGION.TRA",
                        [&](std::string_view piece) { written += piece.size(); });
    if (written == 0) std::abort();
  } catch (const qx::Failure&) {
  }
  return 0;
}
