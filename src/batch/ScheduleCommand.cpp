#include "batch/Batch.h"

#include <optional>
#include <utility>
#include <vector>

#include "batch/OutputBuffer.h"
#include "batch/Region.h"
#include "screen/Rounding.h"
#include "traffic/Playback.h"

namespace qx {

int runScheduleCommand(const std::string& netFile, const std::string& traFile, std::ostream& out,
                       std::ostream& err) {
  LoadedRegion region;
  if (!loadRegion(netFile, &traFile, region, err)) return 1;
  const TruckSchedule& schedule = region.schedule;
  OutputBuffer text(out);
  text << "timepoint,truck,currentNode,nextNode,progressPercent,load,x,y\n";
  const long long trucks = entriesOfCount(schedule.truckCount);
  std::vector<long long> listed;
  if (trucks <= listsEveryEntryUpTo) {
    for (long long n = 1; n <= trucks; ++n) listed.push_back(n);
  } else {
    for (const auto& held : schedule.trucks) listed.push_back(held.first);
  }
  // Every listed truck's entries and marker positions, gathered truck by truck (each truck's
  // look-ups then stay in the cache, and a truck that stands still keeps its position), then
  // written time point by time point.
  struct Row {
    ScheduleEntry entry;
    std::optional<std::pair<float, float>> position;
  };
  constexpr int timePoints = TruckSchedule::timePoints;
  std::vector<Row> rows(listed.size() * timePoints);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    for (int k = 1; k <= timePoints; ++k) {
      Row& row = rows[(static_cast<std::size_t>(k) - 1) * listed.size() + i];
      row.entry = schedule.entry(k, listed[i]);
      const Row* before =
          k > 1 ? &rows[(static_cast<std::size_t>(k) - 2) * listed.size() + i] : nullptr;
      row.position = before != nullptr && before->entry == row.entry
                         ? before->position
                         : markerPosition(row.entry, region.network);
    }
  }
  for (int k = 1; k <= timePoints; ++k) {
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const Row& row = rows[(static_cast<std::size_t>(k) - 1) * listed.size() + i];
      text.whole(k) << ',';
      text.whole(listed[i]) << ',';
      text.number(row.entry.currentNode) << ',';
      text.number(row.entry.nextNode) << ',';
      text.number(row.entry.progressPercent) << ',';
      text.number(row.entry.load) << ',';
      if (row.position) {
        text.number(row.position->first) << ',';
        text.number(row.position->second);
      } else {
        text << ',';
      }
      text << '\n';
      if (!text.flushIfFull()) return 1;
    }
  }
  if (!text.flush()) return 1;
  return 0;
}

}  // namespace qx
