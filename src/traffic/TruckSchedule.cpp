#include "traffic/TruckSchedule.h"

#include <algorithm>
#include <cmath>

#include "base/Rounding.h"

namespace qx {

ScheduleEntry TruckSchedule::entry(int timePoint, long long truck) const {
  if (timePoint < 1 || timePoint > timePoints) return {};
  for (const ScheduleRun& run : trucks.runsOf(truck)) {
    if (run.first > timePoint) break;
    if (timePoint <= run.last) return run.entryAt(timePoint);
  }
  return {};
}

long long TruckSchedule::highestTruckHeld() const {
  return trucks.highest();
}

void TruckSchedule::writeClipped(long long truck, const ScheduleRun& given) {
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
  trucks.write(truck, run);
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

MarkerLine::MarkerLine(const Node& from, const Node& to) : x1(from.x), y1(from.y) {
  // The angle constants are these decimal values, not the full-precision ones: the
  // positions the display has always shown depend on them.
  constexpr float halfTurn = 3.141592f;
  constexpr float quarterTurn = 1.570796f;
  constexpr float verticalThreshold = 0.0001f;

  const float x2 = to.x, y2 = to.y;
  float angle;
  if (std::fabs(x2 - x1) > verticalThreshold) {
    angle = std::atan((y2 - y1) / (x2 - x1));
    if (x1 > x2) angle = angle + halfTurn;
  } else {
    angle = quarterTurn;
    if (y1 > y2) angle = angle + halfTurn;
  }
  const float dx = x2 - x1, dy = y2 - y1;
  length = std::sqrt(dx * dx + dy * dy);
  cosine = std::cos(angle);
  sine = std::sin(angle);
}

std::pair<float, float> MarkerLine::at(float progressPercent) const {
  const float d = progressPercent * length / 100.0f;
  return {x1 + cosine * d, y1 + sine * d};
}

std::optional<std::pair<float, float>> markerPosition(const ScheduleEntry& entry,
                                                      const Network& network) {
  if (roundToWhole(entry.currentNode) == 0) return std::nullopt;
  const Node* from = network.node(entry.currentNode);
  const Node* to = network.node(entry.nextNode);
  if (from == nullptr || to == nullptr) return std::nullopt;
  if (entry.progressPercent <= 0) return std::pair{from->x, from->y};
  return MarkerLine(*from, *to).at(entry.progressPercent);
}

std::optional<std::pair<float, float>> MarkerPlacer::place(const ScheduleEntry& entry) {
  if (roundToWhole(entry.currentNode) == 0) return std::nullopt;
  const Node* from = network_.node(entry.currentNode);
  const Node* to = network_.node(entry.nextNode);
  if (from == nullptr || to == nullptr) return std::nullopt;
  if (entry.progressPercent <= 0) return std::pair{from->x, from->y};
  if (from != from_ || to != to_) {
    line_ = MarkerLine(*from, *to);
    from_ = from;
    to_ = to;
  }
  return line_.at(entry.progressPercent);
}

std::vector<long long> listedTrucks(const TruckSchedule& schedule) {
  const long long trucks = entriesOfCount(schedule.truckCount);
  std::vector<long long> listed;
  if (trucks <= listsEveryEntryUpTo) {
    for (long long n = 1; n <= trucks; ++n) listed.push_back(n);
  } else {
    for (const auto& held : schedule.trucks) {
      if (held.first >= 1 && held.first <= trucks) listed.push_back(held.first);
    }
  }
  return listed;
}

}  // namespace qx
