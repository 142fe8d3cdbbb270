#include "planner/PlanCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/Rounding.h"
#include "traffic/DayClock.h"
#include "traffic/TrafficFormat.h"

namespace qx {
namespace {

bool isFactory(float node) {
  return roundToWhole(node) == factoryNode;
}

std::string nodeText(float node) {
  return "node " + shortestForm(node);
}

// Two sums of leaf that are the same amount but for the rounding of single precision.
bool sameAmount(double a, double b) {
  return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

std::vector<ReadyLeaf> PlanLimits::readyLeaf() const {
  std::vector<ReadyLeaf> leaf;
  leaf.reserve(collection.size());
  for (const CollectionEntry& entry : collection) {
    leaf.push_back({entry.node, static_cast<float>(entry.amount), entry.readyClockMin});
  }
  return leaf;
}

std::string limitsFileName(const std::string& file) {
  return file == "-" ? "standard input" : file;
}

PlanLimits readPlanLimits(const PlanLimitOptions& options, const Network& network,
                          const std::string& networkName) {
  PlanLimits limits;
  limits.collectionFile = limitsFileName(options.collectionFile);
  try {
    const std::string text = readCsvFile(options.collectionFile, mostCollectionBytes);
    limits.collectionNotes =
        parseCollection(text, network, networkName,
                        [&](const CollectionEntry& entry) { limits.collection.push_back(entry); });
  } catch (const CsvError& error) {
    throw LimitsFileError{limits.collectionFile, error};
  }
  if (!options.fleetFile.empty()) {
    limits.fleetFile = limitsFileName(options.fleetFile);
    try {
      limits.fleet = readFleet(options.fleetFile);
    } catch (const CsvError& error) {
      throw LimitsFileError{limits.fleetFile, error};
    }
  }
  limits.capacity = options.capacity;
  limits.maxAgeMin = options.maxAgeMin;
  return limits;
}

PlanCheck::PlanCheck(const Network& network, const PlanLimits& limits, std::string traFile,
                     Report report)
    : network_(network),
      limits_(limits),
      traFile_(std::move(traFile)),
      report_(std::move(report)) {}

PlayedTrips PlanCheck::recorder() {
  return [this](const PlayedTrip& trip) { play(trip); };
}

void PlanCheck::tell(long line, long column, long long truck, int timePoint, std::string message) {
  report_({traFile_, line, column, truck, timePoint, std::move(message)});
}

PlanCheck::TruckState& PlanCheck::truckState(long long truck) {
  TruckState& state = trucks_[truck];
  if (state.checked) return state;
  state.checked = true;
  if (limits_.fleet) {
    const std::vector<FleetTruck>& fleet = limits_.fleet->trucks;
    const auto found =
        std::lower_bound(fleet.begin(), fleet.end(), truck,
                         [](const FleetTruck& each, long long n) { return each.truck < n; });
    if (found != fleet.end() && found->truck == truck) {
      state.fleetTruck = &*found;
      state.capacity = found->capacity;
    }
  } else {
    state.capacity = limits_.capacity;
  }
  return state;
}

void PlanCheck::play(const PlayedTrip& trip) {
  const std::string truck = "truck " + std::to_string(trip.truck);
  if (trip.fromNode != trip.toNode && !trip.drivesLink) {
    const std::string to = nodeText(trip.toNode);
    tell(trip.line, trip.column, trip.truck, trip.start + 1,
         (trip.truck != 0 ? truck : std::string("a truck")) + " goes from " +
             nodeText(trip.fromNode) + " to " + to +
             (network_.node(trip.toNode) == nullptr
                  ? ", which is no node of the network: it jumps there, and has no marker"
                  : ", which no link joins: it jumps there, a wait of one time point at " + to));
  }
  if (trip.truck == 0) return;  // the loader keeps nothing of it
  if (trip.last > trip.start) {
    places_.push_back({trip.truck, trip.line, trip.column, trip.start + 1, trip.last});
  }
  if (!trip.arrives()) {
    const long long arrival = trip.start + trip.span;
    tell(trip.line, trip.column, trip.truck, lastTripTimePoint,
         truck + " would arrive at " + nodeText(trip.toNode) + " at time point " +
             std::to_string(arrival) + ", after time point " + std::to_string(lastTripTimePoint) +
             ": it stops on its way there, and its later records are not played");
  }
  if (!limits_.capacity && !limits_.fleet) return;  // nothing to keep of each truck

  const bool firstRecord = !trucks_.contains(trip.truck);
  TruckState& state = truckState(trip.truck);
  if (firstRecord && limits_.fleet && state.fleetTruck == nullptr) {
    tell(trip.line, trip.column, trip.truck, 0,
         truck + " is not in the fleet of " + limits_.fleetFile);
  }
  if (trip.last > trip.start) {
    // A load above the capacity is told where it begins, not on every trip that carries it.
    const bool above = state.capacity && trip.load > *state.capacity;
    if (above && !(state.above && state.load == trip.load)) {
      tell(trip.line, trip.column, trip.truck, trip.start + 1,
           truck + " carries " + shortestForm(trip.load) + ", above its capacity of " +
               shortestForm(*state.capacity));
    }
    state.above = above;
    state.load = trip.load;
  }
  if (!trip.arrives() || state.fleetTruck == nullptr) return;
  if (isFactory(trip.fromNode) && isFactory(trip.toNode)) return;  // a wait at the factory
  if (!state.setOut) state.setOut = Moment{trip.line, trip.column, trip.start, 0};
  state.lastOut = Moment{trip.line, trip.column, trip.last, roundToWhole(trip.toNode)};
  state.lastOutAtFactory = isFactory(trip.toNode);
}

void PlanCheck::finish(const TruckSchedule& schedule, PlanMeasures* measures) {
  const long long startClock = startClockMin(schedule.startTime);
  auto clockAt = [&](long long timePoint) {
    return startClock + static_cast<long long>(minutesPerTimePoint) * (timePoint - 1);
  };
  auto when = [&](int timePoint) {
    return clockTextOfMin(clockAt(timePoint)) + " (time point " + std::to_string(timePoint) + ")";
  };
  std::vector<BrokenLimit> found;
  auto add = [&](long line, long column, long long truck, int timePoint, std::string message) {
    found.push_back({traFile_, line, column, truck, timePoint, std::move(message)});
  };

  // The fleet's clocks.
  for (const auto& [number, state] : trucks_) {
    if (state.fleetTruck == nullptr) continue;
    const std::string truck = "truck " + std::to_string(number);
    const FleetTruck& fleetTruck = *state.fleetTruck;
    if (state.setOut && fleetTruck.fromClockMin &&
        clockAt(state.setOut->timePoint) < *fleetTruck.fromClockMin) {
      add(state.setOut->line, state.setOut->column, number, state.setOut->timePoint,
          truck + " sets out at " + when(state.setOut->timePoint) + ", before its from clock in " +
              limits_.fleetFile + ", " + clockTextOfMin(*fleetTruck.fromClockMin));
    }
    if (state.lastOut && fleetTruck.untilClockMin &&
        clockAt(state.lastOut->timePoint) > *fleetTruck.untilClockMin) {
      std::string why = truck;
      if (state.lastOutAtFactory) {
        why += " is back at the factory at ";
        why += when(state.lastOut->timePoint);
        why += ", after ";
      } else {
        why += " ends its day at node ";
        why += std::to_string(state.lastOut->node);
        why += " at ";
        why += when(state.lastOut->timePoint);
        why += ", not back at the factory by ";
      }
      why += "its until clock in ";
      why += limits_.fleetFile;
      why += ", ";
      why += clockTextOfMin(*fleetTruck.untilClockMin);
      add(state.lastOut->line, state.lastOut->column, number, state.lastOut->timePoint, why);
    }
  }

  // The leaf of the collection, pickup by pickup and delivery by delivery.
  const std::vector<ReadyLeaf> ready = limits_.readyLeaf();
  CollectionUse use;
  PlanMeasures measured = measurePlan(network_, schedule, &ready, &use);

  // The record that wrote a truck's entry at a time point: the last in the file that covers
  // it, as the loader lets later records take the place of earlier ones.
  std::stable_sort(places_.begin(), places_.end(),
                   [](const RecordPlace& a, const RecordPlace& b) { return a.truck < b.truck; });
  long long slotsTruck = 0;
  std::array<const RecordPlace*, TruckSchedule::timePoints + 1> slots{};
  auto recordAt = [&](long long truck, int timePoint) -> const RecordPlace* {
    if (truck != slotsTruck) {
      slotsTruck = truck;
      slots.fill(nullptr);
      auto at =
          std::lower_bound(places_.begin(), places_.end(), truck,
                           [](const RecordPlace& place, long long n) { return place.truck < n; });
      for (; at != places_.end() && at->truck == truck; ++at) {
        for (int t = std::max(at->first, 1); t <= at->last && t <= TruckSchedule::timePoints; ++t) {
          slots[static_cast<std::size_t>(t)] = &*at;
        }
      }
    }
    if (timePoint < 1 || timePoint > TruckSchedule::timePoints) return nullptr;
    return slots[static_cast<std::size_t>(timePoint)];
  };
  auto addAt = [&](long long truck, int timePoint, std::string message) {
    const RecordPlace* place = recordAt(truck, timePoint);
    add(place ? place->line : 0, place ? place->column : 0, truck, timePoint, std::move(message));
  };

  for (const CollectionUse::Pickup& pickup : use.pickups) {
    if (!(pickup.early > 0)) continue;
    const std::string ready = "it is ready at " + clockTextOfMin(pickup.earlyReadyMin);
    addAt(pickup.truck, pickup.timePoint,
          "truck " + std::to_string(pickup.truck) + " takes on " + shortestForm(pickup.amount) +
              " at node " + std::to_string(pickup.node) + " at " + when(pickup.timePoint) +
              (pickup.early < pickup.amount
                   ? ", " + shortestForm(pickup.early) + " of it before " + ready
                   : ", before " + ready));
  }
  if (limits_.maxAgeMin) {
    for (const CollectionUse::Arrival& arrival : use.arrivals) {
      if (!(arrival.oldestAgeMin > *limits_.maxAgeMin)) continue;
      addAt(arrival.truck, arrival.timePoint,
            "truck " + std::to_string(arrival.truck) + " brings the leaf of node " +
                std::to_string(arrival.node) + " to the factory at " + when(arrival.timePoint) +
                ", " + shortestForm(arrival.oldestAgeMin) + " minutes after it is ready at " +
                clockTextOfMin(arrival.oldestReadyMin) + ": above the limit of " +
                shortestForm(*limits_.maxAgeMin) + " minutes");
    }
  }

  // The leaf of each node: the collection's rows summed, against what the plan takes on there.
  struct NodeLeaf {
    double wanted = 0, collected = 0;
    long line = 0;  // the collection's first row of the node; 0: none
    // The first pickup there, by time point, then truck.
    long long firstTruck = 0;
    int firstTimePoint = 0;
  };
  std::map<long long, NodeLeaf> nodes;
  for (const CollectionEntry& entry : limits_.collection) {
    NodeLeaf& leaf = nodes[entry.node];
    leaf.wanted += entry.amount;
    if (leaf.line == 0) leaf.line = entry.line;
  }
  for (const CollectionUse::Pickup& pickup : use.pickups) {
    if (!pickup.fromNode) continue;  // leaf the store has counted
    NodeLeaf& leaf = nodes[pickup.node];
    leaf.collected += static_cast<double>(pickup.amount);
    if (leaf.firstTimePoint == 0 || pickup.timePoint < leaf.firstTimePoint ||
        (pickup.timePoint == leaf.firstTimePoint && pickup.truck < leaf.firstTruck)) {
      leaf.firstTruck = pickup.truck;
      leaf.firstTimePoint = pickup.timePoint;
    }
  }
  for (const auto& [node, leaf] : nodes) {
    if (sameAmount(leaf.wanted, leaf.collected)) continue;
    const std::string collects = "node " + std::to_string(node) + ": the plan collects " +
                                 shortestForm(static_cast<float>(leaf.collected));
    if (leaf.line != 0) {
      found.push_back(
          {limits_.collectionFile, leaf.line, 1, 0, 0,
           collects + ", the collection has " + shortestForm(static_cast<float>(leaf.wanted))});
    } else {
      addAt(leaf.firstTruck, leaf.firstTimePoint, collects + ", the collection has none there");
    }
  }

  // The traffic file's findings in the order of its lines, then the collection's.
  std::stable_sort(found.begin(), found.end(), [&](const BrokenLimit& a, const BrokenLimit& b) {
    const bool aTraffic = a.file == traFile_, bTraffic = b.file == traFile_;
    if (aTraffic != bTraffic) return aTraffic;
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  for (const BrokenLimit& broken : found) report_(broken);
  if (measures != nullptr) *measures = std::move(measured);
}

}  // namespace qx
