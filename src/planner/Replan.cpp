#include "planner/Replan.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <tuple>

#include "base/Rounding.h"
#include "planner/RoadTimes.h"
#include "traffic/DayClock.h"

namespace qx {
namespace {

constexpr int factory = RoadTimes::factory;
// A truck makes at most this many pickups in a day: each takes a wait and a drive.
constexpr int pickupsPerTruck = (lastPlanTimePoint - 1) / 2;
// The days of single trucks weighed while a plan made anew is made better: a bound on the
// time it takes, whatever the size of the case.
constexpr long long mostEvaluations = 2'000'000;

// Leaf a truck took on: a record whose load is above the one before it.
struct Pickup {
  int truck = 0;  // its number
  int node = 0;
  float amount = 0;
  int timePoint = 0;  // the first entry with the new load on board
  bool kept = false;
  // Of the collection's rows it takes, as `check --collection` pairs them: the node's
  // leaf the earliest ready first, the pickups in time-point, then truck order.
  long long oldestReadyMin = 0, latestReadyMin = 0;
  long line = 0;
  bool shrunk = false;  // the collection has less than the plan took
};

// A truck of the plan at k.
struct Start {
  ReplanTruck truck;
  bool fixed = false;  // its records are no plan's runs, or its list ends away at k
  bool underWay = false;
  std::vector<std::size_t> onBoard;            // kept pickups since the factory
  std::vector<std::vector<std::size_t>> rest;  // the pickups of each run after k
};

// Walks the records of one truck from `cur` on board; each load above the one before is a
// pickup, each arrival at the factory ends a run. False for a record that unloads away
// from the factory or drives with another load than it took on.
bool walkRecords(const std::vector<PlayedRecord>& records, std::size_t from, std::size_t to,
                 int truck, bool kept, float& cur, std::vector<Pickup>& pickups,
                 const std::function<void(std::size_t)>& picked,
                 const std::function<void()>& back) {
  bool plain = true;
  for (std::size_t i = from; i < to; ++i) {
    const PlayedRecord& r = records[i];
    if (r.fromNode == r.toNode && r.toNode != factory) {
      if (r.load > cur) {
        pickups.push_back({truck, r.toNode, r.load - cur, r.start + 1, kept, 0, 0, 0, false});
        picked(pickups.size() - 1);
      } else if (r.load < cur) {
        plain = false;
      }
      cur = r.load;
    } else if (r.load != cur) {
      plain = false;
      cur = r.load;
    }
    if (r.toNode == factory && r.fromNode != factory) {
      cur = 0;
      back();
    }
  }
  return plain;
}

// What the objective weighs first, then second, then third.
using Key = std::tuple<double, double, double>;

class Placer {
 public:
  Placer(const PlanInstance& instance, PlanObjective objective, TruckRuns& runs)
      : instance_(instance), objective_(objective), runs_(runs) {
    const std::size_t n = instance.trucks.size();
    finish_.resize(n);
    km_.resize(n);
    age_.resize(n);
    for (std::size_t k = 0; k < n; ++k) measure(k);
  }

  void measure(std::size_t truck) {
    const DayPlan day = truckDay(instance_, truck, runs_[truck]);
    finish_[truck] = day.finish;
    km_[truck] = day.km;
    age_[truck] = day.ageMin;
  }

  // The best place for `piece` among every run and position of every truck, and a new run
  // of each; false where it fits nowhere within the limits.
  struct Place {
    std::size_t truck = 0, run = 0, position = 0;
    bool newRun = false;
    Key key;
  };
  std::optional<Place> best(int piece) {
    std::optional<Place> found;
    const float amount = instance_.pieces[static_cast<std::size_t>(piece)].amount;
    for (std::size_t k = 0; k < instance_.trucks.size(); ++k) {
      const PlanInstance::Truck& limits = instance_.trucks[k];
      if (amount > limits.capacity) continue;
      auto& runs = runs_[k];
      const bool underWay = limits.underWay();
      // Each place tried in the runs themselves, and put back.
      auto consider = [&](Place place) {
        ++evaluations_;
        const DayPlan day = truckDay(instance_, k, runs);
        if (!day.valid) return;
        place.key = keyOf(k, day);
        if (!found || place.key < found->key) found = place;
      };
      for (std::size_t r = 0; r < runs.size(); ++r) {
        float load = underWay && r == 0 ? limits.startLoad : 0;
        for (int p : runs[r]) load = load + instance_.pieces[static_cast<std::size_t>(p)].amount;
        if (load + amount > limits.capacity) continue;
        for (std::size_t i = 0; i <= runs[r].size(); ++i) {
          const auto at = runs[r].begin() + static_cast<std::ptrdiff_t>(i);
          runs[r].insert(at, piece);
          consider({k, r, i, false, {}});
          runs[r].erase(runs[r].begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      for (std::size_t r = underWay ? 1 : 0; r <= runs.size(); ++r) {
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(r), std::vector<int>{piece});
        consider({k, r, 0, true, {}});
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(r));
      }
    }
    return found;
  }
  long long evaluations() const { return evaluations_; }

  void put(int piece, const Place& place) {
    auto& runs = runs_[place.truck];
    if (place.newRun) {
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(place.run), std::vector<int>{piece});
    } else {
      auto& run = runs[place.run];
      run.insert(run.begin() + static_cast<std::ptrdiff_t>(place.position), piece);
    }
    measure(place.truck);
  }

  // Takes `piece` out of truck k's runs; a run left empty goes, but not the one under way.
  void take(std::size_t k, int piece) {
    auto& runs = runs_[k];
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const auto at = std::find(runs[r].begin(), runs[r].end(), piece);
      if (at == runs[r].end()) continue;
      runs[r].erase(at);
      if (runs[r].empty() && !(r == 0 && instance_.trucks[k].underWay())) {
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(r));
      }
      break;
    }
    measure(k);
  }

  // What the plan is as the objective weighs it, with truck k's day as `day`.
  Key keyOf(std::size_t k, const DayPlan& day) const {
    int others = 0;
    for (std::size_t j = 0; j < finish_.size(); ++j) {
      if (j != k) others = std::max(others, finish_[j]);
    }
    const double finish = std::max(others, day.finish);
    const double km = day.km - km_[k];
    switch (objective_) {
      case PlanObjective::km:
        return {km, finish, day.finish};
      case PlanObjective::age:
        return {day.ageMin - age_[k], km, finish};
      case PlanObjective::finish:
        break;
    }
    return {finish, km, day.finish};
  }
  // The whole plan as the objective weighs it.
  Key planKey() const {
    double finish = 0, km = 0, age = 0;
    for (std::size_t k = 0; k < finish_.size(); ++k) {
      finish = std::max(finish, static_cast<double>(finish_[k]));
      km += km_[k];
      age += age_[k];
    }
    switch (objective_) {
      case PlanObjective::km:
        return {km, finish, 0};
      case PlanObjective::age:
        return {age, km, finish};
      case PlanObjective::finish:
        break;
    }
    return {finish, km, 0};
  }

 private:
  const PlanInstance& instance_;
  PlanObjective objective_;
  TruckRuns& runs_;
  std::vector<int> finish_;
  std::vector<double> km_, age_;
  long long evaluations_ = 0;
};

std::string clockOf(long long minutes) {
  return clockTextOfMin(minutes);
}

}  // namespace

Replan replan(const ReplanRequest& request) {
  const int k = request.at;
  const auto truckCount = static_cast<int>(request.records.size());
  for (int w : request.without) {
    if (w < 1 || w > truckCount || request.records[static_cast<std::size_t>(w - 1)].empty()) {
      throw ReplanError{"--without " + std::to_string(w) + ": the plan has no truck " +
                        std::to_string(w) + " that drives"};
    }
  }

  // Each truck at k: its kept records, where it stands, the pickups before and after.
  std::vector<Pickup> pickups;
  std::vector<Start> starts(request.records.size());
  for (int n = 1; n <= truckCount; ++n) {
    const auto& records = request.records[static_cast<std::size_t>(n - 1)];
    Start& s = starts[static_cast<std::size_t>(n - 1)];
    s.truck.number = n;
    s.truck.without = request.without.contains(n);
    std::size_t kept = 0;
    while (kept < records.size() && records[kept].start < k) ++kept;
    s.truck.keptRecords = kept;
    for (const PlayedRecord& r : records) s.truck.trips.push_back({r.fromNode, r.toNode, r.load});
    if (records.empty()) {
      s.fixed = true;
      continue;
    }
    float cur = 0;
    if (kept == 0) {
      // No record starts by k: nothing of it is kept, and the truck is not planned anew.
      s.truck.node = factory;
      s.rest.emplace_back();
      walkRecords(
          records, 0, records.size(), n, false, cur, pickups,
          [&](std::size_t p) { s.rest.back().push_back(p); }, [&] { s.rest.emplace_back(); });
      s.fixed = true;
      continue;
    }
    bool plain = walkRecords(
        records, 0, kept, n, true, cur, pickups, [&](std::size_t p) { s.onBoard.push_back(p); },
        [&] { s.onBoard.clear(); });
    const PlayedRecord& last = records[kept - 1];
    s.truck.node = last.toNode;
    s.truck.timePoint = last.start + last.span;
    s.truck.load = s.truck.node == factory ? 0 : cur;
    if (s.truck.node == factory) s.onBoard.clear();
    s.underWay = s.truck.node != factory || s.truck.load > 0;
    s.rest.emplace_back();
    plain =
        walkRecords(
            records, kept, records.size(), n, false, cur, pickups,
            [&](std::size_t p) { s.rest.back().push_back(p); }, [&] { s.rest.emplace_back(); }) &&
        plain;
    if (s.rest.back().empty()) s.rest.pop_back();
    if (s.underWay && s.rest.empty()) s.rest.emplace_back();
    const bool endsAway = s.underWay && (kept == records.size() || s.truck.timePoint < k);
    s.fixed = !plain || !last.arrives || endsAway;
  }

  // The pickups paired with the collection's rows, as the check pairs them.
  std::map<long long, std::vector<CollectionEntry>> rows;  // by node, the earliest ready first
  for (const CollectionEntry& entry : request.collection) rows[entry.node].push_back(entry);
  for (auto& [node, each] : rows) {
    std::stable_sort(each.begin(), each.end(), [](const auto& a, const auto& b) {
      return a.readyClockMin.value_or(0) < b.readyClockMin.value_or(0);
    });
    std::reverse(each.begin(), each.end());  // the earliest at the back
  }
  std::vector<std::size_t> order(pickups.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(pickups[a].timePoint, pickups[a].truck) <
           std::pair(pickups[b].timePoint, pickups[b].truck);
  });
  for (std::size_t i : order) {
    Pickup& p = pickups[i];
    auto& left = rows[p.node];
    double wanted = p.amount, taken = 0;
    bool first = true;
    while (wanted > 1e-6 * std::max(1.0, static_cast<double>(p.amount)) && !left.empty()) {
      CollectionEntry& row = left.back();
      const double part = std::min(row.amount, wanted);
      const long long ready = row.readyClockMin.value_or(request.startClockMin);
      if (first) {
        p.oldestReadyMin = ready;
        p.line = row.line;
        first = false;
      }
      p.latestReadyMin = ready;
      row.amount -= part;
      wanted -= part;
      taken += part;
      if (!(row.amount > 1e-6 * std::max(1.0, part))) left.pop_back();
    }
    if (wanted > 1e-6 * std::max(1.0, static_cast<double>(p.amount))) {
      if (p.kept) {
        throw ReplanError{"truck " + std::to_string(p.truck) + " takes on " +
                          shortestForm(p.amount) + " at node " + std::to_string(p.node) +
                          " by time point " + std::to_string(k) +
                          ", more than is left there in the collection (" +
                          shortestForm(static_cast<float>(taken)) + ")"};
      }
      p.amount = static_cast<float>(taken);
      p.shrunk = true;
      if (first) p.oldestReadyMin = p.latestReadyMin = request.startClockMin;
    }
  }

  auto dueOf = [&](long long readyMin) {
    return dueTimePoint(readyMin, request.maxAgeMin, request.startClockMin);
  };

  // The places: the factory, where the trucks that go on stand, the leaf still to take on.
  std::set<int> nodes;
  for (const Start& s : starts) {
    if (s.fixed && !s.truck.without) continue;
    if (!s.truck.without && s.truck.node != factory) nodes.insert(s.truck.node);
    for (const auto& run : s.rest) {
      for (std::size_t p : run) nodes.insert(pickups[p].node);
    }
  }
  for (const auto& [node, each] : rows) {
    if (!each.empty()) nodes.insert(static_cast<int>(node));
  }
  nodes.erase(factory);
  Replan result;
  result.placeNodes.push_back(factory);
  result.placeNodes.insert(result.placeNodes.end(), nodes.begin(), nodes.end());
  auto placeOf = [&](int node) {
    return static_cast<std::size_t>(
        std::lower_bound(result.placeNodes.begin() + 1, result.placeNodes.end(), node) -
        result.placeNodes.begin());
  };
  const RoadTimes roads(*request.network, result.placeNodes, request.timing);

  // The trucks that go on, each from where it stands.
  std::vector<PlanInstance::Truck> trucks;
  for (Start& s : starts) {
    if (s.truck.without) {
      if (s.truck.node != factory) result.lost += s.truck.load;
      continue;
    }
    if (s.fixed) continue;
    PlanInstance::Truck truck;
    if (request.fleet) {
      const auto found = std::find_if(
          request.fleet->begin(), request.fleet->end(),
          [&](const PlanInstance::Truck& t) { return t.fileNumber == s.truck.number; });
      if (found == request.fleet->end()) {
        throw ReplanError{"truck " + std::to_string(s.truck.number) +
                          " of the plan is not in the fleet"};
      }
      truck = *found;
    } else {
      truck.capacity = request.capacity;
    }
    truck.fileNumber = s.truck.number;
    truck.startPlace = placeOf(s.truck.node);
    if (s.truck.node == factory) truck.startPlace = 0;
    truck.startTimePoint = s.truck.timePoint;
    truck.startLoad = s.truck.load;
    // Waiting at the factory until k keeps its entries as the idle ones the plan shows.
    if (!s.underWay) truck.leaveFrom = std::max(truck.leaveFrom, k);
    for (std::size_t p : s.onBoard) {
      truck.startDue = std::min(truck.startDue, dueOf(pickups[p].oldestReadyMin));
    }
    s.truck.goesOn = true;
    s.truck.instanceTruck = trucks.size();
    trucks.push_back(truck);
  }
  result.instance =
      dayInstance(roads, {}, std::move(trucks), request.startClockMin, request.pickupWaits);
  PlanInstance& instance = result.instance;

  // The pieces: every stop after k, then the leaf that no record takes on.
  std::vector<int> origin;  // the truck number that had the piece, 0 for none
  std::vector<long> lineOf;
  TruckRuns runs(instance.trucks.size());
  std::vector<int> pool;
  std::set<std::size_t> shrunkTrucks;
  for (const Start& s : starts) {
    // A truck taken out gives up every stop after k, even of records that are no plan's.
    if (s.fixed && !s.truck.without) continue;
    std::vector<std::vector<int>>* truckRuns =
        s.truck.goesOn ? &runs[s.truck.instanceTruck] : nullptr;
    for (std::size_t r = 0; r < s.rest.size(); ++r) {
      std::vector<int> run;
      for (std::size_t i : s.rest[r]) {
        const Pickup& p = pickups[i];
        if (p.shrunk && s.truck.goesOn) shrunkTrucks.insert(s.truck.instanceTruck);
        if (!(p.amount > 0)) continue;
        const auto piece = static_cast<int>(instance.pieces.size());
        instance.pieces.push_back(
            {placeOf(p.node), p.amount, timePointFrom(p.latestReadyMin, request.startClockMin),
             dueOf(p.oldestReadyMin), p.oldestReadyMin, static_cast<std::size_t>(p.node)});
        origin.push_back(s.truck.number);
        lineOf.push_back(p.line);
        if (s.truck.without) {
          pool.push_back(piece);
        } else {
          run.push_back(piece);
        }
      }
      if (truckRuns != nullptr && (!run.empty() || (r == 0 && s.underWay))) {
        truckRuns->push_back(std::move(run));
      }
    }
  }
  // The leaf no record takes on, in lots of the smallest capacity; no more lots than the
  // trucks can make pickups in the rest of the day: what is beyond them is left.
  float cut = std::numeric_limits<float>::infinity();
  for (const PlanInstance::Truck& truck : instance.trucks) cut = std::min(cut, truck.capacity);
  const auto mostLots = static_cast<double>(instance.trucks.size()) * pickupsPerTruck;
  std::vector<ReplanLeft> beyond;
  for (const auto& [node, each] : rows) {
    for (auto it = each.rbegin(); it != each.rend(); ++it) {
      const CollectionEntry& row = *it;
      if (!(row.amount > 1e-6)) continue;
      const long long ready = row.readyClockMin.value_or(request.startClockMin);
      double rest = row.amount;
      while (rest > 1e-6) {
        if (static_cast<double>(pool.size()) >= mostLots) {
          beyond.push_back({static_cast<int>(node), static_cast<float>(rest), ready, row.line,
                            LeftReason::tooFewTrucks,
                            "too few trucks: they make fewer pickups in the rest of the day than "
                            "the leaf takes"});
          break;
        }
        const float amount = std::isinf(cut) ? static_cast<float>(rest)
                                             : static_cast<float>(std::min<double>(rest, cut));
        rest -= amount;
        pool.push_back(static_cast<int>(instance.pieces.size()));
        instance.pieces.push_back({placeOf(static_cast<int>(node)), amount,
                                   timePointFrom(ready, request.startClockMin), dueOf(ready), ready,
                                   static_cast<std::size_t>(node)});
        origin.push_back(0);
        lineOf.push_back(row.line);
        if (std::isinf(cut)) break;
      }
    }
  }
  const TruckRuns planned = runs;

  Placer placer(instance, request.objective, runs);
  {
    // A truck whose own stops break a limit gives up the latest of them until they do not.
    for (std::size_t t = 0; t < runs.size(); ++t) {
      for (;;) {
        const DayPlan day = truckDay(instance, t, runs[t]);
        if (day.valid) break;
        std::optional<int> out;
        for (const auto& run : runs[t]) {
          for (int p : run) {
            if (day.late.empty() || std::binary_search(day.late.begin(), day.late.end(), p)) {
              out = p;
            }
          }
        }
        if (!out) {
          throw ReplanError{"truck " + std::to_string(instance.trucks[t].fileNumber) +
                            " cannot bring what it carries at time point " + std::to_string(k) +
                            " to the factory within its limits"};
        }
        placer.take(t, *out);
        pool.push_back(*out);
      }
    }
  }
  // The leaf to place, the soonest due first, then the earliest ready, the largest.
  std::stable_sort(pool.begin(), pool.end(), [&](int a, int b) {
    const auto& pa = instance.pieces[static_cast<std::size_t>(a)];
    const auto& pb = instance.pieces[static_cast<std::size_t>(b)];
    return std::tuple(pa.dueTimePoint, pa.readyTimePoint, -pa.amount, pa.source) <
           std::tuple(pb.dueTimePoint, pb.readyTimePoint, -pb.amount, pb.source);
  });
  std::vector<int> unplaced;
  for (int piece : pool) {
    if (const auto place = placer.best(piece)) {
      placer.put(piece, *place);
    } else {
      unplaced.push_back(piece);
    }
  }
  if (request.anew) {
    // From the plan with every truck's stops kept, each stop of every truck taken out and
    // put where it fits best, kept there where the whole plan is better, and the leaf that
    // fitted nowhere tried again after each pass.
    for (int pass = 0; pass < 4 && placer.evaluations() < mostEvaluations; ++pass) {
      bool better = false;
      for (std::size_t t = 0; t < runs.size(); ++t) {
        std::vector<int> pieces;
        for (const auto& run : runs[t]) pieces.insert(pieces.end(), run.begin(), run.end());
        for (int piece : pieces) {
          if (placer.evaluations() >= mostEvaluations) break;
          const TruckRuns before = runs;
          const Key was = placer.planKey();
          placer.take(t, piece);
          const auto place = placer.best(piece);
          if (place) placer.put(piece, *place);
          if (place && placer.planKey() < was) {
            better = true;
          } else {
            runs = before;
            placer.measure(t);
            if (place) placer.measure(place->truck);
          }
        }
      }
      std::erase_if(unplaced, [&](int piece) {
        const auto place = placer.best(piece);
        if (place) placer.put(piece, *place);
        return place.has_value();
      });
      if (!better) break;
    }
  }

  // Where each piece ended.
  std::vector<int> endedIn(instance.pieces.size(), 0);
  for (std::size_t t = 0; t < runs.size(); ++t) {
    for (const auto& run : runs[t]) {
      for (int p : run) endedIn[static_cast<std::size_t>(p)] = instance.trucks[t].fileNumber;
    }
  }
  for (std::size_t p = 0; p < instance.pieces.size(); ++p) {
    const PlanInstance::Piece& piece = instance.pieces[p];
    if (origin[p] != endedIn[p]) {
      result.moved.push_back({static_cast<int>(piece.source), piece.amount, piece.readyClockMin,
                              origin[p], endedIn[p]});
    }
    if (origin[p] == 0 && endedIn[p] != 0) result.placed += piece.amount;
  }
  std::stable_sort(result.moved.begin(), result.moved.end(), [](const auto& a, const auto& b) {
    return std::tuple(a.node, a.readyClockMin, a.fromTruck, a.toTruck) <
           std::tuple(b.node, b.readyClockMin, b.fromTruck, b.toTruck);
  });
  std::map<std::pair<int, long long>, ReplanLeft> left;
  for (int p : unplaced) {
    const PlanInstance::Piece& piece = instance.pieces[static_cast<std::size_t>(p)];
    ReplanLeft& each = left[{static_cast<int>(piece.source), piece.readyClockMin}];
    each.node = static_cast<int>(piece.source);
    each.amount = each.amount + piece.amount;
    each.readyClockMin = piece.readyClockMin;
    each.line = lineOf[static_cast<std::size_t>(p)];
    if (piece.dueTimePoint <= k) {
      each.reason = LeftReason::tooOld;
      each.why = "too old for --max-age: it is due at the factory by time point " +
                 std::to_string(piece.dueTimePoint) + ", not after time point " +
                 std::to_string(k) + " (ready " + clockOf(piece.readyClockMin) + ")";
    } else {
      each.why = "no truck can also bring it in, from where the trucks are at time point " +
                 std::to_string(k) + ", within its limits (ready " + clockOf(piece.readyClockMin) +
                 ")";
    }
  }
  for (ReplanLeft& each : beyond) {
    ReplanLeft& merged = left[{each.node, each.readyClockMin}];
    if (merged.why.empty()) {
      merged = std::move(each);
    } else {
      merged.amount = merged.amount + each.amount;
    }
  }
  for (auto& [key, each] : left) result.left.push_back(std::move(each));
  if (!result.left.empty() && !request.partial) {
    const ReplanLeft& first = result.left.front();
    throw ReplanError{"the leaf at node " + std::to_string(first.node) + " (" +
                      shortestForm(first.amount) + ") cannot be collected: " + first.why +
                      (result.left.size() > 1
                           ? "; and " + std::to_string(result.left.size() - 1) + " more"
                           : std::string())};
  }

  // The records: kept, then the plan's own where nothing changed, else the new day.
  result.plan = dayPlan(instance, runs);
  const auto trips = planTrips(roads, instance, result.plan);
  for (Start& s : starts) {
    ReplanTruck& truck = s.truck;
    if (truck.without) {
      truck.changed = truck.keptRecords < truck.trips.size();
      truck.trips.resize(truck.keptRecords);
    } else if (truck.goesOn) {
      const std::size_t t = truck.instanceTruck;
      truck.changed = runs[t] != planned[t] || shrunkTrucks.contains(t);
      if (truck.changed) {
        truck.trips.resize(truck.keptRecords);
        const auto n = static_cast<std::size_t>(truck.number);
        if (n <= trips.size()) {
          truck.trips.insert(truck.trips.end(), trips[n - 1].begin(), trips[n - 1].end());
        }
      }
    }
    result.trucks.push_back(std::move(truck));
  }
  return result;
}

}  // namespace qx
