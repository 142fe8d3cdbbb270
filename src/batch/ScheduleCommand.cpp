#include "batch/Batch.h"

#include <vector>

#include "batch/Region.h"
#include "screen/Rounding.h"
#include "traffic/Playback.h"

namespace qx {

int runScheduleCommand(const std::string& netFile, const std::string& traFile, std::ostream& out,
                       std::ostream& err) {
  LoadedRegion region;
  if (!loadRegion(netFile, &traFile, region, err)) return 1;
  const TruckSchedule& schedule = region.schedule;
  out << "timepoint,truck,currentNode,nextNode,progressPercent,load,x,y\n";
  const long long trucks = entriesOfCount(schedule.truckCount);
  std::vector<long long> listed;
  if (trucks <= listsEveryEntryUpTo) {
    for (long long n = 1; n <= trucks; ++n) listed.push_back(n);
  } else {
    for (const auto& held : schedule.trucks) listed.push_back(held.first);
  }
  for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
    for (long long n : listed) {
      const ScheduleEntry entry = schedule.entry(k, n);
      out << k << ',' << n << ',' << jsonNumber(entry.currentNode) << ','
          << jsonNumber(entry.nextNode) << ',' << jsonNumber(entry.progressPercent) << ','
          << jsonNumber(entry.load) << ',';
      if (auto position = markerPosition(entry, region.network)) {
        out << jsonNumber(position->first) << ',' << jsonNumber(position->second);
      } else {
        out << ',';
      }
      out << '\n';
    }
    if (!out) return 1;
  }
  return 0;
}

}  // namespace qx
