#pragma once

#include <bitset>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "network/Network.h"
#include "traffic/TripTiming.h"

namespace qx {

// Where one truck is at one time point.
struct ScheduleEntry {
  float currentNode = 0;  // 0: no position at this time point
  float nextNode = 0;
  float progressPercent = 0;
  float load = 0;

  bool operator==(const ScheduleEntry&) const = default;
};

// A stretch of time points first to last of one truck, held as the trip that makes it
// rather than entry by entry: either every time point holds the same entry (a wait, an
// arrival, the idle fill), or the truck drives from currentNode to nextNode and its progress
// at time point t is the whole part of percentStep x (firstStep + t - first), the last time
// point being the arrival at nextNode when `arrives`.
struct ScheduleRun {
  std::uint8_t first = 0, last = 0;
  std::uint8_t firstStep = 0;  // 0: every time point holds the same entry
  bool arrives = false;
  float currentNode = 0, nextNode = 0, load = 0;
  float value = 0;  // the progressPercent of every entry, or the driving percentStep

  // The entry at time point t, first <= t <= last.
  ScheduleEntry entryAt(int t) const {
    if (firstStep == 0) return {currentNode, nextNode, value, load};
    if (arrives && t == last) return {nextNode, nextNode, 0, load};
    const long step = firstStep + (t - first);
    return {currentNode, nextNode,
            static_cast<float>(std::trunc(static_cast<double>(value) * static_cast<double>(step))),
            load};
  }
};

// What the trip records of one truck come to, kept while loading for the measures of the
// plan: what its entries alone cannot say.
struct TruckTrips {
  std::uint64_t records = 0;  // its trip records in the file, written or not
  // The kilometres of the trips that drove a link and whose arrival was written, in the
  // order of the file: all of them, those with a load above 0, the others.
  float drivenKm = 0, loadedKm = 0, emptyKm = 0;
  // The time points (bit t - 1 for time point t) that hold the idle fill after a list ended,
  // and those taken by a trip that drives a link (its arrival included).
  std::bitset<100> idle, driving;
};

// The trucks that hold entries, in the order of their numbers, each with its runs. All the
// runs lie in one array and a truck costs its runs and 24 bytes, however many there are.
// Read, it is a sorted sequence of (truck number, runs) pairs, as a map from numbers to
// runs would be; a truck's runs stay where they are until the table is changed.
class TruckTable {
 public:
  using Runs = std::span<const ScheduleRun>;
  using value_type = std::pair<long long, Runs>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = const_iterator;

  TruckTable() = default;
  TruckTable(const TruckTable& other);
  TruckTable& operator=(const TruckTable& other);
  TruckTable(TruckTable&&) noexcept = default;
  TruckTable& operator=(TruckTable&&) noexcept = default;

  const_iterator begin() const { return held_.begin(); }
  const_iterator end() const { return held_.end(); }
  auto rbegin() const { return held_.rbegin(); }
  auto rend() const { return held_.rend(); }
  bool empty() const { return held_.empty(); }
  std::size_t size() const { return held_.size(); }
  const_iterator find(long long truck) const;
  const_iterator lower_bound(long long truck) const;
  std::size_t count(long long truck) const { return find(truck) != end() ? 1 : 0; }
  bool contains(long long truck) const { return count(truck) != 0; }
  // The runs of a held truck; throws std::out_of_range for any other.
  const Runs& at(long long truck) const;
  // The runs of `truck`, none when it is not held.
  Runs runsOf(long long truck) const;
  // The highest truck number held, or 0.
  long long highest() const { return held_.empty() ? 0 : held_.back().first; }

  // Holds `truck`, with no runs when it held none.
  void hold(long long truck);
  // Gives `truck` the entries of `run` (time points within 1 to 100, first <= last) in place
  // of whatever it held there. Writing the highest truck held, or a higher one, costs only
  // the runs it changes; an earlier truck costs its runs moved to the end, and one not yet
  // held a shift of the trucks above it.
  void write(long long truck, const ScheduleRun& run) {
    // The usual write: the next run of the highest truck, after its others, with room.
    if (!held_.empty() && held_.back().first == truck && runs_.size() < runs_.capacity()) {
      Runs& runs = held_.back().second;
      if (!runs.empty() && runs.data() + runs.size() == runs_.data() + runs_.size() &&
          runs_.back().last < run.first) {
        if (!joins(runs_.back(), run)) {
          runs_.push_back(run);
          runs = Runs(runs.data(), runs.size() + 1);
        } else {
          runs_.back().last = run.last;
        }
        return;
      }
    }
    writeAnywhere(truck, run);
  }
  // Makes room for `runs` runs in all, so that writing up to them moves nothing.
  void reserve(std::size_t runs);
  // Drops the room left by moved runs, and the spare room when it is more than the runs.
  void compact();
  void clear();

 private:
  std::size_t slotOf(long long truck);  // inserts the truck when it is not held
  void writeAnywhere(long long truck, const ScheduleRun& run);
  // Whether `run`, right after `back`, is the same entry at more time points.
  static bool joins(const ScheduleRun& back, const ScheduleRun& run) {
    return back.firstStep == 0 && run.firstStep == 0 && back.last + 1 == run.first &&
           back.currentNode == run.currentNode && back.nextNode == run.nextNode &&
           back.load == run.load && back.value == run.value;
  }
  // Makes room for `more` runs at the end of the array, moving the trucks' runs with it.
  void reserveRuns(std::size_t more);
  // Points the runs of a copy of `other` into its own array.
  void rebaseFrom(const TruckTable& other);
  std::size_t offsetOf(const Runs& runs) const {
    return runs.empty() ? runs_.size() : static_cast<std::size_t>(runs.data() - runs_.data());
  }

  std::vector<value_type> held_;  // in the order of the truck numbers
  std::vector<ScheduleRun> runs_;
  std::size_t unused_ = 0;  // runs left behind by trucks whose runs moved
};

// For every time point 1 to 100 and truck 1 to truckCount, where the truck is. Only trucks
// that the traffic file's records name hold entries, as runs in the order of their time
// points, so that the memory follows the records; every other truck is empty throughout.
struct TruckSchedule {
  static constexpr int timePoints = 100;

  float startTime = 0;  // hours.minutes
  float truckCount = 0;
  std::string description;
  Timing timing = Timing::distance;  // how the trips were turned into time points
  TruckTable trucks;
  // The trip records of every truck 1 to truckCount that records name.
  std::map<long long, TruckTrips> trips;

  // The entry of `truck` at `timePoint` (both from 1); empty when none is held.
  ScheduleEntry entry(int timePoint, long long truck) const;
  // The highest truck number that holds entries, or 0.
  long long highestTruckHeld() const;

  // Gives `truck` the entries of `run` at its time points (within 1 to 100), in place of
  // whatever it held there.
  void write(long long truck, const ScheduleRun& run) {
    if (run.first >= 1 && run.last <= timePoints && run.first <= run.last) {
      trucks.write(truck, run);
    } else {
      writeClipped(truck, run);
    }
  }
  // Gives `truck` the same `entry` at the time points first to last.
  void write(long long truck, int first, int last, const ScheduleEntry& entry);

 private:
  void writeClipped(long long truck, const ScheduleRun& run);
};

// Where the playback draws the marker of a truck whose entry is `entry`: on the straight
// line from node currentNode towards node nextNode, progressPercent percent of the way.
// nullopt when the entry is empty or names no node of the network.
std::optional<std::pair<float, float>> markerPosition(const ScheduleEntry& entry,
                                                      const Network& network);

// The straight line from one node towards another, with the trigonometry that places a
// marker on it worked out once.
struct MarkerLine {
  MarkerLine() = default;
  MarkerLine(const Node& from, const Node& to);
  // The marker progressPercent percent of the way (progressPercent > 0).
  std::pair<float, float> at(float progressPercent) const;

  float x1 = 0, y1 = 0, length = 0, cosine = 1, sine = 0;
};

// Beyond this many trucks (or polygons) what lists them takes only the entries that the file
// filled: a header that claims millions must not turn into terabytes of empty lines.
inline constexpr long long listsEveryEntryUpTo = 99999;

// The trucks a list of the schedule shows: 1 to the truck count, or beyond
// listsEveryEntryUpTo only the trucks of the count that hold entries.
std::vector<long long> listedTrucks(const TruckSchedule& schedule);

// markerPosition for entry after entry, keeping the line of the last one: a truck driving
// along one link costs its trigonometry once. The same positions, bit for bit.
class MarkerPlacer {
 public:
  explicit MarkerPlacer(const Network& network) : network_(network) {}
  std::optional<std::pair<float, float>> place(const ScheduleEntry& entry);

 private:
  const Network& network_;
  const Node* from_ = nullptr;
  const Node* to_ = nullptr;
  MarkerLine line_;
};

}  // namespace qx
