// A re-plan over AFRICA of any traffic file, from AFRICA's own collection: the first byte sets
// the time point, the second the trucks taken out (trucks 1 to 8, a bit each), the third the
// capacity, an age limit, --free and --partial; the rest is the traffic file. Whatever the
// records, the re-plan keeps every truck's records up to the time point as they were, and
// ends in a plan or in its one reason.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AfricaNetwork.h"
#include "FuzzSupport.h"
#include "base/Failure.h"
#include "network/NetworkLoader.h"
#include "planner/CsvTable.h"
#include "planner/Replan.h"
#include "traffic/DayClock.h"
#include "traffic/TrafficLoader.h"

namespace {

using qx::fuzz::africa;

const std::vector<qx::CollectionEntry>& africaLeaf() {
  static const std::vector<qx::CollectionEntry> leaf =
      qx::parseCollection(qx::readCsvFile(QXRUN_SOURCE_DIR "/data/AFRICA.CSV", 1 << 20), africa());
  return leaf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view traffic = qx::fuzz::asText(data + 3, size - 3);
  qx::fuzz::writeScratchFile("plan.tra", traffic);
  const qx::Network& network = africa();
  qx::ReplanRequest request;
  request.network = &network;
  std::vector<qx::PlayedTrip> played;
  qx::TruckSchedule schedule;
  try {
    schedule = qx::loadTraffic("plan.tra", network, qx::DataDirectory(qx::fuzz::scratchDirectory()),
                               nullptr, {}, qx::TimingChoice::asDescribed,
                               [&](const qx::PlayedTrip& trip) { played.push_back(trip); });
  } catch (const qx::Failure&) {
    return 0;
  }
  // As the command takes a plan: trucks 1 to 87, records of whole nodes of the network.
  if (!(schedule.truckCount >= 1 && schedule.truckCount <= 87) ||
      schedule.truckCount != std::trunc(schedule.truckCount)) {
    return 0;
  }
  request.records.resize(static_cast<std::size_t>(schedule.truckCount));
  for (const qx::PlayedTrip& trip : played) {
    if (trip.truck < 1 || trip.truck > static_cast<long long>(request.records.size())) return 0;
    for (const float node : {trip.fromNode, trip.toNode}) {
      if (node != std::trunc(node) || network.node(node) == nullptr) {
        return 0;
      }
    }
    if (trip.fromNode != trip.toNode && !trip.drivesLink) return 0;
    request.records[static_cast<std::size_t>(trip.truck - 1)].push_back(
        {static_cast<int>(trip.fromNode), static_cast<int>(trip.toNode), trip.load, trip.start,
         static_cast<int>(std::min<long long>(trip.span, 1 << 20)), trip.arrives()});
  }
  request.timing = schedule.timing;
  request.startClockMin = qx::startClockMin(schedule.startTime);
  request.at = 2 + data[0] % 97;
  for (int truck = 1; truck <= 8; ++truck) {
    if ((data[1] >> (truck - 1)) & 1) request.without.insert(truck);
  }
  request.collection = africaLeaf();
  request.capacity = 100.0f + static_cast<float>(data[2] & 0x1f) * 50;
  if (data[2] & 0x20) request.maxAgeMin = 120;
  request.anew = (data[2] & 0x40) != 0;
  request.partial = (data[2] & 0x80) != 0;
  try {
    const qx::Replan result = qx::replan(request);
    for (const qx::ReplanTruck& truck : result.trucks) {
      const auto& was = request.records[static_cast<std::size_t>(truck.number - 1)];
      if (truck.trips.size() < truck.keptRecords || truck.keptRecords > was.size()) std::abort();
      for (std::size_t i = 0; i < truck.keptRecords; ++i) {
        const qx::TruckTrip& trip = truck.trips[i];
        if (trip.fromNode != was[i].fromNode || trip.toNode != was[i].toNode ||
            !(trip.load == was[i].load)) {
          std::abort();
        }
      }
    }
  } catch (const qx::ReplanError& error) {
    if (error.message.empty()) std::abort();
  }
  return 0;
}
