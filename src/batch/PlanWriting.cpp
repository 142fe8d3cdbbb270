#include "batch/PlanWriting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "base/CodePage437.h"
#include "base/Failure.h"
#include "base/Printable.h"
#include "base/Rounding.h"
#include "batch/MeasuresText.h"
#include "files/DataDirectory.h"
#include "files/ItemWriter.h"
#include "files/OutputFile.h"
#include "planner/CsvTable.h"
#include "planner/PlanDay.h"
#include "planner/RoadTimes.h"
#include "traffic/DayClock.h"
#include "traffic/TrafficLoader.h"

namespace qx {
namespace {

// The most places one plan visits: their table of ways stays within a few tens of MiB.
constexpr std::size_t mostPlaces = 2500;
// The most leaf of distinct nodes and ready clocks kept for the check of the written plan.
constexpr std::size_t mostReadyLeaf = 200000;

}  // namespace

std::string amountText(double amount) {
  return shortestForm(static_cast<float>(amount));
}

std::string clockOfMin(long long minutes) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld.%02lld", minutes / 60, minutes % 60);
  return buffer;
}

std::string nodeName(const Network& network, int node) {
  const Node* found = network.node(static_cast<float>(node));
  return found == nullptr ? std::string() : utf8FromCp437(found->name);
}

// "12 KAPKATET": a node's number, and its name where it has one.
std::string nodeLabel(const Network& network, int node) {
  const std::string name = nodeName(network, node);
  return std::to_string(node) + (name.empty() ? "" : " " + name);
}

std::string when(float startTime, int timePoint) {
  return clockText(startTime, timePoint) + " (time point " + std::to_string(timePoint) + ")";
}

// The name a message gives the collection: standard input has none of its own.
std::string collectionName(const std::string& file) {
  return file == "-" ? "standard input" : file;
}

// The description the file gets: the label or the collection's name, in code page 437, cut
// to one item; a plan for road timing ends with the mark that makes every command play it so.
std::string descriptionOf(const PlanOptions& options) {
  std::string description;
  try {
    const std::string label =
        options.labelGiven
            ? options.label
            : (options.collectionFile == "-"
                   ? std::string("standard input")
                   : std::filesystem::path(options.collectionFile).filename().string());
    description = options.labelGiven ? cp437FromUtf8(label) : cp437Approximation(label);
  } catch (const std::invalid_argument&) {
    throw PlanFailure{"--label has a character that the screen cannot show (see qxrun plan --help)",
                      2};
  }
  const bool marked = describesRoadTiming(description);
  if (options.timing == Timing::road) {
    if (!marked) {
      description.resize(std::min(description.size(), longestTextItem - roadTimingMark.size()));
      description += roadTimingMark;
    }
  } else if (marked) {
    // Every command would play the file by road timing: not what was planned.
    throw PlanFailure{std::string(options.labelGiven ? "--label" : "the collection's name") +
                          " ends with" + std::string(roadTimingMark) +
                          ", which makes every command play the plan by road timing: plan with "
                          "--timing road or give another --label",
                      2};
  }
  return description;
}

// The leaf of the collection by node and ready time point, the rows of each summed.
DayLeaves leavesOf(const PlanOptions& options, const Network& network, float startTime) {
  const std::string csv = collectionName(options.collectionFile);
  const long long startClock = startClockMin(startTime);
  DayLeaves day;
  std::map<std::pair<long long, long long>, std::size_t> exactAt;
  // Distinct nodes, counted as they come: a collection of more than a plan can visit ends
  // before its table grows.
  std::set<long long> nodes;
  auto take = [&](const CollectionEntry& entry) {
    auto at = [&](const std::string& reason) {
      return PlanFailure{csv + ":" + std::to_string(entry.line) + ": " + reason};
    };
    if (entry.node == RoadTimes::factory) {
      throw at("node 10 is the factory: its leaf is there already");
    }
    if (entry.amount == 0) return;
    const long long ready = entry.readyClockMin.value_or(startClock);
    long long readyTimePoint = timePointFrom(ready, startClock);
    if (readyTimePoint > lastPlanTimePoint) {
      if (!options.partial) {
        throw at("the leaf at node " + std::to_string(entry.node) + " is ready at " +
                 clockOfMin(ready) + ", after the day's last time point, 98 (" +
                 clockText(startTime, lastPlanTimePoint) + "): too little time");
      }
      readyTimePoint = lastPlanTimePoint + 1;  // left over as too late
    }
    if (nodes.insert(entry.node).second && nodes.size() >= mostPlaces) {
      throw PlanFailure{csv + ": leaf at more than " + std::to_string(mostPlaces - 1) +
                        " nodes: a plan visits at most " + std::to_string(mostPlaces - 1)};
    }
    Leaf& leaf = day.leaves[{static_cast<int>(entry.node), static_cast<int>(readyTimePoint)}];
    if (leaf.line == 0) {
      leaf.line = entry.line;
      leaf.node = static_cast<int>(entry.node);
      leaf.readyClockMin = ready;
      leaf.readyTimePoint = static_cast<int>(readyTimePoint);
    }
    leaf.readyClockMin = std::min(leaf.readyClockMin, ready);
    leaf.amount += entry.amount;
    // The rows of one node and ready clock summed: the check of the plan pairs them as
    // `check --collection` pairs the rows.
    const auto [found, added] = exactAt.try_emplace({entry.node, ready}, day.exact.size());
    if (added) {
      if (day.exact.size() == mostReadyLeaf) {
        throw at("leaf at more than " + std::to_string(mostReadyLeaf) +
                 " distinct nodes and ready clocks: more than a plan is made for");
      }
      CollectionEntry exact = entry;
      exact.readyClockMin = ready;
      exact.amount = 0;
      day.exact.push_back(exact);
    }
    day.exact[found->second].amount += entry.amount;
  };
  try {
    const std::string text = readCsvFile(options.collectionFile, mostCollectionBytes);
    const CollectionNotes notes = parseCollection(text, network, options.netFile, take);
    day.warning = ignoredColumnsWarning(csv, notes);
  } catch (const CsvError& error) {
    throw PlanFailure{csvErrorText(csv, error)};
  }
  if (day.leaves.empty()) throw PlanFailure{csv + ": there is no leaf to collect"};
  double total = 0;
  for (const auto& [key, leaf] : day.leaves) total += leaf.amount;
  if (!(total <= std::numeric_limits<float>::max())) {
    char sum[64];
    const auto written = std::to_chars(sum, sum + sizeof sum, total);
    throw PlanFailure{csv + ": the leaf adds up to " + std::string(sum, written.ptr) +
                      ", more than single precision holds (3.4028235e+38)"};
  }
  return day;
}

// The limits the written plan is checked against, as `check --collection` takes them.
PlanLimits limitsOf(const PlanOptions& options, const DayLeaves& day,
                    const std::optional<Fleet>& fleet) {
  PlanLimits limits;
  limits.collectionFile = collectionName(options.collectionFile);
  limits.collection = day.exact;
  if (fleet) {
    limits.fleetFile = collectionName(options.fleetFile);
    limits.fleet = fleet;
  } else {
    limits.capacity = options.capacity;
  }
  limits.maxAgeMin = options.maxAgeMin;
  return limits;
}

Written writeChecked(const PlanOptions& options, const Network& network, const PlanLimits& limits,
                     const WrittenAsPlanned& expected, const std::string& text) {
  try {
    OutputFile file(options.outFile);
    file.write(text);
    file.flush();
    Written written;
    std::vector<BrokenLimit> broken;
    std::string scheduleFault;
    try {
      PlanCheck check(network, limits, options.outFile,
                      [&](const BrokenLimit& limit) { broken.push_back(limit); });
      // The very file written, by its own name: a name that differs only in letter case
      // from another file's must not measure that one.
      const TruckSchedule schedule =
          loadTraffic(file.temporaryPath(), network, DataDirectory::exactNames(), nullptr, {},
                      TimingChoice::asDescribed, check.recorder());
      check.finish(schedule, &written.measures);
      if (expected.alsoCheck) scheduleFault = expected.alsoCheck(schedule);
    } catch (const Failure& failure) {
      throw PlanFailure{options.outFile + ": the plan does not load: " + failure.what() +
                        ": nothing written"};
    }
    PlanMeasures& measures = written.measures;
    // The measures as `stats` gives them without the collection; the age since ready as it
    // gives it with.
    written.sinceReady = measures.ageSinceReadyMin;
    measures.collectionGiven = false;
    measures.ageSinceReadyMin.reset();
    for (TruckMeasures& truck : measures.perTruck) truck.ageSinceReadyMin.reset();
    std::set<long> leftLines;
    for (const CollectionEntry& entry : limits.collection) {
      if (expected.leftNodes.contains(static_cast<int>(entry.node))) leftLines.insert(entry.line);
    }
    const auto warned = std::find_if(measures.warnings.begin(), measures.warnings.end(),
                                     [&](const PlanWarning& warning) {
                                       return !(warning.kind == PlanWarning::Kind::endsLoaded &&
                                                expected.stopped.contains(warning.truck));
                                     });
    const double delivered = expected.delivered;
    std::string fault;
    if (measures.timing != options.timing) {
      fault = "it plays by " + timingName(measures.timing) + " timing";
    } else if (warned != measures.warnings.end()) {
      fault = warned->message();
    } else if (std::fabs(measures.undelivered - expected.lost) >
                   1e-6 * std::max(1.0, expected.lost) ||
               std::fabs(measures.delivered - delivered) > 1e-6 * std::max(1.0, delivered)) {
      fault = "delivered " + shortestForm(measures.delivered) + " of " + amountText(delivered);
    } else if (!scheduleFault.empty()) {
      fault = scheduleFault;
    } else {
      for (const BrokenLimit& limit : broken) {
        // Leaf left over: the check finds less collected at its node than the collection has.
        if (limit.file == limits.collectionFile && leftLines.contains(limit.line)) continue;
        // A truck that stops where it is: not back at the factory by its until clock.
        if (limit.truck != 0 && expected.stopped.contains(limit.truck)) continue;
        fault = brokenLimitText(limit);
        break;
      }
    }
    if (!fault.empty()) {
      throw PlanFailure{options.outFile + ": the plan does not play as planned (" + fault +
                        "): nothing written"};
    }
    file.commit();
    return written;
  } catch (const OutputError& error) {
    throw PlanFailure{error.what()};
  }
}

// The fleet's file, read, or the failure line.
std::optional<Fleet> fleetOf(const PlanOptions& options, std::string& warning) {
  if (options.fleetFile.empty()) return std::nullopt;
  const std::string name = collectionName(options.fleetFile);
  try {
    Fleet fleet = readFleet(options.fleetFile);
    warning = ignoredColumnsWarning(name, fleet);
    return fleet;
  } catch (const CsvError& error) {
    throw PlanFailure{csvErrorText(name, error)};
  }
}

DayInputs dayInputsOf(const PlanOptions& options, const Network& network, float startTime) {
  DayInputs inputs;
  std::string fleetWarning;
  inputs.fleet = fleetOf(options, fleetWarning);
  inputs.day = leavesOf(options, network, startTime);
  if (!inputs.day.warning.empty()) inputs.warnings.push_back(inputs.day.warning);
  if (!fleetWarning.empty()) inputs.warnings.push_back(fleetWarning);
  return inputs;
}

}  // namespace qx
