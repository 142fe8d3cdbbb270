#pragma once

// The day goes on: a plan re-planned from time point k. Each truck keeps its records up to the
// end of the trip under way at k (the records whose first entry is at k or before), so that
// everything up to k plays as before. From there each truck goes on from where it stands,
// with what it carries; a truck taken out ends there and its load is lost. Leaf the kept
// records took on counts as collected; the rest of the collection is planned: by default
// each truck keeps its remaining stops in their order and the leaf to place (a taken-out
// truck's stops, more leaf than the plan took) is put where it fits best, a stop moving to
// another truck only where its own would break a limit; anew, every remaining stop and lot
// is placed afresh. A truck whose stops do not change keeps its records as they were.
//
// The trucks a re-plan can use are those that already drive: a truck without records is
// empty up to k, and any record would change that.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "network/Network.h"
#include "planner/Collection.h"
#include "planner/PlanDay.h"
#include "planner/PlanInstance.h"
#include "planner/Planner.h"
#include "planner/Search.h"
#include "traffic/TrafficFileWriter.h"
#include "traffic/TripTiming.h"

namespace qx {

// One trip record of the plan as the loader played it.
struct PlayedRecord {
  int fromNode = 0, toNode = 0;
  float load = 0;
  int start = 1;  // the running time point before it
  int span = 1;   // the time points it takes
  bool arrives = true;
};

struct ReplanRequest {
  const Network* network = nullptr;
  Timing timing = Timing::distance;
  long long startClockMin = 450;
  std::vector<std::vector<PlayedRecord>> records;  // records[n - 1]: truck n's, in file order
  int at = 2;                                      // time point k, 2 to 98
  std::set<int> without;                           // trucks that end at k
  bool anew = false;                               // plan every remaining stop afresh
  PlanObjective objective = PlanObjective::finish;
  // The collection's leaf, by node and ready clock (each with its clock), the rows summed.
  std::vector<CollectionEntry> collection;
  // Every truck's capacity, or the fleet's trucks (fleetTrucks) by their numbers.
  float capacity = 0;
  std::optional<std::vector<PlanInstance::Truck>> fleet;
  int pickupWaits = 1;
  std::optional<float> maxAgeMin;
  bool partial = false;  // leaf that no truck can also bring in may be left
};

// A stop of the re-plan that is not where the plan had it: moved from one truck to another,
// new leaf placed, a stop that takes less, or leaf left.
struct ReplanStop {
  int node = 0;
  float amount = 0;
  long long readyClockMin = 0;
  int fromTruck = 0;  // 0: leaf the plan did not take
  int toTruck = 0;    // 0: left over
};

struct ReplanTruck {
  int number = 0;
  std::size_t keptRecords = 0;
  int node = 0;       // where it stands at the end of its kept records
  int timePoint = 1;  // the running time point then
  float load = 0;     // on board then
  bool without = false;
  bool goesOn = false;            // planned from there (else its records stay as they are)
  bool changed = false;           // its records after the kept ones differ from the plan's
  std::size_t instanceTruck = 0;  // in Replan::instance, when it goes on
  std::vector<TruckTrip> trips;   // its whole list as written
};

struct ReplanLeft {
  int node = 0;
  float amount = 0;
  long long readyClockMin = 0;
  long line = 0;  // the collection's line of its leaf
  LeftReason reason = LeftReason::tooFewTrucks;
  std::string why;
};

struct Replan {
  std::vector<ReplanTruck> trucks;  // truck n at index n - 1
  std::vector<ReplanStop> moved;    // in the order of the nodes
  std::vector<ReplanLeft> left;
  float lost = 0;               // on board of the trucks taken out
  double placed = 0;            // leaf the kept records had not taken, now in the plan
  PlanInstance instance;        // the trucks that go on, their starts and the leaf still to take on
  std::vector<int> placeNodes;  // the node of each place of the instance
  DayPlan plan;                 // of the instance: the day from k of every truck that goes on
};

// A re-plan that cannot be made: the line that says why.
struct ReplanError {
  std::string message;
};

// Throws ReplanError.
Replan replan(const ReplanRequest& request);

}  // namespace qx
