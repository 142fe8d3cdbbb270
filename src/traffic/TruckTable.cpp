#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "traffic/TruckSchedule.h"

namespace qx {

std::size_t TruckTable::indexOf(long long truck) const {
  if (!held_.empty() && held_.back().truck == truck) return held_.size() - 1;
  const auto found = std::lower_bound(held_.begin(), held_.end(), truck,
                                      [](const Held& held, long long n) { return held.truck < n; });
  if (found == held_.end() || found->truck != truck) return held_.size();
  return static_cast<std::size_t>(found - held_.begin());
}

TruckTable::const_iterator TruckTable::find(long long truck) const {
  return {this, indexOf(truck)};
}

TruckTable::Runs TruckTable::at(long long truck) const {
  const std::size_t at = indexOf(truck);
  if (at == held_.size()) throw std::out_of_range("truck not held");
  return runsAt(at);
}

TruckTable::Runs TruckTable::runsOf(long long truck) const {
  const std::size_t at = indexOf(truck);
  return at == held_.size() ? Runs() : runsAt(at);
}

std::size_t TruckTable::slotOf(long long truck) {
  if (!held_.empty() && held_.back().truck == truck) return held_.size() - 1;
  if (held_.empty() || held_.back().truck < truck) {
    held_.push_back({truck, static_cast<std::uint32_t>(runs_.size()), 0});
    return held_.size() - 1;
  }
  const auto found = std::lower_bound(held_.begin(), held_.end(), truck,
                                      [](const Held& held, long long n) { return held.truck < n; });
  if (found != held_.end() && found->truck == truck) {
    return static_cast<std::size_t>(found - held_.begin());
  }
  return static_cast<std::size_t>(
      held_.insert(found, Held{truck, static_cast<std::uint32_t>(runs_.size()), 0}) -
      held_.begin());
}

void TruckTable::hold(long long truck) {
  slotOf(truck);
}

void TruckTable::write(long long truck, const ScheduleRun& run) {
  Held& held = held_[slotOf(truck)];
  if (held.first + held.count != runs_.size()) {
    // Only the runs at the end of the array can grow: the truck's runs move there.
    if (runs_.size() + held.count >= std::numeric_limits<std::uint32_t>::max()) {
      throw std::bad_alloc();
    }
    const std::size_t from = held.first;
    runs_.reserve(runs_.size() + held.count + 1);
    for (std::size_t i = 0; i < held.count; ++i) runs_.push_back(runs_[from + i]);
    unused_ += held.count;
    held.first = static_cast<std::uint32_t>(runs_.size() - held.count);
  }
  if (runs_.size() >= std::numeric_limits<std::uint32_t>::max() - 2) throw std::bad_alloc();

  if (held.count == 0 || runs_.back().last < run.first) {
    // The usual case: the truck's time points are written in order.
    if (held.count != 0) {
      ScheduleRun& back = runs_.back();
      if (back.firstStep == 0 && run.firstStep == 0 && back.last + 1 == run.first &&
          back.currentNode == run.currentNode && back.nextNode == run.nextNode &&
          back.load == run.load && back.value == run.value) {
        back.last = run.last;
        return;
      }
    }
    runs_.push_back(run);
    ++held.count;
  } else {
    // The run lands on time points written before: what it covers of the older runs goes.
    std::vector<ScheduleRun> kept;
    kept.reserve(held.count + 2);
    bool placed = false;
    for (const ScheduleRun& old : runsAt(static_cast<std::size_t>(&held - held_.data()))) {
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
    runs_.resize(held.first);
    runs_.insert(runs_.end(), kept.begin(), kept.end());
    held.count = static_cast<std::uint32_t>(kept.size());
  }
  if (unused_ > runs_.size() / 2 && unused_ > 1024) compact();
}

void TruckTable::compact() {
  std::vector<ScheduleRun> runs;
  runs.reserve(runs_.size() - unused_);
  for (Held& held : held_) {
    const std::size_t from = held.first;
    held.first = static_cast<std::uint32_t>(runs.size());
    runs.insert(runs.end(), runs_.begin() + static_cast<std::ptrdiff_t>(from),
                runs_.begin() + static_cast<std::ptrdiff_t>(from + held.count));
  }
  runs_ = std::move(runs);
  unused_ = 0;
  held_.shrink_to_fit();
}

void TruckTable::clear() {
  held_.clear();
  runs_.clear();
  unused_ = 0;
}

}  // namespace qx
