#include "traffic/TruckSchedule.h"

#include <cmath>

#include "screen/Rounding.h"

namespace qx {

ScheduleEntry TruckSchedule::entry(int timePoint, long long truck) const {
  if (timePoint < 1 || timePoint > timePoints) return {};
  auto found = trucks.find(truck);
  if (found == trucks.end()) return {};
  return found->second[static_cast<std::size_t>(timePoint - 1)];
}

long long TruckSchedule::highestTruckHeld() const {
  return trucks.empty() ? 0 : trucks.rbegin()->first;
}

std::optional<std::pair<float, float>> markerPosition(const ScheduleEntry& entry,
                                                      const Network& network) {
  if (roundToWhole(entry.currentNode) == 0) return std::nullopt;
  const Node* from = network.node(entry.currentNode);
  const Node* to = network.node(entry.nextNode);
  if (from == nullptr || to == nullptr) return std::nullopt;

  // The angle constants are these decimal values, not the full-precision ones: the
  // positions the display has always shown depend on them.
  constexpr float halfTurn = 3.141592f;
  constexpr float quarterTurn = 1.570796f;
  constexpr float verticalThreshold = 0.0001f;

  const float x1 = from->x, y1 = from->y, x2 = to->x, y2 = to->y;
  if (entry.progressPercent <= 0) return std::pair{x1, y1};
  float angle;
  if (std::fabs(x2 - x1) > verticalThreshold) {
    angle = std::atan((y2 - y1) / (x2 - x1));
    if (x1 > x2) angle = angle + halfTurn;
  } else {
    angle = quarterTurn;
    if (y1 > y2) angle = angle + halfTurn;
  }
  const float dx = x2 - x1, dy = y2 - y1;
  const float d = entry.progressPercent * std::sqrt(dx * dx + dy * dy) / 100.0f;
  return std::pair{x1 + std::cos(angle) * d, y1 + std::sin(angle) * d};
}

}  // namespace qx
