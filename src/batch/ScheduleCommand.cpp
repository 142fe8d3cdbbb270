#include "batch/Batch.h"

#include <vector>

#include "batch/GeoJson.h"
#include "batch/Region.h"
#include "screen/CodePage437.h"
#include "screen/Rounding.h"
#include "traffic/Playback.h"

namespace qx {

namespace {

// A node's name as a CSV field: quoted when it holds a comma, a quote or a line end.
std::string csvName(const Network& network, float number) {
  const Node* node = network.node(number);
  if (node == nullptr) return {};
  const std::string name = utf8FromCp437(node->name);
  if (name.find_first_of(",\"\r\n") == std::string::npos) return name;
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

int runScheduleCommand(const std::string& netFile, const std::string& traFile, std::ostream& out,
                       std::ostream& err, const ScheduleOptions& options) {
  LoadedRegion region;
  if (!loadRegion(netFile, &traFile, region, err)) return 1;
  const TruckSchedule& schedule = region.schedule;
  const std::vector<long long> listed = listedTrucks(schedule);
  if (options.geojson) {
    writeScheduleGeoJson(out, schedule, region.network, listed);
    return out ? 0 : 1;
  }
  // The added columns go at the end, so that scripts reading by position are not disturbed.
  out << "timepoint,truck,currentNode,nextNode,progressPercent,load,x,y"
      << (options.clock ? ",clock" : "") << (options.names ? ",currentName,nextName" : "") << '\n';
  for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
    const std::string clock = options.clock ? clockText(schedule.startTime, k) : std::string();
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
      if (options.clock) out << ',' << clock;
      if (options.names) {
        out << ',' << csvName(region.network, entry.currentNode) << ','
            << csvName(region.network, entry.nextNode);
      }
      out << '\n';
    }
    if (!out) return 1;
  }
  return 0;
}

}  // namespace qx
