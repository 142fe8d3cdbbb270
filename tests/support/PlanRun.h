// `qxrun plan` run in the test's own process: its exit status and what it printed; the
// check of what it wrote.

#pragma once

#include <sstream>
#include <string>

#include "batch/Batch.h"

namespace qx::test {

struct PlanOutcome {
  int status = -1;
  std::string out, err;
};

inline PlanOutcome runPlan(const PlanOptions& options) {
  std::ostringstream out, err;
  PlanOutcome outcome;
  outcome.status = runPlanCommand(options, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// `check --collection` with the limits a plan was made under: its collection, its capacity
// or fleet, its freshness limit.
inline CheckOptions checkOptionsOf(const PlanOptions& o) {
  CheckOptions check;
  check.limits.collectionFile = o.collectionFile;
  if (o.fleetFile.empty()) {
    check.limits.capacity = o.capacity;
  } else {
    check.limits.fleetFile = o.fleetFile;
  }
  check.limits.maxAgeMin = o.maxAgeMin;
  return check;
}

}  // namespace qx::test
