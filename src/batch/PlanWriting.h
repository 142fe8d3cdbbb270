#pragma once

// What a plan and a re-plan share on their way from the command line to the file written:
// the collection as the planner takes it, the fleet, the description, the names of nodes and
// clocks in the summary, and the writing of the file, checked, before it replaces --out.

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "network/Network.h"
#include "planner/Collection.h"
#include "planner/Fleet.h"
#include "planner/PlanCheck.h"
#include "traffic/PlanMeasures.h"
#include "traffic/TruckSchedule.h"

namespace qx {

// A failure of the plan: the line for standard error, without "qxrun: ".
struct PlanFailure {
  std::string message;
  int status = 1;
};

std::string amountText(double amount);
// "09.05": a clock in minutes since midnight.
std::string clockOfMin(long long minutes);

// The leaf of one node and ready time point, the collection's lines of it summed.
struct Leaf {
  long line = 0;
  int node = 0;
  double amount = 0;
  long long readyClockMin = 0;  // the earliest of its lines
  int readyTimePoint = 1;
};

// The collection as the planner takes it: the leaf by node and ready time point, and by
// node and ready clock exactly, for the check of the plan written.
struct DayLeaves {
  std::map<std::pair<int, int>, Leaf> leaves;
  std::vector<CollectionEntry> exact;
  std::string warning;  // the columns that are not read
};

std::string nodeName(const Network& network, int node);
// "12 KAPKATET": a node's number, and its name where it has one.
std::string nodeLabel(const Network& network, int node);
// "11.05 (time point 44)".
std::string when(float startTime, int timePoint);

// The name a message gives the collection: standard input has none of its own.
std::string collectionName(const std::string& file);

// The description the file gets: the label or the collection's name, in code page 437, cut
// to one item; a plan for road timing ends with the mark that makes every command play it so.
std::string descriptionOf(const PlanOptions& options);

// The leaf of the collection by node and ready time point, the rows of each summed.
DayLeaves leavesOf(const PlanOptions& options, const Network& network, float startTime);

// The limits the written plan is checked against, as `check --collection` takes them.
PlanLimits limitsOf(const PlanOptions& options, const DayLeaves& day,
                    const std::optional<Fleet>& fleet);

// The fleet's file, read, or the failure line.
std::optional<Fleet> fleetOf(const PlanOptions& options, std::string& warning);

// The inputs of a day as a plan and a re-plan read them: the fleet (none without --fleet),
// the leaf of the collection, and the warnings of both, the collection's first.
struct DayInputs {
  std::optional<Fleet> fleet;
  DayLeaves day;
  std::vector<std::string> warnings;
};
DayInputs dayInputsOf(const PlanOptions& options, const Network& network, float startTime);

// What the written plan is, read back as every command plays it.
struct Written {
  PlanMeasures measures;              // as `stats` gives them
  std::optional<LeafAge> sinceReady;  // as `stats --collection` gives it
};

// What the file written must show beside its limits.
struct WrittenAsPlanned {
  double delivered = 0;
  // The nodes whose leaf the plan leaves in part, whose rows the check finds differing.
  std::set<int> leftNodes;
  // Trucks that end their day where they are, with the load that is lost.
  std::set<long long> stopped;
  double lost = 0;
  // A fault of the schedule as loaded, if any, as words for the failure line.
  std::function<std::string(const TruckSchedule&)> alsoCheck;
};

// Writes the plan's file beside `outFile`, reads it back as every command plays it, measures
// it and checks it against its limits; only a file that plays as planned replaces what was
// at `outFile`.
Written writeChecked(const PlanOptions& options, const Network& network, const PlanLimits& limits,
                     const WrittenAsPlanned& expected, const std::string& text);

// `plan --from PLAN.TRA --at H.MM`: the day of PLAN.TRA goes on from that time point. The
// exit statuses of runPlanCommand; throws PlanFailure.
int replanDay(const PlanOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qx
