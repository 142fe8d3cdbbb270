#include "planner/PlanDay.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "traffic/TrafficFormat.h"

namespace qx {
namespace {

// Time points far beyond the day, where a clock lies days away: large enough for every
// comparison with the day's, small enough for sums of a few of them.
constexpr long long farTimePoint = 1 << 24;
// Plans made again, each with the due times that the last one's leaf ages asked for.
constexpr int mostAgeRounds = 3;

}  // namespace

int timePointFrom(long long clockMin, long long startClockMin) {
  if (clockMin <= startClockMin) return 1;
  const long long after = clockMin - startClockMin;
  const long long k = 1 + (after + minutesPerTimePoint - 1) / minutesPerTimePoint;
  return static_cast<int>(std::min(k, farTimePoint));
}

int timePointUntil(double clockMin, long long startClockMin) {
  const double after = clockMin - static_cast<double>(startClockMin);
  if (!(after >= 0)) return 0;
  const double k = 1 + std::floor(after / minutesPerTimePoint);
  return static_cast<int>(std::min(k, static_cast<double>(farTimePoint)));
}

std::vector<PlanInstance::Truck> fleetTrucks(const Fleet& fleet, long long startClockMin) {
  std::vector<PlanInstance::Truck> trucks;
  trucks.reserve(fleet.trucks.size());
  for (const FleetTruck& each : fleet.trucks) {
    PlanInstance::Truck truck;
    truck.capacity = each.capacity;
    truck.fileNumber = each.truck;
    if (each.fromClockMin) truck.leaveFrom = timePointFrom(*each.fromClockMin, startClockMin);
    if (each.untilClockMin) {
      truck.returnBy =
          std::min(lastTripTimePoint,
                   timePointUntil(static_cast<double>(*each.untilClockMin), startClockMin));
    }
    trucks.push_back(truck);
  }
  return trucks;
}

int dueTimePoint(long long readyClockMin, std::optional<float> maxAgeMin, long long startClockMin) {
  if (!maxAgeMin) return lastTripTimePoint;
  return std::min(lastTripTimePoint,
                  timePointUntil(static_cast<double>(readyClockMin) + *maxAgeMin, startClockMin));
}

std::string_view leftReasonKey(LeftReason reason) {
  switch (reason) {
    case LeftReason::noRoad:
      return "noRoad";
    case LeftReason::tooLate:
      return "tooLate";
    case LeftReason::tooOld:
      return "tooOld";
    case LeftReason::truckTooSmall:
      return "truckTooSmall";
    case LeftReason::tooFewTrucks:
      break;
  }
  return "tooFewTrucks";
}

int aloneArrival(const PlanInstance& instance, std::size_t truck,
                 const PlanInstance::Piece& piece) {
  // As dayPlan walks a run: the waits at the factory until the truck may leave, the way
  // there, the waits for the leaf to be ready, the pickup's waits and the way back.
  const PlanInstance::Truck& limits = instance.trucks[truck];
  const int never = PlanInstance::never;
  long long t = 1;
  const long long factoryWait = instance.waitTimePoints[0];
  if (limits.leaveFrom > 1) {
    if (factoryWait >= never || factoryWait <= 0) return never;
    t += (limits.leaveFrom - 1 + factoryWait - 1) / factoryWait * factoryWait;
  }
  const long long there = instance.travel(0, piece.place);
  const long long back = instance.travel(piece.place, 0);
  const long long wait = instance.waitTimePoints[piece.place];
  if (there >= never || back >= never || wait >= never || wait <= 0) return never;
  t += there;
  if (t + 1 < piece.readyTimePoint) t += (piece.readyTimePoint - 1 - t + wait - 1) / wait * wait;
  t += instance.pickupWaits * wait + back;
  return static_cast<int>(std::min<long long>(t, never));
}

PieceReach pieceReach(const PlanInstance& instance, const PlanInstance::Piece& piece) {
  PieceReach reach;
  bool inShift = false, fresh = false, carried = false;
  for (std::size_t k = 0; k < instance.trucks.size(); ++k) {
    const PlanInstance::Truck& truck = instance.trucks[k];
    const int arrival = aloneArrival(instance, k, piece);
    reach.earliest = std::min(reach.earliest, arrival);
    if (arrival >= PlanInstance::never || arrival > std::min(truck.returnBy, lastTripTimePoint)) {
      continue;
    }
    inShift = true;
    reach.earliestInShift = std::min(reach.earliestInShift, arrival);
    if (arrival > piece.dueTimePoint) continue;
    fresh = true;
    if (piece.amount <= truck.capacity) carried = true;
  }
  if (reach.earliest >= PlanInstance::never) {
    reach.reason = LeftReason::noRoad;
  } else if (!inShift) {
    reach.reason = LeftReason::tooLate;
  } else if (!fresh) {
    reach.reason = LeftReason::tooOld;
  } else if (!carried) {
    reach.reason = LeftReason::truckTooSmall;
  }
  return reach;
}

// The pickups older than the limit, in time order.
std::vector<AgeFault> ageFaults(const PlanInstance& instance, const DayPlan& plan,
                                const std::vector<CollectionEntry>& collection, float maxAgeMin) {
  struct Pickup {
    int timePoint, truck;
    int node;
    double amount;
    int arrival;
    AgeFault fault;
  };
  std::vector<Pickup> pickups;
  for (const auto& [number, truck] : usedTrucks(instance, plan)) {
    for (const PlanRun& run : truck->runs) {
      for (const PlanStop& stop : run.stops) {
        double amount = 0;
        for (int p : stop.pieces) amount += instance.pieces[static_cast<std::size_t>(p)].amount;
        const int node =
            static_cast<int>(instance.pieces[static_cast<std::size_t>(stop.pieces.front())].source);
        pickups.push_back({stop.pickupTimePoint,
                           number,
                           node,
                           amount,
                           run.arrivalTimePoint,
                           {truck->truck, node, stop.pieces}});
      }
    }
  }
  std::stable_sort(pickups.begin(), pickups.end(), [](const Pickup& a, const Pickup& b) {
    return std::pair(a.timePoint, a.truck) < std::pair(b.timePoint, b.truck);
  });
  std::map<long long, std::vector<std::pair<long long, double>>> waiting;  // ready, amount
  for (const CollectionEntry& entry : collection) {
    waiting[entry.node].push_back({*entry.readyClockMin, entry.amount});
  }
  for (auto& [node, parts] : waiting) {
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
  }
  std::vector<AgeFault> faults;
  for (Pickup& pickup : pickups) {
    auto& parts = waiting[pickup.node];  // the earliest ready at the back
    double left = pickup.amount;
    std::optional<long long> oldest;
    while (left > 1e-9 * std::max(1.0, pickup.amount) && !parts.empty()) {
      auto& [ready, amount] = parts.back();
      if (!oldest) oldest = ready;
      const double taken = std::min(amount, left);
      amount -= taken;
      left -= taken;
      if (!(amount > 1e-9 * std::max(1.0, taken))) parts.pop_back();
    }
    if (!oldest) continue;
    const long long arrival =
        instance.startClockMin + static_cast<long long>(minutesPerTimePoint) * (pickup.arrival - 1);
    if (static_cast<double>(arrival - *oldest) > maxAgeMin) {
      faults.push_back(std::move(pickup.fault));
    }
  }
  return faults;
}

// The leaf of `node` taken in ready order: each later leaf only once no pickup can bring the
// one before it in fresh, so that every pickup of it comes after those of the earlier leaf,
// as the pairing of the pickups with the collection's rows has it.
void inReadyOrder(PlanInstance& instance, int node) {
  std::map<int, std::vector<std::size_t>> byReady;  // ready time point: pieces
  for (std::size_t p = 0; p < instance.pieces.size(); ++p) {
    if (static_cast<int>(instance.pieces[p].source) == node) {
      byReady[instance.pieces[p].readyTimePoint].push_back(p);
    }
  }
  std::optional<int> after;  // the last time point of a pickup of the leaf before
  for (const auto& [ready, pieces] : byReady) {
    int due = lastPlanTimePoint;
    for (std::size_t p : pieces) {
      PlanInstance::Piece& piece = instance.pieces[p];
      const int wait = instance.waitTimePoints[piece.place];
      if (after && wait < PlanInstance::never) {
        // The pickup's first wait at `ready`, its load on board at its last wait.
        piece.readyTimePoint =
            std::max(piece.readyTimePoint, *after + 1 - (instance.pickupWaits - 1) * wait);
      }
      due = std::min(due, piece.dueTimePoint);
    }
    const PlanInstance::Piece& first = instance.pieces[pieces.front()];
    const int wait = instance.waitTimePoints[first.place];
    const int back = instance.travel(first.place, 0);
    if (wait < PlanInstance::never && back < PlanInstance::never) {
      const int latest = due - back - (wait - 1);
      after = after ? std::max(*after, latest) : latest;
    }
  }
}

DayPieces dayPieces(const PlanInstance& instance, const std::vector<DayLot>& lots,
                    double mostPieces, double fleetPickups) {
  DayPieces result;
  auto pieceOf = [](const DayLot& lot, float amount) {
    return PlanInstance::Piece{lot.place,         amount,    lot.readyTimePoint, lot.dueTimePoint,
                               lot.readyClockMin, lot.source};
  };
  // Leaf that no plan can bring in, whatever its amount.
  std::vector<std::size_t> reachable;
  for (std::size_t l = 0; l < lots.size(); ++l) {
    const PieceReach reach = pieceReach(instance, pieceOf(lots[l], 0));
    if (reach.reason) {
      result.left.push_back({l, lots[l].amount, *reach.reason, reach, false});
    } else {
      reachable.push_back(l);
    }
  }
  auto piecesOf = [&](const DayLot& lot, float cut) {
    return std::min(std::ceil(lot.amount / cut), fleetPickups);
  };
  std::set<float> capacities;
  for (const PlanInstance::Truck& truck : instance.trucks) capacities.insert(truck.capacity);
  for (const float each : capacities) {
    result.pieceCount = 0;
    for (std::size_t l : reachable) result.pieceCount += piecesOf(lots[l], each);
    if (result.pieceCount <= mostPieces) {
      result.cut = each;
      break;
    }
  }
  if (!result.cut) return result;
  const float cut = *result.cut;
  for (std::size_t l : reachable) {
    const DayLot& lot = lots[l];
    const auto count = static_cast<long long>(piecesOf(lot, cut));
    const auto whole = static_cast<long long>(std::ceil(lot.amount / cut));
    for (long long i = 0; i < count; ++i) {
      const float amount =
          i + 1 < whole ? cut
                        : static_cast<float>(lot.amount - static_cast<double>(cut) *
                                                              static_cast<double>(whole - 1));
      if (!(amount > 0)) continue;
      const PlanInstance::Piece piece = pieceOf(lot, amount);
      const PieceReach reach = pieceReach(instance, piece);
      if (reach.reason) {
        result.left.push_back({l, amount, *reach.reason, reach, false});
        continue;
      }
      result.pieces.push_back(piece);
      result.lotOfPiece.push_back(l);
    }
    if (count < whole) {
      result.left.push_back({l,
                             lot.amount - static_cast<double>(cut) * static_cast<double>(count),
                             LeftReason::tooFewTrucks,
                             {},
                             true});
    }
  }
  return result;
}

DaySolved solveDay(PlanInstance& instance, const SolveOptions& solve,
                   std::optional<float> maxAgeMin, const std::vector<CollectionEntry>& collection) {
  DaySolved result;
  DayPlan& plan = result.plan;
  TruckRuns& runs = result.runs;
  std::set<int> ordered;  // nodes whose leaf is taken in ready order
  for (int round = 0;; ++round) {
    SolveResult solved = solvePlan(instance, solve);
    runs = std::move(solved.runs);
    plan = dayPlan(instance, runs);
    if (solve.partial && (!solved.quality.feasible || !plan.valid)) {
      // Leaf may be left: the runs that break a limit are taken out, and what is left walks
      // within every limit, since a run with fewer stops is no later and no fuller.
      std::set<int> late(plan.late.begin(), plan.late.end());
      for (auto& truck : runs) {
        for (auto& run : truck) {
          if (std::any_of(run.begin(), run.end(), [&](int p) { return late.contains(p); })) {
            run.clear();
          }
        }
      }
      plan = dayPlan(instance, runs);
      if (!plan.valid) {
        runs.clear();
        plan = dayPlan(instance, runs);
      }
    } else if (!solved.quality.feasible || !plan.valid) {
      // The pieces on runs that break a limit; every piece when the walk finds none.
      std::vector<int> late = plan.late;
      if (late.empty()) {
        for (const auto& truck : runs) {
          for (const auto& run : truck) late.insert(late.end(), run.begin(), run.end());
        }
      }
      result.late = std::move(late);
      return result;
    }
    // Leaf of one node with several ready clocks reaches the factory paired with the
    // collection's rows the earliest ready first: where that makes leaf older than the limit,
    // the node's leaf is planned again in ready order.
    if (!maxAgeMin || round == mostAgeRounds) break;
    bool more = false;
    for (const AgeFault& fault : ageFaults(instance, plan, collection, *maxAgeMin)) {
      if (ordered.insert(fault.node).second) {
        inReadyOrder(instance, fault.node);
        more = true;
      }
    }
    if (!more) break;
  }
  // What is still too old: without --partial no plan; with it, those pickups are left.
  while (maxAgeMin) {
    const std::vector<AgeFault> faults = ageFaults(instance, plan, collection, *maxAgeMin);
    if (faults.empty()) break;
    if (!solve.partial) {
      result.tooOld = faults;
      return result;
    }
    // The first in time: the pairing of every later pickup depends on it.
    const AgeFault& first = faults.front();
    std::size_t erased = 0;
    for (auto& run : runs.at(first.truck)) {
      erased += std::erase_if(run, [&](int p) {
        return std::find(first.pieces.begin(), first.pieces.end(), p) != first.pieces.end();
      });
    }
    if (erased == 0) {
      result.lostPickups = true;
      return result;
    }
    plan = dayPlan(instance, runs);
  }
  return result;
}

}  // namespace qx
