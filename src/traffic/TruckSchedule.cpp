#include "traffic/TruckSchedule.h"

#include <algorithm>
#include <cmath>

#include "screen/Rounding.h"

namespace qx {

ScheduleEntry ScheduleRun::entryAt(int t) const {
  if (firstStep == 0) return {currentNode, nextNode, value, load};
  if (arrives && t == last) return {nextNode, nextNode, 0, load};
  const long step = firstStep + (t - first);
  return {currentNode, nextNode,
          static_cast<float>(std::trunc(static_cast<double>(value) * static_cast<double>(step))),
          load};
}

ScheduleEntry TruckSchedule::entry(int timePoint, long long truck) const {
  if (timePoint < 1 || timePoint > timePoints) return {};
  auto found = trucks.find(truck);
  if (found == trucks.end()) return {};
  for (const ScheduleRun& run : found->second) {
    if (run.first > timePoint) break;
    if (timePoint <= run.last) return run.entryAt(timePoint);
  }
  return {};
}

long long TruckSchedule::highestTruckHeld() const {
  return trucks.empty() ? 0 : trucks.rbegin()->first;
}

void TruckSchedule::write(long long truck, const ScheduleRun& given) {
  ScheduleRun run = given;
  if (run.first < 1) {
    if (run.firstStep != 0)
      run.firstStep = static_cast<std::uint8_t>(run.firstStep + 1 - run.first);
    run.first = 1;
  }
  if (run.last > timePoints) {
    run.last = timePoints;
    run.arrives = false;
  }
  if (run.first > run.last) return;

  std::vector<ScheduleRun>& runs = trucks[truck];
  if (runs.empty() || runs.back().last < run.first) {
    // The usual case: the truck's time points are written in order.
    ScheduleRun& back = runs.empty() ? run : runs.back();
    if (!runs.empty() && back.firstStep == 0 && run.firstStep == 0 && back.last + 1 == run.first &&
        back.currentNode == run.currentNode && back.nextNode == run.nextNode &&
        back.load == run.load && back.value == run.value) {
      back.last = run.last;
    } else {
      runs.push_back(run);
    }
    return;
  }
  // The run lands on time points written before: what it covers of the older runs goes.
  std::vector<ScheduleRun> kept;
  kept.reserve(runs.size() + 2);
  bool placed = false;
  for (const ScheduleRun& old : runs) {
    if (old.last < run.first) {
      kept.push_back(old);
      continue;
    }
    if (old.first < run.first) {
      ScheduleRun before = old;
      before.last = static_cast<std::uint8_t>(run.first - 1);
      before.arrives = false;
      kept.push_back(before);
    }
    if (!placed) {
      kept.push_back(run);
      placed = true;
    }
    if (old.last > run.last) {
      ScheduleRun after = old;
      const int cut = std::max(0, run.last + 1 - old.first);
      after.first = static_cast<std::uint8_t>(old.first + cut);
      if (after.firstStep != 0) after.firstStep = static_cast<std::uint8_t>(old.firstStep + cut);
      kept.push_back(after);
    }
  }
  if (!placed) kept.push_back(run);
  runs.assign(kept.begin(), kept.end());
  runs.shrink_to_fit();
}

void TruckSchedule::write(long long truck, int first, int last, const ScheduleEntry& entry) {
  if (first < 1) first = 1;
  if (last > timePoints) last = timePoints;
  if (first > last) return;
  ScheduleRun run;
  run.first = static_cast<std::uint8_t>(first);
  run.last = static_cast<std::uint8_t>(last);
  run.currentNode = entry.currentNode;
  run.nextNode = entry.nextNode;
  run.load = entry.load;
  run.value = entry.progressPercent;
  write(truck, run);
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
