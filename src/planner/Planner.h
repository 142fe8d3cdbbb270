#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "planner/PlanInstance.h"
#include "planner/RoadTimes.h"
#include "planner/Search.h"
#include "traffic/TrafficFileWriter.h"
#include "traffic/TrafficFormat.h"

namespace qx {

inline constexpr int lastPlanTimePoint = lastTripTimePoint;
// A fleet ends before the first marker record's truck number.
inline constexpr int mostPlanTrucks = endOfTruck - 1;

// The instance of a day on a network: the places of the RoadTimes (place 0 the factory),
// their ways and waits, the pieces and the trucks.
PlanInstance dayInstance(const RoadTimes& roads, std::vector<PlanInstance::Piece> pieces,
                         std::vector<PlanInstance::Truck> trucks, long long startClockMin,
                         int pickupWaits = 1);

// Each truck's runs, each run the pieces it picks up in order.
using TruckRuns = std::vector<std::vector<std::vector<int>>>;

struct SolveOptions {
  PlanObjective objective = PlanObjective::finish;
  bool fewestTrucks = false;  // use as few of the trucks as can (they must all be alike)
  bool partial = false;       // leaf may be left when not all can be collected
  long long steps = 0;        // of each search; 0: as many as the size of the case calls for
  double seconds = 0;         // above 0: search for so long instead
  int threads = 1;            // searches side by side, each from a seed of its own
  std::uint64_t seed = 1;
  // Called now and then from the first search: the best plan so far, the share done.
  std::function<void(const SearchProgress&)> progress;
};

struct MoveCount {
  std::string name;
  long long tries = 0, accepted = 0, gains = 0;
};

struct SolveResult {
  TruckRuns runs;
  PlanQuality quality;
  std::vector<MoveCount> moves;  // summed over the searches
};

// The best plan the search finds, by the order of PlanOrder; quality.feasible is false when
// none without fault was found.
SolveResult solvePlan(const PlanInstance& instance, const SolveOptions& options);

// The steps of one search when none are given.
long long defaultSteps(const PlanInstance& instance);

// A plan as the traffic file will play it, every time point worked out.
struct PlanStop {
  std::vector<int> pieces;  // taken on in one pickup
  std::size_t place = 0;
  int arrivalTimePoint = 0;    // the entry of the arrival at the place
  int readyWaits = 0;          // waits for the leaf to be ready, before the pickup
  int pickupTimePoint = 0;     // the first entry with the new load on board
  int departureTimePoint = 0;  // the running time point when the truck leaves
  float loadAfter = 0;
};

struct PlanRun {
  int departureTimePoint = 0;  // the running time point when it leaves the factory
  std::vector<PlanStop> stops;
  float load = 0;
  int arrivalTimePoint = 0;  // the entry of the arrival at the factory
  float km = 0;
};

struct TruckPlan {
  std::size_t truck = 0;  // in the instance
  int factoryWaits = 0;   // waits at the factory before the first trip
  std::vector<PlanRun> runs;
  float km = 0;
};

struct DayPlan {
  std::vector<TruckPlan> trucks;  // every truck of the instance, in order
  bool valid = true;              // within every capacity, time and due time, on ways that exist
  int finish = 0;                 // the last arrival with leaf, 0 for none
  double km = 0;
  double ageMin = 0;  // amount x minutes from the ready clock to the factory, summed
  double amount = 0;
  std::vector<int> late;  // pieces on runs that break a limit
};

DayPlan dayPlan(const PlanInstance& instance, const TruckRuns& runs);
// The day of one truck with `runs`, the others without a run: what a change of its runs
// costs, without walking the rest.
DayPlan truckDay(const PlanInstance& instance, std::size_t truck,
                 const std::vector<std::vector<int>>& runs);

// The trucks that drive, in the order of the file, each with the number the file gives it.
std::vector<std::pair<int, const TruckPlan*>> usedTrucks(const PlanInstance& instance,
                                                         const DayPlan& plan);

// The trip records of a plan for trafficFileText, truck by truck (list n - 1 for the truck
// the file numbers n): the waits at the factory before the first trip, then per run the ways
// driven (a run under way from its truck's start place), the waits for ready leaf and the
// pickups' waits. Trucks without a run are left
// out; the rest are numbered by their fileNumber, or in order.
std::vector<std::vector<TruckTrip>> planTrips(const RoadTimes& roads, const PlanInstance& instance,
                                              const DayPlan& plan);

}  // namespace qx
