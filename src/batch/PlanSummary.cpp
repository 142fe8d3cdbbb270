#include "batch/PlanSummary.h"

#include <algorithm>
#include <sstream>

#include "base/Json.h"
#include "base/Printable.h"
#include "base/Rounding.h"
#include "batch/MeasuresJson.h"
#include "batch/MeasuresText.h"
#include "planner/RoadTimes.h"
#include "traffic/DayClock.h"

namespace qx {

// The leaf one stop takes on: the lots of its one pickup.
float stopAmount(const RunsOfPlan& s, const PlanStop& stop) {
  float amount = 0;
  for (int p : stop.pieces) amount = amount + s.instance.pieces[static_cast<std::size_t>(p)].amount;
  return amount;
}

// The km of truck `number` as the file written drives them: as `stats` gives them.
float measuredKm(const PlanMeasures& measures, int number, const TruckPlan& truck) {
  const auto& perTruck = measures.perTruck;
  const auto found = std::lower_bound(
      perTruck.begin(), perTruck.end(), number,
      [](const TruckMeasures& each, int n) { return each.truck < static_cast<long long>(n); });
  if (found != perTruck.end() && found->truck == number) return found->drivenKm;
  return truck.km;
}

namespace {

void writeLeftText(std::ostringstream& text, const Summary& s) {
  if (s.left.empty()) return;
  double amount = 0;
  for (const LeftLeaf& left : s.left) amount += left.amount;
  text << "left over: " << amountText(amount) << " of " << amountText(s.wanted) << " in "
       << s.left.size() << (s.left.size() == 1 ? " lot" : " lots") << '\n';
  for (const LeftLeaf& left : s.left) {
    text << "  node " << nodeLabel(s.network, left.leaf->node) << ": " << amountText(left.amount)
         << ", ready " << clockOfMin(left.leaf->readyClockMin) << ": " << left.why << '\n';
  }
}

}  // namespace

void writeRunsText(std::ostream& text, const RunsOfPlan& s, const TruckPlan& truck) {
  const PlanInstance::Truck& limits = s.instance.trucks[truck.truck];
  for (std::size_t r = 0; r < truck.runs.size(); ++r) {
    const PlanRun& run = truck.runs[r];
    // The run under way goes on from where its truck stands.
    const bool underWay = r == 0 && limits.underWay();
    const int from = underWay ? s.placeNodes[limits.startPlace] : RoadTimes::factory;
    text << "  run " << r + 1 << ": " << from;
    for (const PlanStop& stop : run.stops) {
      text << " > " << s.placeNodes[stop.place] << " +" << shortestForm(stopAmount(s, stop));
    }
    text << " > 10, load " << shortestForm(run.load) << ", "
         << tenthsText(static_cast<float>(run.km)) << " km, at the factory "
         << when(s.startTime, run.arrivalTimePoint) << '\n';
    text << "    leaves " << (underWay ? printable(nodeLabel(s.network, from)) : "the factory")
         << " " << when(s.startTime, run.departureTimePoint) << '\n';
    for (const PlanStop& stop : run.stops) {
      text << "    " << printable(nodeLabel(s.network, s.placeNodes[stop.place])) << ": arrives "
           << when(s.startTime, stop.arrivalTimePoint) << ", takes on "
           << shortestForm(stopAmount(s, stop)) << " at " << when(s.startTime, stop.pickupTimePoint)
           << ", load " << shortestForm(stop.loadAfter) << ", leaves "
           << when(s.startTime, stop.departureTimePoint) << '\n';
    }
  }
}

void writePlanText(std::ostream& out, const Summary& s) {
  const DayPlan& plan = s.plan;
  const PlanOptions& options = s.options;
  const auto trucks = usedTrucks(s.instance, plan);
  std::ostringstream text;
  std::size_t used = trucks.size(), runs = 0;
  for (const auto& [number, truck] : trucks) runs += truck->runs.size();
  text << "plan " << printable(options.outFile) << ": " << trucks.size() << " truck"
       << (trucks.size() == 1 ? "" : "s");
  if (options.fleetFile.empty()) {
    text << " of " << shortestForm(options.capacity);
    if (options.trucks > static_cast<int>(trucks.size())) {
      text << " (of " << options.trucks << " allowed)";
    }
  } else {
    text << " of the fleet " << printable(options.fleetFile) << " (" << s.instance.trucks.size()
         << " truck" << (s.instance.trucks.size() == 1 ? "" : "s") << ")";
  }
  text << ", objective " << objectiveName(options.objective) << ", start "
       << startTimeText(s.startTime) << ", " << timingName(options.timing) << " timing";
  if (options.loadMinutes != 5) {
    text << ", loading " << shortestForm(options.loadMinutes) << " min";
  }
  if (options.maxAgeMin) text << ", max age " << shortestForm(*options.maxAgeMin) << " min";
  text << '\n';
  for (const auto& [number, truck] : trucks) {
    const PlanInstance::Truck& limits = s.instance.trucks[truck->truck];
    text << "truck " << number << ": " << truck->runs.size()
         << (truck->runs.size() == 1 ? " run, " : " runs, ")
         << tenthsText(measuredKm(s.measures, number, *truck)) << " km";
    if (!options.fleetFile.empty()) {
      text << ", capacity " << shortestForm(limits.capacity);
      if (limits.leaveFrom > 1) text << ", leaves from " << when(s.startTime, limits.leaveFrom);
      if (limits.returnBy < lastPlanTimePoint) {
        text << ", back by " << when(s.startTime, limits.returnBy);
      }
    }
    text << '\n';
    writeRunsText(text, s.runs(), *truck);
  }
  if (!options.fleetFile.empty() && trucks.size() < s.instance.trucks.size()) {
    // The file keeps the fleet's numbers: the trucks between them that do not drive have
    // no records, and `check` says that the header counts them.
    text << "not used of the fleet: truck";
    std::size_t k = 0;
    const char* between = s.instance.trucks.size() - trucks.size() == 1 ? " " : "s ";
    for (const PlanInstance::Truck& truck : s.instance.trucks) {
      if (k < trucks.size() && trucks[k].first == truck.fileNumber) {
        ++k;
        continue;
      }
      text << between << truck.fileNumber;
      between = ", ";
    }
    text << '\n';
  }
  const PlanMeasures& m = s.measures;
  text << "totals: " << shortestForm(m.delivered) << " delivered in " << runs << " run"
       << (runs == 1 ? "" : "s") << " by " << used << " truck" << (used == 1 ? "" : "s") << ", "
       << tenthsText(m.drivenKm) << " km";
  if (m.storeFull) {
    text << ", all leaf at the factory at " << m.storeFull->clock << " (time point "
         << m.storeFull->timePoint << ")";
  }
  if (s.sinceReady) {
    text << ", age since ready: mean " << tenthsText(s.sinceReady->mean) << " min, max "
         << tenthsText(s.sinceReady->max) << " min";
  }
  text << '\n';
  writeLeftText(text, s);
  writeMeasuresSummary(text, m,
                       "measures of " + printable(options.outFile) + ", as stats gives them:");
  out << text.str();
}

std::string momentJson(float startTime, int timePoint) {
  return "{\"timePoint\":" + std::to_string(timePoint) +
         ",\"clock\":" + jsonText(clockText(startTime, timePoint)) + "}";
}

std::string runsJson(const RunsOfPlan& s, const TruckPlan& truck) {
  std::ostringstream json;
  auto moment = [&](int timePoint) { return momentJson(s.startTime, timePoint); };
  for (std::size_t r = 0; r < truck.runs.size(); ++r) {
    const PlanRun& run = truck.runs[r];
    json << (r == 0 ? "" : ",") << "{\"departure\":" << moment(run.departureTimePoint)
         << ",\"stops\":[";
    for (std::size_t i = 0; i < run.stops.size(); ++i) {
      const PlanStop& stop = run.stops[i];
      const int node = s.placeNodes[stop.place];
      json << (i == 0 ? "" : ",") << "{\"node\":" << node
           << ",\"name\":" << jsonText(nodeName(s.network, node))
           << ",\"amount\":" << jsonNumber(stopAmount(s, stop))
           << ",\"load\":" << jsonNumber(stop.loadAfter)
           << ",\"arrival\":" << moment(stop.arrivalTimePoint)
           << ",\"pickup\":" << moment(stop.pickupTimePoint)
           << ",\"departure\":" << moment(stop.departureTimePoint) << "}";
    }
    json << "],\"load\":" << jsonNumber(run.load)
         << ",\"drivenKm\":" << jsonNumber(static_cast<float>(run.km))
         << ",\"arrival\":" << moment(run.arrivalTimePoint) << "}";
  }
  return json.str();
}

void writePlanJson(std::ostream& out, const Summary& s) {
  const DayPlan& plan = s.plan;
  const PlanOptions& options = s.options;
  const auto trucks = usedTrucks(s.instance, plan);
  std::ostringstream json;
  auto moment = [&](int timePoint) { return momentJson(s.startTime, timePoint); };
  auto optionalNumber = [](const std::optional<float>& value) {
    return value ? jsonNumber(*value) : std::string("null");
  };
  const PlanMeasures& m = s.measures;
  json << "{\"file\":" << jsonText(options.outFile)
       << ",\"collection\":" << jsonText(options.collectionFile)
       << ",\"startTime\":" << jsonText(startTimeText(s.startTime))
       << ",\"trucks\":" << trucks.size() << ",\"capacity\":"
       << (options.fleetFile.empty() ? jsonNumber(options.capacity) : std::string("null"))
       << ",\"fleet\":" << (options.fleetFile.empty() ? "null" : jsonText(options.fleetFile))
       << ",\"objective\":" << jsonText(objectiveName(options.objective))
       << ",\"timing\":" << jsonText(timingName(options.timing))
       << ",\"loadMinutes\":" << jsonNumber(options.loadMinutes)
       << ",\"maxAgeMin\":" << optionalNumber(options.maxAgeMin)
       << ",\"partial\":" << (options.partial ? "true" : "false")
       << ",\"delivered\":" << jsonNumber(m.delivered) << ",\"drivenKm\":" << jsonNumber(m.drivenKm)
       << ",\"finish\":" << (m.storeFull ? moment(m.storeFull->timePoint) : "null")
       << ",\"meanAgeFromReadyMin\":"
       << (s.sinceReady ? jsonNumber(s.sinceReady->mean) : std::string("null"))
       << ",\"ageSinceReadyMin\":";
  if (s.sinceReady) {
    json << "{\"mean\":" << jsonNumber(s.sinceReady->mean)
         << ",\"max\":" << jsonNumber(s.sinceReady->max) << "}";
  } else {
    json << "null";
  }
  json << ",\"perTruck\":[";
  for (std::size_t k = 0; k < trucks.size(); ++k) {
    const auto& [number, truck] = trucks[k];
    json << (k == 0 ? "" : ",") << "{\"truck\":" << number
         << ",\"capacity\":" << jsonNumber(s.instance.trucks[truck->truck].capacity)
         << ",\"drivenKm\":" << jsonNumber(measuredKm(s.measures, number, *truck)) << ",\"runs\":[";
    json << runsJson(s.runs(), *truck);
    json << "]}";
  }
  json << "],\"leftOver\":[";
  for (std::size_t i = 0; i < s.left.size(); ++i) {
    const LeftLeaf& left = s.left[i];
    json << (i == 0 ? "" : ",") << "{\"node\":" << left.leaf->node
         << ",\"name\":" << jsonText(nodeName(s.network, left.leaf->node))
         << ",\"amount\":" << jsonNumber(static_cast<float>(left.amount))
         << ",\"ready\":" << jsonText(clockOfMin(left.leaf->readyClockMin))
         << ",\"reason\":" << jsonText(std::string(leftReasonKey(left.reason)))
         << ",\"why\":" << jsonText(left.why) << "}";
  }
  json << "],\"measures\":" << planMeasuresJson(m, options.outFile) << "}\n";
  out << json.str();
}

}  // namespace qx
