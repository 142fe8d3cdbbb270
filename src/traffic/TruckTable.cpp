#include <algorithm>
#include <stdexcept>

#include "traffic/TruckSchedule.h"

namespace qx {
namespace {

bool beforeTruck(const TruckTable::value_type& held, long long truck) {
  return held.first < truck;
}

}  // namespace

TruckTable::TruckTable(const TruckTable& other)
    : held_(other.held_), runs_(other.runs_), unused_(other.unused_) {
  rebaseFrom(other);
}

TruckTable& TruckTable::operator=(const TruckTable& other) {
  if (this != &other) {
    held_ = other.held_;
    runs_ = other.runs_;
    unused_ = other.unused_;
    rebaseFrom(other);
  }
  return *this;
}

void TruckTable::rebaseFrom(const TruckTable& other) {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const Runs& theirs = other.held_[i].second;
    if (!theirs.empty()) {
      held_[i].second = Runs(runs_.data() + (theirs.data() - other.runs_.data()), theirs.size());
    }
  }
}

TruckTable::const_iterator TruckTable::lower_bound(long long truck) const {
  return std::lower_bound(held_.begin(), held_.end(), truck, beforeTruck);
}

TruckTable::const_iterator TruckTable::find(long long truck) const {
  if (!held_.empty() && held_.back().first == truck) return held_.end() - 1;
  const const_iterator found = lower_bound(truck);
  return found != held_.end() && found->first == truck ? found : held_.end();
}

const TruckTable::Runs& TruckTable::at(long long truck) const {
  const const_iterator found = find(truck);
  if (found == held_.end()) throw std::out_of_range("truck not held");
  return found->second;
}

TruckTable::Runs TruckTable::runsOf(long long truck) const {
  const const_iterator found = find(truck);
  return found == held_.end() ? Runs() : found->second;
}

std::size_t TruckTable::slotOf(long long truck) {
  if (!held_.empty() && held_.back().first == truck) return held_.size() - 1;
  if (held_.empty() || held_.back().first < truck) {
    held_.emplace_back(truck, Runs());
    return held_.size() - 1;
  }
  const auto found = std::lower_bound(held_.begin(), held_.end(), truck, beforeTruck);
  if (found != held_.end() && found->first == truck) {
    return static_cast<std::size_t>(found - held_.begin());
  }
  // (The insertion may move the table: begin() is asked for after it.)
  const auto inserted = held_.insert(found, value_type(truck, Runs()));
  return static_cast<std::size_t>(inserted - held_.begin());
}

void TruckTable::hold(long long truck) {
  slotOf(truck);
}

void TruckTable::reserveRuns(std::size_t more) {
  if (runs_.size() + more <= runs_.capacity()) return;
  std::vector<ScheduleRun> larger;
  larger.reserve(std::max({2 * runs_.capacity(), runs_.size() + more, std::size_t{64}}));
  larger.assign(runs_.begin(), runs_.end());
  for (auto& [truck, runs] : held_) {
    if (!runs.empty()) runs = Runs(larger.data() + (runs.data() - runs_.data()), runs.size());
  }
  runs_.swap(larger);
}

void TruckTable::writeAnywhere(long long truck, const ScheduleRun& run) {
  const std::size_t at = slotOf(truck);
  // Room for the truck's runs moved to the end and two more: nothing below moves the array.
  reserveRuns(held_[at].second.size() + 2);
  Runs& runs = held_[at].second;
  std::size_t first = offsetOf(runs);
  std::size_t count = runs.size();
  if (first + count != runs_.size()) {
    // Only the runs at the end of the array can grow: the truck's runs move there.
    for (std::size_t i = 0; i < count; ++i) runs_.push_back(runs_[first + i]);
    unused_ += count;
    first = runs_.size() - count;
  }

  if (count == 0 || runs_.back().last < run.first) {
    // The usual case: the truck's time points are written in order.
    if (count != 0 && joins(runs_.back(), run)) {
      runs_.back().last = run.last;
    } else {
      runs_.push_back(run);
      ++count;
    }
  } else {
    // The run lands on time points written before: what it covers of the older runs goes.
    std::vector<ScheduleRun> kept;
    kept.reserve(count + 2);
    bool placed = false;
    for (std::size_t i = first; i < first + count; ++i) {
      const ScheduleRun& old = runs_[i];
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
        if (after.firstStep != 0) {
          after.firstStep = static_cast<std::uint8_t>(old.firstStep + cut);
        }
        kept.push_back(after);
      }
    }
    if (!placed) kept.push_back(run);
    runs_.resize(first);
    runs_.insert(runs_.end(), kept.begin(), kept.end());
    count = kept.size();
  }
  runs = Runs(runs_.data() + first, count);
  if (unused_ > runs_.size() / 2 && unused_ > 1024) compact();
}

void TruckTable::reserve(std::size_t runs) {
  if (runs > runs_.capacity()) reserveRuns(runs - runs_.size());
}

void TruckTable::compact() {
  // Room that only a few more runs than those held would fill is kept: it has cost nothing
  // but addresses, where a copy costs the runs once more.
  if (unused_ == 0 && runs_.capacity() <= 2 * runs_.size() + 1024) {
    held_.shrink_to_fit();
    return;
  }
  std::size_t total = 0;
  for (const auto& held : held_) total += held.second.size();
  std::vector<ScheduleRun> runs;
  runs.reserve(total);
  for (auto& [truck, held] : held_) {
    if (held.empty()) {
      held = Runs();
      continue;
    }
    const std::size_t from = runs.size();
    runs.insert(runs.end(), held.begin(), held.end());
    held = Runs(runs.data() + from, held.size());
  }
  runs_.swap(runs);
  unused_ = 0;
  held_.shrink_to_fit();
}

void TruckTable::clear() {
  held_.clear();
  runs_.clear();
  unused_ = 0;
}

}  // namespace qx
