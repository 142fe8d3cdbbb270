#pragma once

#include "planner/Planner.h"

namespace qx {

// The earliest finish of any complete plan of `model`'s pieces with at most `trucks` trucks:
// every order of the pieces, cut into runs and trucks in every way, keeping only plans whose
// every list ends by lastPlanTimePoint (RoadTimes::noRoad when none does). The measure the
// planner is held to on small cases: it takes factorial time, so a handful of pieces at most.
int exhaustiveFinish(const PlanModel& model, int trucks);

}  // namespace qx
