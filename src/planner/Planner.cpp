#include "planner/Planner.h"

#include <algorithm>

#include "base/Rounding.h"

namespace qx {

PlanInstance dayInstance(const RoadTimes& roads, std::vector<PlanInstance::Piece> pieces,
                         std::vector<PlanInstance::Truck> trucks, long long startClockMin,
                         int pickupWaits) {
  PlanInstance instance;
  const std::size_t n = roads.placeCount();
  instance.placeCount = n;
  instance.timePoints.resize(n * n);
  instance.km.resize(n * n);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      const int t = roads.timePoints(a, b);
      instance.timePoints[a * n + b] = t >= RoadTimes::noRoad ? PlanInstance::never : t;
      instance.km[a * n + b] = roads.km(a, b);
    }
  }
  instance.waitTimePoints.resize(n);
  instance.waitKm.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    // A place where no wait can be made cannot be waited at: its waits take for ever.
    const int wait = roads.waitTimePoints(p);
    instance.waitTimePoints[p] = wait > 0 ? wait : PlanInstance::never;
    instance.waitKm[p] = roads.waitKm(p);
  }
  instance.pieces = std::move(pieces);
  instance.trucks = std::move(trucks);
  instance.startClockMin = startClockMin;
  instance.pickupWaits = std::max(pickupWaits, 1);
  return instance;
}

namespace {

// Walks the day of truck k with its runs, into plan.trucks[k] and the plan's sums.
void walkTruck(const PlanInstance& instance, std::size_t k,
               const std::vector<std::vector<int>>& truckRuns, std::vector<bool>& seen,
               DayPlan& plan) {
  const PlanInstance::Truck& limits = instance.trucks[k];
  TruckPlan& truck = plan.trucks[k];
  truck.truck = k;
  if (truckRuns.empty()) return;
  {
    const bool underWay = limits.underWay();
    int t = limits.startTimePoint;
    const int factoryWait = instance.waitTimePoints[0];
    while (!underWay && t < limits.leaveFrom && t < PlanInstance::never) {
      t += factoryWait;
      ++truck.factoryWaits;
    }
    std::vector<int> truckPieces;
    for (std::size_t r = 0; r < truckRuns.size(); ++r) {
      const auto& visits = truckRuns[r];
      // The run under way goes back to the factory even with no stop of its own.
      const bool first = underWay && r == 0;
      if (visits.empty() && !first) continue;
      PlanRun run;
      run.departureTimePoint = t;
      std::size_t at = first ? limits.startPlace : 0;
      float load = first ? limits.startLoad : 0;
      int due = first ? std::min(limits.startDue, lastPlanTimePoint) : lastPlanTimePoint;
      bool valid = true;
      for (std::size_t i = 0; i < visits.size();) {
        if (visits[i] < 0 || static_cast<std::size_t>(visits[i]) >= seen.size()) {
          valid = false;
          ++i;
          continue;
        }
        PlanStop stop;
        stop.place = instance.pieces[static_cast<std::size_t>(visits[i])].place;
        int ready = 1;
        for (; i < visits.size() && visits[i] >= 0 &&
               static_cast<std::size_t>(visits[i]) < seen.size() &&
               instance.pieces[static_cast<std::size_t>(visits[i])].place == stop.place;
             ++i) {
          const int p = visits[i];
          if (seen[static_cast<std::size_t>(p)]) {
            valid = false;
            continue;
          }
          seen[static_cast<std::size_t>(p)] = true;
          const PlanInstance::Piece& piece = instance.pieces[static_cast<std::size_t>(p)];
          stop.pieces.push_back(p);
          ready = std::max(ready, piece.readyTimePoint);
          due = std::min(due, piece.dueTimePoint);
        }
        t += instance.travel(at, stop.place);
        run.km += instance.distance(at, stop.place);
        stop.arrivalTimePoint = t;
        const int wait = instance.waitTimePoints[stop.place];
        if (wait >= PlanInstance::never || t >= PlanInstance::never) {
          valid = false;
          break;
        }
        if (t + 1 < ready) {
          stop.readyWaits = (ready - 1 - t + wait - 1) / wait;
          t += stop.readyWaits * wait;
          for (int w = 0; w < stop.readyWaits; ++w) run.km += instance.waitKm[stop.place];
        }
        for (int w = 0; w < instance.pickupWaits; ++w) {
          stop.pickupTimePoint = t + 1;
          t += wait;
          run.km += instance.waitKm[stop.place];
        }
        for (int p : stop.pieces) load = load + instance.pieces[static_cast<std::size_t>(p)].amount;
        stop.loadAfter = load;
        stop.departureTimePoint = t;
        at = stop.place;
        run.stops.push_back(std::move(stop));
      }
      t += instance.travel(at, 0);
      run.km += instance.distance(at, 0);
      run.load = load;
      run.arrivalTimePoint = t;
      if (!valid || !(load <= limits.capacity) || t > due || t >= PlanInstance::never) {
        plan.valid = false;
        for (const PlanStop& stop : run.stops) {
          truckPieces.insert(truckPieces.end(), stop.pieces.begin(), stop.pieces.end());
          plan.late.insert(plan.late.end(), stop.pieces.begin(), stop.pieces.end());
        }
      } else {
        for (const PlanStop& stop : run.stops) {
          truckPieces.insert(truckPieces.end(), stop.pieces.begin(), stop.pieces.end());
        }
      }
      for (const PlanStop& stop : run.stops) {
        for (int p : stop.pieces) {
          const PlanInstance::Piece& piece = instance.pieces[static_cast<std::size_t>(p)];
          plan.amount += piece.amount;
          plan.ageMin +=
              static_cast<double>(piece.amount) *
              static_cast<double>(instance.startClockMin +
                                  instance.minutesPerTimePoint * static_cast<long long>(t - 1) -
                                  piece.readyClockMin);
        }
      }
      if (!visits.empty() || load > 0) plan.finish = std::max(plan.finish, t);
      truck.km += run.km;
      truck.runs.push_back(std::move(run));
    }
    if (t > std::min(limits.returnBy, lastPlanTimePoint)) {
      plan.valid = false;
      plan.late.insert(plan.late.end(), truckPieces.begin(), truckPieces.end());
    }
    plan.km += truck.km;
  }
}

}  // namespace

DayPlan dayPlan(const PlanInstance& instance, const TruckRuns& runs) {
  DayPlan plan;
  plan.trucks.resize(instance.trucks.size());
  std::vector<bool> seen(instance.pieces.size(), false);
  for (std::size_t k = 0; k < instance.trucks.size() && k < runs.size(); ++k) {
    walkTruck(instance, k, runs[k], seen, plan);
  }
  for (std::size_t k = runs.size(); k < instance.trucks.size(); ++k) plan.trucks[k].truck = k;
  std::sort(plan.late.begin(), plan.late.end());
  plan.late.erase(std::unique(plan.late.begin(), plan.late.end()), plan.late.end());
  return plan;
}

DayPlan truckDay(const PlanInstance& instance, std::size_t truck,
                 const std::vector<std::vector<int>>& runs) {
  DayPlan plan;
  plan.trucks.resize(instance.trucks.size());
  for (std::size_t k = 0; k < plan.trucks.size(); ++k) plan.trucks[k].truck = k;
  std::vector<bool> seen(instance.pieces.size(), false);
  walkTruck(instance, truck, runs, seen, plan);
  std::sort(plan.late.begin(), plan.late.end());
  plan.late.erase(std::unique(plan.late.begin(), plan.late.end()), plan.late.end());
  return plan;
}

// The trucks that drive, in the order of the file, each with the number the file gives it.
std::vector<std::pair<int, const TruckPlan*>> usedTrucks(const PlanInstance& instance,
                                                         const DayPlan& plan) {
  std::vector<std::pair<int, const TruckPlan*>> used;
  int next = 0;
  for (const TruckPlan& truck : plan.trucks) {
    if (truck.runs.empty()) continue;
    const int fileNumber = instance.trucks[truck.truck].fileNumber;
    used.emplace_back(fileNumber > 0 ? fileNumber : ++next, &truck);
  }
  return used;
}

std::vector<std::vector<TruckTrip>> planTrips(const RoadTimes& roads, const PlanInstance& instance,
                                              const DayPlan& plan) {
  std::vector<std::vector<TruckTrip>> trucks;
  int next = 0;
  for (const TruckPlan& truck : plan.trucks) {
    if (truck.runs.empty()) continue;
    const int fileNumber = instance.trucks[truck.truck].fileNumber;
    const int number = fileNumber > 0 ? fileNumber : ++next;
    if (static_cast<int>(trucks.size()) < number) trucks.resize(static_cast<std::size_t>(number));
    std::vector<TruckTrip>& trips = trucks[static_cast<std::size_t>(number - 1)];
    auto record = [&](int from, int to, float load) { trips.push_back({from, to, load}); };
    auto drive = [&](std::size_t from, std::size_t to, float load) {
      const std::vector<int> nodes = roads.way(from, to);
      for (std::size_t i = 1; i < nodes.size(); ++i) record(nodes[i - 1], nodes[i], load);
    };
    const int factory = roads.node(0);
    for (int w = 0; w < truck.factoryWaits; ++w) record(factory, factory, 0);
    const PlanInstance::Truck& limits = instance.trucks[truck.truck];
    for (std::size_t r = 0; r < truck.runs.size(); ++r) {
      const PlanRun& run = truck.runs[r];
      const bool first = r == 0 && limits.underWay();
      std::size_t at = first ? limits.startPlace : 0;
      float load = first ? limits.startLoad : 0;
      for (const PlanStop& stop : run.stops) {
        const int node = roads.node(stop.place);
        drive(at, stop.place, load);
        for (int w = 0; w < stop.readyWaits + instance.pickupWaits - 1; ++w) {
          record(node, node, load);
        }
        load = stop.loadAfter;
        record(node, node, load);
        at = stop.place;
      }
      drive(at, 0, load);
    }
  }
  return trucks;
}

}  // namespace qx
