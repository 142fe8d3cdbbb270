// `plan --from PLAN.TRA --at H.MM`: the options read, the plan loaded as every command plays
// it, the re-plan made (planner/Replan), the file written and checked, the summary.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "base/FailureLine.h"
#include "base/Json.h"
#include "base/Printable.h"
#include "base/Rounding.h"
#include "batch/Batch.h"
#include "batch/MeasuresJson.h"
#include "batch/MeasuresText.h"
#include "batch/PlanSummary.h"
#include "batch/PlanWriting.h"
#include "files/OutputOverInput.h"
#include "planner/PlanDay.h"
#include "planner/Replan.h"
#include "planner/RoadTimes.h"
#include "traffic/DayClock.h"
#include "traffic/Region.h"
#include "traffic/TrafficFileWriter.h"

namespace qx {
namespace {

// The plan whose day goes on, as the loader played it.
struct FromPlan {
  LoadedRegion region;
  std::vector<std::vector<PlayedRecord>> records;  // of trucks 1 to the count
};

FromPlan loadFrom(const PlanOptions& options) {
  FromPlan from;
  std::string fault;
  std::vector<PlayedTrip> played;
  std::string failedFile;
  const auto failure = loadRegion(options.netFile, &options.fromFile, from.region, failedFile, {},
                                  DataDirectory(), TimingChoice::asDescribed,
                                  [&](const PlayedTrip& trip) { played.push_back(trip); });
  if (failure) {
    std::ostringstream line;
    printFailure(line, *failure, failedFile);
    const std::string text = line.str();
    throw PlanFailure{"--from: " + text.substr(7, text.size() - 8)};
  }
  const Network& network = from.region.network;
  if (network.nodes.size() < static_cast<std::size_t>(RoadTimes::factory)) {
    throw PlanFailure{options.netFile + ": the network has no node 10, the factory"};
  }
  const TruckSchedule& schedule = from.region.schedule;
  if (!(schedule.truckCount >= 1 && schedule.truckCount <= mostPlanTrucks) ||
      schedule.truckCount != std::trunc(schedule.truckCount)) {
    throw PlanFailure{options.fromFile + ": " + shortestForm(schedule.truckCount) +
                      " trucks: a plan has 1 to " + std::to_string(mostPlanTrucks)};
  }
  from.records.resize(static_cast<std::size_t>(schedule.truckCount));
  auto place = [&](const PlayedTrip& trip) {
    return options.fromFile + ":" + std::to_string(trip.line) + ":" + std::to_string(trip.column);
  };
  for (const PlayedTrip& trip : played) {
    if (trip.truck < 1 || trip.truck > static_cast<long long>(from.records.size())) {
      throw PlanFailure{place(trip) + ": a record of truck " + std::to_string(trip.truck) +
                        ", outside the file's trucks: not a plan to go on from"};
    }
    for (const float node : {trip.fromNode, trip.toNode}) {
      if (node != std::trunc(node) || network.node(node) == nullptr) {
        throw PlanFailure{place(trip) + ": node " + shortestForm(node) + " is no node of " +
                          options.netFile + ": a plan of another network"};
      }
    }
    if (trip.fromNode != trip.toNode && !trip.drivesLink) {
      throw PlanFailure{place(trip) + ": no link of " + options.netFile + " joins node " +
                        shortestForm(trip.fromNode) + " to node " + shortestForm(trip.toNode) +
                        ": a plan of another network"};
    }
    from.records[static_cast<std::size_t>(trip.truck - 1)].push_back(
        {static_cast<int>(trip.fromNode), static_cast<int>(trip.toNode), trip.load, trip.start,
         static_cast<int>(std::min<long long>(trip.span, PlanInstance::never)), trip.arrives()});
  }
  if (schedule.timing != options.timing) {
    throw PlanFailure{options.fromFile + ": the plan plays by " + timingName(schedule.timing) +
                      " timing (as its description says): re-plan it with --timing " +
                      timingName(schedule.timing)};
  }
  return from;
}

// The time point whose clock is `atMin`, 2 to 98.
int timePointAt(const PlanOptions& options, float startTime) {
  const long long start = startClockMin(startTime);
  const long long since = options.atMin - start;
  const std::string at = "--at " + clockOfMin(options.atMin);
  const std::string day = "the day of " + options.fromFile + " starts at " + clockOfMin(start) +
                          ": time points 2 to 98 are " + clockText(startTime, 2) + " to " +
                          clockText(startTime, lastPlanTimePoint) + ", every 5 minutes";
  if (since % minutesPerTimePoint != 0)
    throw PlanFailure{at + " is no time point's clock: " + day, 2};
  const long long k = since / minutesPerTimePoint + 1;
  if (k < 2 || k > lastPlanTimePoint) {
    throw PlanFailure{at + " is time point " + std::to_string(k) + ", outside 2 to 98: " + day, 2};
  }
  return static_cast<int>(k);
}

struct ReplanSummary {
  const PlanOptions& options;
  const Network& network;
  const Replan& replan;
  float startTime;
  int at;
  const PlanMeasures& measures;
  std::optional<LeafAge> sinceReady;
  RunsOfPlan runs() const { return {network, replan.placeNodes, replan.instance, startTime}; }
};

std::string standsText(const ReplanSummary& s, const ReplanTruck& truck) {
  return when(s.startTime, truck.timePoint) + " at " +
         (truck.node == RoadTimes::factory ? std::string("the factory")
                                           : printable(nodeLabel(s.network, truck.node))) +
         (truck.load > 0 ? " with " + shortestForm(truck.load) + " on board" : std::string());
}

std::string statusOf(const ReplanTruck& truck) {
  if (truck.without) return "stopped";
  if (!truck.goesOn) return "kept";
  return truck.changed ? "changed" : "unchanged";
}

void writeReplanText(std::ostream& out, const ReplanSummary& s) {
  const PlanOptions& options = s.options;
  std::ostringstream text;
  text << "re-plan " << printable(options.outFile) << " of " << printable(options.fromFile)
       << " from " << when(s.startTime, s.at) << ": objective " << objectiveName(options.objective)
       << ", " << timingName(options.timing) << " timing"
       << (options.anew ? ", planned anew" : ", each truck's stops kept");
  if (options.loadMinutes != 5) text << ", loading " << shortestForm(options.loadMinutes) << " min";
  if (options.maxAgeMin) text << ", max age " << shortestForm(*options.maxAgeMin) << " min";
  text << '\n';
  for (const ReplanTruck& truck : s.replan.trucks) {
    if (truck.trips.empty() && !truck.without) continue;
    text << "truck " << truck.number << ": ";
    if (truck.without) {
      text << "stops at " << standsText(s, truck);
      if (truck.node != RoadTimes::factory && truck.load > 0) {
        text << ": " << shortestForm(truck.load) << " lost";
      }
      text << '\n';
      continue;
    }
    if (!truck.goesOn) {
      text << "keeps its records as they are: its list ends before " << when(s.startTime, s.at)
           << " away from the factory, or is no plan's\n";
      continue;
    }
    text << "goes on from " << standsText(s, truck) << ": "
         << (truck.changed ? "changed" : "its stops as planned") << '\n';
    if (truck.changed) {
      writeRunsText(text, s.runs(), s.replan.plan.trucks[truck.instanceTruck]);
    }
  }
  for (const ReplanStop& stop : s.replan.moved) {
    if (stop.toTruck == 0) continue;
    text << (stop.fromTruck == 0 ? "placed: node " : "moved: node ")
         << printable(nodeLabel(s.network, stop.node)) << ", " << shortestForm(stop.amount)
         << " ready " << clockOfMin(stop.readyClockMin);
    if (stop.fromTruck != 0) text << ", from truck " << stop.fromTruck;
    text << " to truck " << stop.toTruck << '\n';
  }
  if (!s.replan.left.empty()) {
    double amount = 0;
    for (const ReplanLeft& left : s.replan.left) amount += left.amount;
    text << "left over: " << amountText(amount) << " in " << s.replan.left.size()
         << (s.replan.left.size() == 1 ? " lot" : " lots") << '\n';
    for (const ReplanLeft& left : s.replan.left) {
      text << "  node " << printable(nodeLabel(s.network, left.node)) << ": "
           << shortestForm(left.amount) << ", ready " << clockOfMin(left.readyClockMin) << ": "
           << left.why << '\n';
    }
  }
  const PlanMeasures& m = s.measures;
  text << "totals: " << shortestForm(m.delivered) << " delivered, " << tenthsText(m.drivenKm)
       << " km";
  if (m.storeFull) {
    text << ", all leaf at the factory at " << m.storeFull->clock << " (time point "
         << m.storeFull->timePoint << ")";
  }
  if (s.replan.lost > 0) text << ", " << shortestForm(s.replan.lost) << " lost";
  if (s.sinceReady) {
    text << ", age since ready: mean " << tenthsText(s.sinceReady->mean) << " min, max "
         << tenthsText(s.sinceReady->max) << " min";
  }
  text << '\n';
  writeMeasuresSummary(text, m,
                       "measures of " + printable(options.outFile) + ", as stats gives them:");
  out << text.str();
}

void writeReplanJson(std::ostream& out, const ReplanSummary& s) {
  const PlanOptions& options = s.options;
  const PlanMeasures& m = s.measures;
  auto moment = [&](int timePoint) { return momentJson(s.startTime, timePoint); };
  std::ostringstream json;
  json << "{\"file\":" << jsonText(options.outFile) << ",\"from\":" << jsonText(options.fromFile)
       << ",\"at\":" << moment(s.at) << ",\"collection\":" << jsonText(options.collectionFile)
       << ",\"objective\":" << jsonText(objectiveName(options.objective))
       << ",\"timing\":" << jsonText(timingName(options.timing))
       << ",\"anew\":" << (options.anew ? "true" : "false")
       << ",\"partial\":" << (options.partial ? "true" : "false")
       << ",\"delivered\":" << jsonNumber(m.delivered) << ",\"drivenKm\":" << jsonNumber(m.drivenKm)
       << ",\"finish\":" << (m.storeFull ? moment(m.storeFull->timePoint) : "null")
       << ",\"lost\":" << jsonNumber(s.replan.lost) << ",\"perTruck\":[";
  bool first = true;
  for (const ReplanTruck& truck : s.replan.trucks) {
    if (truck.trips.empty() && !truck.without) continue;
    json << (first ? "" : ",") << "{\"truck\":" << truck.number
         << ",\"status\":" << jsonText(statusOf(truck)) << ",\"keptTo\":" << moment(truck.timePoint)
         << ",\"node\":" << truck.node << ",\"name\":" << jsonText(nodeName(s.network, truck.node))
         << ",\"load\":" << jsonNumber(truck.load) << ",\"runs\":[";
    if (truck.goesOn && truck.changed) {
      json << runsJson(s.runs(), s.replan.plan.trucks[truck.instanceTruck]);
    }
    json << "]}";
    first = false;
  }
  json << "],\"moved\":[";
  first = true;
  for (const ReplanStop& stop : s.replan.moved) {
    if (stop.toTruck == 0) continue;
    json << (first ? "" : ",") << "{\"node\":" << stop.node
         << ",\"name\":" << jsonText(nodeName(s.network, stop.node))
         << ",\"amount\":" << jsonNumber(stop.amount)
         << ",\"ready\":" << jsonText(clockOfMin(stop.readyClockMin)) << ",\"from\":"
         << (stop.fromTruck == 0 ? std::string("null") : std::to_string(stop.fromTruck))
         << ",\"to\":" << stop.toTruck << "}";
    first = false;
  }
  json << "],\"leftOver\":[";
  for (std::size_t i = 0; i < s.replan.left.size(); ++i) {
    const ReplanLeft& left = s.replan.left[i];
    json << (i == 0 ? "" : ",") << "{\"node\":" << left.node
         << ",\"name\":" << jsonText(nodeName(s.network, left.node))
         << ",\"amount\":" << jsonNumber(left.amount)
         << ",\"ready\":" << jsonText(clockOfMin(left.readyClockMin))
         << ",\"reason\":" << jsonText(std::string(leftReasonKey(left.reason)))
         << ",\"why\":" << jsonText(left.why) << "}";
  }
  json << "],\"measures\":" << planMeasuresJson(m, options.outFile) << "}\n";
  out << json.str();
}

}  // namespace

int replanDay(const PlanOptions& options, std::ostream& out, std::ostream& err) {
  const bool fleetGiven = !options.fleetFile.empty();
  if (!fleetGiven && (!(options.capacity > 0) || std::isinf(options.capacity))) {
    throw PlanFailure{"--capacity " + shortestForm(options.capacity) +
                      ": a truck must carry more than 0, and a finite amount"};
  }
  std::vector<InputFile> inputs{dataInput(options.netFile), dataInput(options.fromFile)};
  if (options.collectionFile != "-") inputs.push_back(plainInput(options.collectionFile));
  if (fleetGiven && options.fleetFile != "-") inputs.push_back(plainInput(options.fleetFile));
  if (const auto clash = outputOverInput({options.outFile}, inputs)) {
    throw PlanFailure{*clash + " (see qxrun plan --help)", 2};
  }
  const FromPlan from = loadFrom(options);
  const Network& network = from.region.network;
  const TruckSchedule& before = from.region.schedule;
  const float startTime = before.startTime;
  const long long startClock = startClockMin(startTime);
  const int k = timePointAt(options, startTime);
  const std::string description = options.labelGiven ? descriptionOf(options) : before.description;

  DayInputs given = dayInputsOf(options, network, startTime);
  const std::optional<Fleet>& fleet = given.fleet;
  const DayLeaves& day = given.day;
  std::vector<std::string>& warnings = given.warnings;

  ReplanRequest request;
  request.network = &network;
  request.timing = options.timing;
  request.startClockMin = startClock;
  request.records = from.records;
  request.at = k;
  request.without.insert(options.without.begin(), options.without.end());
  request.anew = options.anew;
  request.objective = options.objective;
  request.collection = day.exact;
  request.capacity = options.capacity;
  if (fleet) request.fleet = fleetTrucks(*fleet, startClock);
  request.pickupWaits =
      std::max(1, static_cast<int>(std::ceil(options.loadMinutes / minutesPerTimePoint)));
  request.maxAgeMin = options.maxAgeMin;
  request.partial = options.partial;
  Replan replanned;
  try {
    replanned = replan(request);
  } catch (const ReplanError& error) {
    throw PlanFailure{options.fromFile + " at " + clockOfMin(options.atMin) + ": " + error.message};
  }

  std::vector<std::vector<TruckTrip>> trips;
  for (const ReplanTruck& truck : replanned.trucks) trips.push_back(truck.trips);
  const std::string startText =
      std::to_string(startClock / 60) + "." + clockOfMin(startClock).substr(3);
  double wanted = 0;
  for (const CollectionEntry& entry : day.exact) wanted += entry.amount;
  WrittenAsPlanned expected;
  expected.lost = replanned.lost;
  expected.delivered = wanted - replanned.lost;
  for (const ReplanLeft& left : replanned.left) {
    expected.delivered -= left.amount;
    expected.leftNodes.insert(left.node);
  }
  expected.stopped.insert(options.without.begin(), options.without.end());
  expected.alsoCheck = [&](const TruckSchedule& after) -> std::string {
    if (after.truckCount != before.truckCount) return "another count of trucks";
    for (int t = 1; t <= k; ++t) {
      for (long long n = 1; n <= static_cast<long long>(before.truckCount); ++n) {
        if (!(after.entry(t, n) == before.entry(t, n))) {
          return "truck " + std::to_string(n) + " at time point " + std::to_string(t) +
                 " is not where " + options.fromFile + " has it";
        }
      }
    }
    return {};
  };
  const Written written = writeChecked(options, network, limitsOf(options, day, fleet), expected,
                                       trafficFileText(trips, startText, description));
  for (const std::string& warning : warnings) err << "qxrun: " << printable(warning) << '\n';
  const ReplanSummary summary{options, network,          replanned,         startTime,
                              k,       written.measures, written.sinceReady};
  if (options.json) {
    writeReplanJson(out, summary);
  } else {
    writeReplanText(out, summary);
  }
  return replanned.left.empty() ? 0 : 3;
}

}  // namespace qx
