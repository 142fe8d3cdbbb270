#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "network/Network.h"
#include "network/RoadShapes.h"
#include "traffic/TruckSchedule.h"

namespace qx {

// One plan of a report page: a traffic file over the page's network.
struct ReportPlan {
  std::string file;  // the name the page shows it by (UTF-8)
  const TruckSchedule* schedule = nullptr;
};

// Writes the page for a loaded network and its plans piece by piece to `sink`, so that the
// page is never held whole. `plan(i)` gives plan i (0 to planCount - 1) when its turn comes;
// what it returns must stay valid until the next call. `label` is UTF-8. `shapes`, when given,
// are the network's roads as the map data drew them (checked by shapesMismatch), which the
// page's map draws beneath the links.
void writeReportPage(const Network& network, const std::string& label, std::size_t planCount,
                     const std::function<ReportPlan(std::size_t)>& plan,
                     const std::function<void(std::string_view)>& sink,
                     const std::vector<LinkShape>* shapes = nullptr);

// The page of one plan, whole (for small regions and tests).
std::string reportPageOf(const Network& network, const TruckSchedule& schedule,
                         const std::string& label);

// `text` (UTF-8) as a JSON string that can stand inside a script element: besides what JSON
// requires, <, > and & are escaped, so that no text can end the element or open a comment.
std::string scriptSafeJsonString(std::string_view text);

}  // namespace qx
