#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "network/Network.h"

namespace qx {

// Where one truck is at one time point.
struct ScheduleEntry {
  float currentNode = 0;  // 0: no position at this time point
  float nextNode = 0;
  float progressPercent = 0;
  float load = 0;

  bool operator==(const ScheduleEntry&) const = default;
};

// For every time point 1 to 100 and truck 1 to truckCount, where the truck is. Only trucks
// that the traffic file's records name hold entries; every other truck is empty throughout.
struct TruckSchedule {
  static constexpr int timePoints = 100;

  float startTime = 0;  // hours.minutes
  float truckCount = 0;
  std::string description;
  std::map<long long, std::array<ScheduleEntry, timePoints>> trucks;

  // The entry of `truck` at `timePoint` (both from 1); empty when none is held.
  ScheduleEntry entry(int timePoint, long long truck) const;
  // The highest truck number that holds entries, or 0.
  long long highestTruckHeld() const;
};

// Where the playback draws the marker of a truck whose entry is `entry`: on the straight
// line from node currentNode towards node nextNode, progressPercent percent of the way.
// nullopt when the entry is empty or names no node of the network.
std::optional<std::pair<float, float>> markerPosition(const ScheduleEntry& entry,
                                                      const Network& network);

}  // namespace qx
