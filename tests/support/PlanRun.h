// `qxrun plan` run in the test's own process: its exit status and what it printed.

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

}  // namespace qx::test
