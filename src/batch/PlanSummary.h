#pragma once

// What `plan` prints of the plan it wrote: each truck's runs (every stop by node number and
// name, with its clocks and loads), the leaf left over and the totals as `stats` gives them,
// as text or JSON.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "batch/Batch.h"
#include "batch/PlanWriting.h"
#include "network/Network.h"
#include "planner/PlanDay.h"
#include "planner/PlanInstance.h"
#include "planner/Planner.h"
#include "traffic/PlanMeasures.h"

namespace qx {

// A lot of leaf that no plan, or not this one, brings in.
struct LeftLeaf {
  const Leaf* leaf = nullptr;
  double amount = 0;
  LeftReason reason = LeftReason::tooFewTrucks;
  std::string why;
};

// What the runs of a plan are printed from.
struct RunsOfPlan {
  const Network& network;
  const std::vector<int>& placeNodes;  // the node of each place of the instance
  const PlanInstance& instance;
  float startTime;
};

// What the summary is made from.
struct Summary {
  const PlanOptions& options;
  const Network& network;
  std::vector<int> placeNodes;  // the node of each place of the instance
  const PlanInstance& instance;
  const DayPlan& plan;
  float startTime;
  const PlanMeasures& measures;       // of the file as written, loaded again, as `stats` gives them
  std::optional<LeafAge> sinceReady;  // as `stats --collection` gives it
  const std::vector<LeftLeaf>& left;
  double wanted = 0;  // the collection's leaf

  RunsOfPlan runs() const { return {network, placeNodes, instance, startTime}; }
};

// The leaf one stop takes on: the lots of its one pickup.
float stopAmount(const RunsOfPlan& s, const PlanStop& stop);
// The km of truck `number` as the file written drives them: as `stats` gives them.
float measuredKm(const PlanMeasures& measures, int number, const TruckPlan& truck);

// "  run 1: 10 > 12 +600 > 10, ..." and a line per stop, for each run of the truck.
void writeRunsText(std::ostream& text, const RunsOfPlan& s, const TruckPlan& truck);
// {"timePoint":K,"clock":"HH.MM"}
std::string momentJson(float startTime, int timePoint);
// The truck's runs as JSON objects, joined by commas.
std::string runsJson(const RunsOfPlan& s, const TruckPlan& truck);

void writePlanText(std::ostream& out, const Summary& s);
void writePlanJson(std::ostream& out, const Summary& s);

}  // namespace qx
