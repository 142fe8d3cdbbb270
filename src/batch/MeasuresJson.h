#pragma once

// One plan's measures as JSON: the object that `stats --format json` lists in "plans", and
// that the report page embeds.
//
//   writePlanMeasuresJson(out, measurePlan(network, schedule), "AFRICA.TRA");
//
// `file` is the traffic file's name as given (UTF-8). With `escapeMarkup`, texts also escape
// <, > and & so that the object can stand inside a page's script element.

#include <ostream>
#include <string>

#include "traffic/PlanMeasures.h"

namespace qx {

void writePlanMeasuresJson(std::ostream& out, const PlanMeasures& plan, const std::string& file,
                           bool escapeMarkup = false);
// The same as a string, for a page that holds it whole.
std::string planMeasuresJson(const PlanMeasures& plan, const std::string& file,
                             bool escapeMarkup = false);

}  // namespace qx
