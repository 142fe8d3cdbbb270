#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "base/CodePage437.h"
#include "base/FailureLine.h"
#include "base/Json.h"
#include "base/Printable.h"
#include "base/Rounding.h"
#include "batch/Batch.h"
#include "batch/MeasuresJson.h"
#include "batch/MeasuresText.h"
#include "batch/PlanSummary.h"
#include "batch/PlanWriting.h"
#include "files/DataDirectory.h"
#include "files/ItemWriter.h"
#include "files/OutputFile.h"
#include "files/OutputOverInput.h"
#include "planner/Collection.h"
#include "planner/CsvTable.h"
#include "planner/Fleet.h"
#include "planner/PlanCheck.h"
#include "planner/PlanDay.h"
#include "planner/Planner.h"
#include "traffic/DayClock.h"
#include "traffic/PlanMeasures.h"
#include "traffic/Region.h"
#include "traffic/TrafficFileWriter.h"
#include "traffic/TrafficLoader.h"

namespace qx {
namespace {

// A truck makes at most this many pickups in a day: each takes a wait and a drive.
constexpr long long pickupsPerTruck = (lastPlanTimePoint - 1) / 2;
// The most lots one search weighs: twice what the largest fleet can pick up in a day.
constexpr double mostPieces = 2.0 * mostPlanTrucks * pickupsPerTruck;

// The search's progress on a terminal, on one line that each report writes over.
void progressLine(std::ostream& err, const SearchProgress& progress, float startTime,
                  double seconds, std::chrono::steady_clock::time_point began) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::ostringstream line;
  line << "\rplanning: ";
  if (progress.best.feasible && progress.best.finish > 0) {
    line << "best finish " << clockText(startTime, progress.best.finish) << " (time point "
         << progress.best.finish << "), " << tenthsText(static_cast<float>(progress.best.km))
         << " km";
  } else {
    line << "no plan yet";
  }
  const double left = seconds > 0            ? seconds - elapsed
                      : progress.done > 0.01 ? elapsed * (1 - progress.done) / progress.done
                                             : -1;
  if (left >= 0) line << ", " << static_cast<long long>(std::ceil(left)) << " s left";
  line << "\033[K";
  err << line.str() << std::flush;
}

// Why one leaf cannot be brought in, as a sentence.
std::string whyText(const PlanOptions& options, const RoadTimes& roads, std::size_t place,
                    const Leaf& leaf, const PieceReach& reach, LeftReason reason, float startTime,
                    const PlanInstance& instance, float amount) {
  const long long startClock = startClockMin(startTime);
  switch (reason) {
    case LeftReason::noRoad:
      if (roads.timePoints(0, place) >= RoadTimes::noRoad) {
        return "no road leads from the factory (node 10) to it";
      }
      if (roads.timePoints(place, 0) >= RoadTimes::noRoad) {
        return "no road leads from it to the factory (node 10)";
      }
      if (roads.waitTimePoints(place) == 0) {
        return "a wait there drives its link to itself, shorter than 3 km";
      }
      return "no truck can wait at the factory";
    case LeftReason::tooLate:
      if (leaf.readyTimePoint > lastPlanTimePoint) {
        return "it is ready at " + clockOfMin(leaf.readyClockMin) +
               ", after the day's last time point, 98 (" + clockText(startTime, lastPlanTimePoint) +
               "): too little time";
      }
      if (reach.earliest > lastPlanTimePoint) {
        return "too little time: a truck brings it to the factory at time point " +
               std::to_string(reach.earliest) + " at the earliest, after the day's last, 98 (" +
               clockText(startTime, lastPlanTimePoint) + ")";
      }
      return "too little time: no truck of " + printable(collectionName(options.fleetFile)) +
             " can bring it to the factory by its until clock: the earliest is " +
             when(startTime, reach.earliest);
    case LeftReason::tooOld: {
      const long long arrival =
          startClock + static_cast<long long>(minutesPerTimePoint) * (reach.earliestInShift - 1);
      return "too old for --max-age " + shortestForm(*options.maxAgeMin) +
             ": a truck brings it to the factory at " + when(startTime, reach.earliestInShift) +
             " at the earliest, " + std::to_string(arrival - leaf.readyClockMin) +
             " minutes after it is ready";
    }
    case LeftReason::truckTooSmall: {
      float largest = 0;
      for (const PlanInstance::Truck& truck : instance.trucks) {
        largest = std::max(largest, truck.capacity);
      }
      return "no truck that can bring it in time carries " + shortestForm(amount) +
             " (the largest of the fleet carries " + shortestForm(largest) + ")";
    }
    case LeftReason::tooFewTrucks:
      break;
  }
  return "too few trucks: the plan brings in more leaf without it";
}

// The lots of leaf left over, each leaf and reason once, in the order of the leaf.
std::vector<LeftLeaf> mergedLeft(std::vector<LeftLeaf> left) {
  std::stable_sort(left.begin(), left.end(), [](const LeftLeaf& a, const LeftLeaf& b) {
    return std::pair(a.leaf->node, a.leaf->readyTimePoint) <
           std::pair(b.leaf->node, b.leaf->readyTimePoint);
  });
  std::vector<LeftLeaf> merged;
  for (LeftLeaf& each : left) {
    if (!merged.empty() && merged.back().leaf == each.leaf && merged.back().reason == each.reason) {
      merged.back().amount += each.amount;
    } else {
      merged.push_back(std::move(each));
    }
  }
  return merged;
}

// "node 7 (600), node 9 (150)": the first few by node number, for one line that stays
// readable for a large region.
std::string nodeList(const std::map<int, double>& byNode) {
  constexpr std::size_t named = 12;
  std::string list;
  std::size_t listed = 0;
  for (const auto& [node, amount] : byNode) {
    if (listed++ == named) break;
    list += (list.empty() ? "" : ", ") + std::string("node ") + std::to_string(node) + " (" +
            amountText(amount) + ")";
  }
  if (byNode.size() > named) {
    list += " and " + std::to_string(byNode.size() - named) + " more nodes";
  }
  return list;
}

// "node 7 (600), node 9 (150): too few trucks": the first few, for one line.
std::string leftList(const std::vector<LeftLeaf>& left, bool reasons) {
  constexpr std::size_t named = 12;
  std::map<int, std::pair<double, std::string>> byNode;
  for (const LeftLeaf& each : left) {
    auto& [amount, why] = byNode[each.leaf->node];
    amount += each.amount;
    if (why.empty()) why = each.why;
  }
  std::string list;
  std::size_t listed = 0;
  for (const auto& [node, entry] : byNode) {
    if (listed++ == named) break;
    list += (list.empty() ? "" : ", ") + std::string("node ") + std::to_string(node) + " (" +
            amountText(entry.first) + (reasons ? ": " + entry.second : std::string()) + ")";
  }
  if (byNode.size() > named) {
    list += " and " + std::to_string(byNode.size() - named) + " more nodes";
  }
  return list;
}

int plan(const PlanOptions& options, std::ostream& out, std::ostream& err) {
  if (!options.fromFile.empty()) return replanDay(options, out, err);
  const std::string csv = collectionName(options.collectionFile);
  // The options first: a mistyped one costs no loading.
  const bool fleetGiven = !options.fleetFile.empty();
  const float capacity = options.capacity;
  if (!fleetGiven && (!(capacity > 0) || std::isinf(capacity))) {
    throw PlanFailure{"--capacity " + shortestForm(capacity) +
                      ": a truck must carry more than 0, and a finite amount"};
  }
  const std::string startText =
      std::to_string(options.startMin / 60) + "." + clockOfMin(options.startMin).substr(3);
  const float startTime = std::strtof(startText.c_str(), nullptr);
  const std::string description = descriptionOf(options);
  std::vector<InputFile> inputs{dataInput(options.netFile)};
  if (options.collectionFile != "-") inputs.push_back(plainInput(options.collectionFile));
  if (fleetGiven && options.fleetFile != "-") inputs.push_back(plainInput(options.fleetFile));
  if (const auto clash = outputOverInput({options.outFile}, inputs)) {
    throw PlanFailure{*clash + " (see qxrun plan --help)", 2};
  }

  LoadedRegion region;
  std::string failedFile;
  if (auto failure = loadRegion(options.netFile, nullptr, region, failedFile)) {
    std::ostringstream line;
    printFailure(line, *failure, failedFile);
    std::string text = line.str();
    throw PlanFailure{text.substr(7, text.size() - 8)};
  }
  const Network& network = region.network;
  if (network.nodes.size() < static_cast<std::size_t>(RoadTimes::factory)) {
    throw PlanFailure{options.netFile + ": the network has no node 10, the factory"};
  }

  DayInputs given = dayInputsOf(options, network, startTime);
  const std::optional<Fleet>& fleet = given.fleet;
  const DayLeaves& day = given.day;
  std::vector<std::string>& warnings = given.warnings;
  const long long startClock = startClockMin(startTime);

  std::vector<PlanInstance::Truck> trucks =
      fleet ? fleetTrucks(*fleet, startClock)
            : std::vector<PlanInstance::Truck>(
                  static_cast<std::size_t>(options.trucks > 0 ? options.trucks : mostPlanTrucks),
                  {capacity, 1, lastPlanTimePoint, 0});
  float smallest = std::numeric_limits<float>::infinity(), largest = 0;
  for (const PlanInstance::Truck& truck : trucks) {
    smallest = std::min(smallest, truck.capacity);
    largest = std::max(largest, truck.capacity);
  }
  const auto fleetPickups = static_cast<double>(trucks.size()) * pickupsPerTruck;

  // The pickups: leaf above a truck's capacity is taken in several.
  const std::string capacityText = fleet ? "the fleet's capacities" : shortestForm(capacity);
  const std::string trucksText =
      fleet ? "the " + std::to_string(trucks.size()) + " trucks of " +
                  printable(collectionName(options.fleetFile))
      : options.trucks > 0
          ? std::to_string(options.trucks) + " truck" + (options.trucks == 1 ? "" : "s")
          : "even " + std::to_string(mostPlanTrucks) + " trucks";
  if (!options.partial) {
    double pickups = 0;
    for (const auto& [key, leaf] : day.leaves) pickups += std::ceil(leaf.amount / largest);
    if (pickups > fleetPickups) {
      throw PlanFailure{csv + ": too few trucks: the leaf takes " + amountText(pickups) +
                        " pickups of " + (fleet ? "the fleet's largest, " : "at most ") +
                        shortestForm(largest) + ", more than " + trucksText +
                        " can make by time point 98"};
    }
  }
  std::vector<int> places{RoadTimes::factory};
  for (const auto& [key, leaf] : day.leaves) {
    if (places.back() != leaf.node) places.push_back(leaf.node);
  }
  const RoadTimes roads(network, places, options.timing);
  const int pickupWaits =
      std::max(1, static_cast<int>(std::ceil(options.loadMinutes / minutesPerTimePoint)));
  PlanInstance instance = dayInstance(roads, {}, trucks, startClock, pickupWaits);
  auto placeOf = [&](const Leaf& leaf) {
    return static_cast<std::size_t>(std::lower_bound(places.begin() + 1, places.end(), leaf.node) -
                                    places.begin());
  };
  // The leaf of each node and ready time point in pieces; what no plan can bring in, with
  // its reason.
  std::vector<const Leaf*> leafOfLot;
  std::vector<DayLot> lots;
  for (const auto& [key, leaf] : day.leaves) {
    leafOfLot.push_back(&leaf);
    lots.push_back({placeOf(leaf), leaf.amount, leaf.readyTimePoint,
                    dueTimePoint(leaf.readyClockMin, options.maxAgeMin, startClock),
                    leaf.readyClockMin, static_cast<std::size_t>(leaf.node)});
  }
  DayPieces cut = dayPieces(instance, lots, mostPieces, fleetPickups);
  std::vector<LeftLeaf> left;
  for (const DayPieces::Left& each : cut.left) {
    const Leaf& leaf = *leafOfLot[each.lot];
    std::string why =
        each.beyondPickups
            ? "too few trucks: the fleet makes fewer pickups in the day than it takes"
            : whyText(options, roads, lots[each.lot].place, leaf, each.reach, each.reason,
                      startTime, instance, static_cast<float>(each.amount));
    if (!options.partial) {
      std::string line = csv;
      line += ':';
      line += std::to_string(leaf.line);
      line += ": the leaf at node ";
      line += std::to_string(leaf.node);
      line += " cannot be collected: ";
      line += why;
      throw PlanFailure{line};
    }
    left.push_back({&leaf, each.amount, each.reason, std::move(why)});
  }
  if (!cut.cut) {
    throw PlanFailure{csv + ": the leaf makes " + amountText(cut.pieceCount) +
                      " truckloads of at most " + shortestForm(largest) +
                      ", more than one plan weighs (" + amountText(mostPieces) + ")"};
  }
  std::vector<const Leaf*> leafOfPiece;
  for (std::size_t lot : cut.lotOfPiece) leafOfPiece.push_back(leafOfLot[lot]);
  std::vector<PlanInstance::Piece> pieces = std::move(cut.pieces);
  instance.pieces = std::move(pieces);

  SolveOptions solve;
  solve.objective = options.objective;
  solve.steps = options.iterations;
  solve.seconds = options.seconds;
  solve.threads = options.threads;
  solve.fewestTrucks = !fleet && options.trucks == 0;
  solve.partial = options.partial;
  const auto began = std::chrono::steady_clock::now();
  if (options.progress) {
    solve.progress = [&](const SearchProgress& progress) {
      progressLine(err, progress, startTime, options.seconds, began);
    };
  }
  DaySolved solved = solveDay(instance, solve, options.maxAgeMin, day.exact);
  if (!solved.late.empty()) {
    std::map<int, double> byNode;
    for (int piece : solved.late) {
      byNode[leafOfPiece[static_cast<std::size_t>(piece)]->node] +=
          instance.pieces[static_cast<std::size_t>(piece)].amount;
    }
    throw PlanFailure{
        csv + ": too few trucks or too little time: " + trucksText + " of " + capacityText +
        " cannot bring all the leaf to the factory by time point " + "98 (" +
        clockText(startTime, lastPlanTimePoint) +
        (options.maxAgeMin ? ") within --max-age " + shortestForm(*options.maxAgeMin) : ")") +
        "; left over: " + nodeList(byNode)};
  }
  if (!solved.tooOld.empty()) {
    std::map<int, double> byNode;
    for (const AgeFault& fault : solved.tooOld) {
      for (int p : fault.pieces) {
        byNode[fault.node] += instance.pieces[static_cast<std::size_t>(p)].amount;
      }
    }
    throw PlanFailure{csv + ": too few trucks or too little time: " + trucksText + " of " +
                      capacityText + " cannot bring all the leaf to the factory within " +
                      "--max-age " + shortestForm(*options.maxAgeMin) +
                      ", its earliest ready first at each node; left over: " + nodeList(byNode)};
  }
  if (solved.lostPickups) throw PlanFailure{csv + ": the plan's pickups are not where it put them"};
  const DayPlan& plan = solved.plan;
  if (options.progress) err << "\r\033[K" << std::flush;

  // The pieces no run takes are left over.
  std::vector<bool> taken(instance.pieces.size(), false);
  for (const TruckPlan& truck : plan.trucks) {
    for (const PlanRun& run : truck.runs) {
      for (const PlanStop& stop : run.stops) {
        for (int p : stop.pieces) taken[static_cast<std::size_t>(p)] = true;
      }
    }
  }
  for (std::size_t p = 0; p < taken.size(); ++p) {
    if (taken[p]) continue;
    const PlanInstance::Piece& piece = instance.pieces[p];
    left.push_back({leafOfPiece[p], piece.amount, LeftReason::tooFewTrucks,
                    piece.dueTimePoint < lastPlanTimePoint
                        ? "too few trucks: the fleet cannot also bring it in by " +
                              when(startTime, piece.dueTimePoint) + ", within --max-age"
                        : "too few trucks: the fleet cannot also bring it in by " +
                              when(startTime, lastPlanTimePoint)});
  }
  left = mergedLeft(std::move(left));
  if (!(plan.amount > 0)) {
    throw PlanFailure{csv + ": no leaf can be collected: " + leftList(left, true)};
  }
  std::set<int> leftNodes;
  double wanted = 0;
  for (const auto& [key, leaf] : day.leaves) wanted += leaf.amount;
  for (const LeftLeaf& each : left) leftNodes.insert(each.leaf->node);

  WrittenAsPlanned expected;
  expected.delivered = plan.amount;
  expected.leftNodes = std::move(leftNodes);
  const Written written =
      writeChecked(options, network, limitsOf(options, day, fleet), expected,
                   trafficFileText(planTrips(roads, instance, plan), startText, description));
  for (const std::string& warning : warnings) err << "qxrun: " << printable(warning) << '\n';
  std::vector<int> placeNodes;
  for (std::size_t p = 0; p < roads.placeCount(); ++p) placeNodes.push_back(roads.node(p));
  const Summary summary{options,   network,          std::move(placeNodes), instance, plan,
                        startTime, written.measures, written.sinceReady,    left,     wanted};
  if (options.json) {
    writePlanJson(out, summary);
  } else {
    writePlanText(out, summary);
  }
  return left.empty() ? 0 : 3;
}

}  // namespace

std::string objectiveName(PlanObjective objective) {
  switch (objective) {
    case PlanObjective::km:
      return "km";
    case PlanObjective::age:
      return "age";
    case PlanObjective::finish:
      break;
  }
  return "finish";
}

int runPlanCommand(const PlanOptions& options, std::ostream& out, std::ostream& err) {
  try {
    return plan(options, out, err);
  } catch (const PlanFailure& failure) {
    err << "qxrun: " << printable(failure.message) << '\n';
    return failure.status;
  }
}

}  // namespace qx
