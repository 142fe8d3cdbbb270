#include "traffic/PlanMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>

#include "base/Rounding.h"
#include "traffic/DayClock.h"
#include "traffic/FactoryStore.h"

namespace qx {
namespace {

constexpr int timePoints = TruckSchedule::timePoints;
constexpr float minutesPerTimePointF = static_cast<float>(minutesPerTimePoint);

// A truck's entries at time points 1 to 100 (index 0 unused).
struct TruckEntries {
  std::array<ScheduleEntry, 101> entries;

  void clear() { entries.fill(ScheduleEntry{}); }
  // From the runs a truck holds (any range of ScheduleRun, in time-point order).
  template <typename Runs>
  void fill(const Runs& runs) {
    clear();
    for (const ScheduleRun& run : runs) {
      for (int t = run.first; t <= run.last && t <= timePoints; ++t) {
        if (t < 1) continue;
        entries[static_cast<std::size_t>(t)] = run.entryAt(t);
      }
    }
  }
};

// Leaf on board, oldest pickup first.
struct Pickup {
  float amount;
  int timePoint;
};

// Parts before `head_` are used up; they stay in the vector until clear(), so taking from the
// front moves nothing.
class PickupList {
 public:
  void clear() { parts_.clear(), head_ = 0; }
  void add(float amount, int timePoint) { parts_.push_back({amount, timePoint}); }
  // Takes `amount` off the oldest parts, handing each part taken to `taken(amount, t)`.
  template <typename Taken>
  void take(float amount, Taken&& taken) {
    // With 300 from time point 10 and 200 from 20, taking 400 hands over 300 from 10 and 100 from
    // 20 and leaves 100 from 20. An amount beyond what is held is ignored once the list runs out.
    while (amount > 0 && head_ < parts_.size()) {
      Pickup& part = parts_[head_];
      if (part.amount <= amount) {
        if (part.amount > 0) taken(part.amount, part.timePoint);
        amount = amount - part.amount;
        ++head_;
      } else {
        taken(amount, part.timePoint);
        part.amount = part.amount - amount;
        amount = 0;
      }
    }
  }

 private:
  std::vector<Pickup> parts_;
  std::size_t head_ = 0;
};

// The first time point at which the store reaches `share` of its final value.
std::optional<StoreMark> storeMark(const PlanMeasures& plan, float target) {
  for (int k = 1; k <= timePoints; ++k) {
    const float store = plan.storeByTimePoint[static_cast<std::size_t>(k - 1)];
    // A store with a negative final value is followed downwards: for a final -200 and a target of
    // -100, the first value at or below -100 counts.
    if (plan.storeFinal > 0 ? store >= target : store <= target) {
      return StoreMark{k, clockText(plan.startTime, k)};
    }
  }
  return std::nullopt;
}

// The age since ready of the leaf delivered, against the collection of the day. The walk
// over a truck's entries is the one of measureTruck (repeats skipped, leaf off elsewhere
// taken oldest first, a delivery takes the leaf on board); each pickup is given its part of
// the collection's leaf at its node first.
class SinceReady {
 public:
  SinceReady(const TruckSchedule& schedule, const std::vector<ReadyLeaf>& collection)
      : startClock_(startClockMin(schedule.startTime)) {
    for (const ReadyLeaf& leaf : collection) {
      if (leaf.amount > 0) {
        waiting_[leaf.node].push_back(
            {leaf.amount, leaf.readyClockMin.value_or(startClock_), true, leaf.node});
      }
    }
    for (auto& [node, parts] : waiting_) {
      std::stable_sort(parts.begin(), parts.end(),
                       [](const Part& a, const Part& b) { return a.ready < b.ready; });
    }
  }

  // The first pass, truck by truck: where each pickup is.
  void notePickups(long long truck, const TruckEntries& held) {
    walk(held, [&](int k, float amount, const ScheduleEntry& e, bool fromNode) {
      pickups_.push_back({k, truck, roundToWhole(e.currentNode), amount, fromNode, {}});
    });
  }

  // Between the passes: the collection's leaf shared out over the pickups in time order.
  void sharePickups() {
    std::stable_sort(pickups_.begin(), pickups_.end(), [](const Pickup& a, const Pickup& b) {
      return a.timePoint != b.timePoint ? a.timePoint < b.timePoint : a.truck < b.truck;
    });
    for (Pickup& pickup : pickups_) {
      float left = pickup.amount;
      auto found = waiting_.find(pickup.node);
      while (left > 0 && found != waiting_.end() && !found->second.empty()) {
        std::deque<Part>& parts = found->second;
        Part& part = parts.front();
        const float taken = std::min(part.amount, left);
        pickup.parts.push_back({taken, part.ready, true, pickup.node});
        part.amount = part.amount - taken;
        left = left - taken;
        if (!(part.amount > 0)) parts.pop_front();
      }
      if (left > 0) pickup.parts.push_back({left, 0, false, pickup.node});
    }
    std::stable_sort(pickups_.begin(), pickups_.end(), [](const Pickup& a, const Pickup& b) {
      return a.truck != b.truck ? a.truck < b.truck : a.timePoint < b.timePoint;
    });
  }

  // Each pickup with the part of it taken before its ready clock.
  void tellPickups(std::vector<CollectionUse::Pickup>& told) const {
    told.reserve(pickups_.size());
    for (const Pickup& pickup : pickups_) {
      CollectionUse::Pickup each{pickup.truck, pickup.timePoint, pickup.node, pickup.amount,
                                 pickup.fromNode};
      const long long clock = clockAt(pickup.timePoint);
      for (const Part& part : pickup.parts) {
        if (!part.known || part.ready <= clock) continue;
        if (!(each.early > 0) || part.ready < each.earlyReadyMin) each.earlyReadyMin = part.ready;
        each.early = each.early + part.amount;
      }
      told.push_back(each);
    }
  }

  // The second pass, truck by truck in the same order: the ages at the deliveries.
  // With `arrivals`, the leaf of each node at each delivery goes there too.
  std::optional<LeafAge> truckAge(long long truck, const TruckEntries& held,
                                  std::vector<CollectionUse::Arrival>* arrivals) {
    std::deque<Part> onBoard;
    float agedAmount = 0, agedMinutes = 0, ageMax = 0;
    auto next = std::lower_bound(pickups_.begin(), pickups_.end(), truck,
                                 [](const Pickup& p, long long n) { return p.truck < n; });
    walk(
        held,
        [&](int, float, const ScheduleEntry&, bool) {
          for (const Part& part : next->parts) onBoard.push_back(part);
          ++next;
        },
        [&](float amount) { take(onBoard, amount, [](const Part&) {}); },
        [&](int k, float amount) {
          const float clock = static_cast<float>(clockAt(k));
          const std::size_t first = arrivals != nullptr ? arrivals->size() : 0;
          take(onBoard, amount, [&](const Part& part) {
            if (!part.known) return;
            const float age = clock - static_cast<float>(part.ready);
            agedAmount = agedAmount + part.amount;
            agedMinutes = agedMinutes + part.amount * age;
            ageMax = agedAmount == part.amount ? age : std::max(ageMax, age);
            if (arrivals != nullptr) noteArrival(*arrivals, first, truck, k, part, age);
          });
          onBoard.clear();
        });
    if (!(agedAmount > 0)) return std::nullopt;
    planAmount_ = planAmount_ + agedAmount;
    planMinutes_ = planMinutes_ + agedMinutes;
    planMax_ = any_ ? std::max(planMax_, ageMax) : ageMax;
    any_ = true;
    return LeafAge{agedMinutes / agedAmount, ageMax};
  }

  std::optional<LeafAge> planAge() const {
    if (!any_) return std::nullopt;
    return LeafAge{planMinutes_ / planAmount_, planMax_};
  }

 private:
  struct Part {
    float amount = 0;
    long long ready = 0;  // minutes since midnight
    bool known = false;   // false: leaf the collection does not account for
    long long node = 0;   // where it was taken on
  };
  struct Pickup {
    int timePoint;
    long long truck, node;
    float amount;
    bool fromNode;
    std::vector<Part> parts;
  };

  // The clock of time point k, in minutes since midnight.
  long long clockAt(int k) const {
    return startClock_ + minutesPerTimePoint * static_cast<long long>(k - 1);
  }

  // The leaf of the part's node in the delivery at k, whose arrivals begin at `first`.
  static void noteArrival(std::vector<CollectionUse::Arrival>& arrivals, std::size_t first,
                          long long truck, int k, const Part& part, float age) {
    auto at = std::find_if(arrivals.begin() + static_cast<std::ptrdiff_t>(first), arrivals.end(),
                           [&](const CollectionUse::Arrival& a) { return a.node == part.node; });
    if (at == arrivals.end()) {
      arrivals.push_back({truck, k, part.node, part.amount, age, part.ready});
      std::sort(arrivals.begin() + static_cast<std::ptrdiff_t>(first), arrivals.end(),
                [](const CollectionUse::Arrival& a, const CollectionUse::Arrival& b) {
                  return a.node < b.node;
                });
      return;
    }
    at->amount = at->amount + part.amount;
    if (age > at->oldestAgeMin) at->oldestAgeMin = age, at->oldestReadyMin = part.ready;
  }

  // The walk of measureTruck: pickups (and whether the leaf came from the node rather than
  // back on board after the store counted it), leaf off elsewhere, deliveries.
  template <typename PickedUp, typename Off = void (*)(float),
            typename Delivered = void (*)(int, float)>
  static void walk(
      const TruckEntries& held, PickedUp&& pickedUp, Off&& off = [](float) {},
      Delivered&& delivered = [](int, float) {}) {
    const std::array<ScheduleEntry, 101>& entries = held.entries;
    float baseline = 0;
    bool countedBefore = false;
    for (int k = 2; k <= timePoints; ++k) {
      const ScheduleEntry& e = entries[static_cast<std::size_t>(k)];
      const ScheduleEntry& before = entries[static_cast<std::size_t>(k - 1)];
      const float load = e.load;
      const bool here = atFactory(e) && load > 0;
      if (here && atFactory(before) && before.load == load) {
        countedBefore = true;
        continue;
      }
      if (load > baseline) {
        pickedUp(k, load - baseline, e, !countedBefore);
      } else if (load < baseline) {
        off(baseline - load);
      }
      baseline = load;
      countedBefore = here;
      if (here) {
        delivered(k, load);
        baseline = 0;
      }
    }
  }

  template <typename Taken>
  static void take(std::deque<Part>& parts, float amount, Taken&& taken) {
    while (amount > 0 && !parts.empty()) {
      Part& part = parts.front();
      if (part.amount <= amount) {
        if (part.amount > 0) taken(part);
        amount = amount - part.amount;
        parts.pop_front();
      } else {
        Part share = part;
        share.amount = amount;
        taken(share);
        part.amount = part.amount - amount;
        amount = 0;
      }
    }
  }

  long long startClock_;
  std::map<long long, std::deque<Part>> waiting_;  // by node, earliest ready first
  std::vector<Pickup> pickups_;
  float planAmount_ = 0, planMinutes_ = 0, planMax_ = 0;
  bool any_ = false;
};

void addKinds(EntryKinds& total, const EntryKinds& kinds) {
  total.driving += kinds.driving;
  total.standing += kinds.standing;
  total.idle += kinds.idle;
  total.empty += kinds.empty;
}

}  // namespace

std::string PlanWarning::message() const {
  const std::string n = std::to_string(truck), k = std::to_string(timePoint);
  switch (kind) {
    case Kind::repeat:
      return "the store counts the load of truck " + n + " again at time point " + k;
    case Kind::unloadsAtNode:
      return "truck " + n + " unloads " + shortestForm(amount) + " at node " + shortestForm(node) +
             " at time point " + k;
    case Kind::endsLoaded:
      return "truck " + n + " ends the day with " + shortestForm(amount) + " on board";
    case Kind::leavesFactory:
      return "truck " + n + " leaves the factory with " + shortestForm(amount) +
             " on board at time point " + k + ", which the store has counted";
  }
  return {};
}

std::string startTimeText(float startTime) {
  // The sign is written separately because whole hours of 0 would lose it: -0.25 becomes 25
  // hundredths and prints as "-0.25".
  const double magnitude = std::fabs(static_cast<double>(startTime));
  const long long hundredths = wholePart(std::floor(magnitude * 100 + 0.5));
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", startTime < 0 ? "-" : "", hundredths / 100,
                hundredths % 100);
  return text;
}

// Walks one truck's 100 entries once: kinds, deliveries and repeats, and the leaf on board
// as a first-in first-out list of pickups, so that every part delivered has an age and
// every part that leaves the truck elsewhere is undelivered.
static TruckMeasures measureTruck(long long truck, const TruckEntries& held,
                                  const TruckTrips* trips, PickupList& onBoard,
                                  std::vector<PlanWarning>& warnings) {
  TruckMeasures m;
  m.truck = truck;
  if (trips != nullptr) {
    m.trips = static_cast<long long>(trips->records);
    m.drivenKm = trips->drivenKm;
    m.loadedKm = trips->loadedKm;
    m.emptyKm = trips->emptyKm;
  }
  const std::array<ScheduleEntry, 101>& entries = held.entries;

  auto isIdle = [&](int t) {
    return trips != nullptr && trips->idle.test(static_cast<std::size_t>(t - 1));
  };
  // Every time point of a trip over a link is driving, its arrival too: a trip of one time
  // point is all arrival, and still drives.
  auto isDriving = [&](int t) {
    return trips != nullptr && trips->driving.test(static_cast<std::size_t>(t - 1));
  };
  auto isEmpty = [&](int t) {
    return roundToWhole(entries[static_cast<std::size_t>(t)].currentNode) == 0;
  };
  for (int t = 1; t <= timePoints; ++t) {
    if (isEmpty(t)) {
      ++m.timePoints.empty;
    } else if (isDriving(t)) {
      ++m.timePoints.driving;
    } else if (isIdle(t)) {
      ++m.timePoints.idle;
    } else {
      ++m.timePoints.standing;
    }
    m.maxLoad = std::max(m.maxLoad, entries[static_cast<std::size_t>(t)].load);
  }

  onBoard.clear();
  float baseline = 0;
  float ageMax = 0;
  // The store counted the truck's load at the time point before (a delivery, or a repeat of
  // one): leaf still on board now left the factory after being counted.
  bool countedBefore = false;
  for (int k = 2; k <= timePoints; ++k) {
    const ScheduleEntry& e = entries[static_cast<std::size_t>(k)];
    const ScheduleEntry& before = entries[static_cast<std::size_t>(k - 1)];
    const float load = e.load;
    const bool here = atFactory(e) && load > 0;
    if (here && atFactory(before) && before.load == load) {
      warnings.push_back({truck, k, PlanWarning::Kind::repeat, load, 0});
      countedBefore = true;
      continue;
    }
    if (load > baseline) {
      const float picked = load - baseline;
      onBoard.add(picked, k);
      if (countedBefore) {
        warnings.push_back({truck, k, PlanWarning::Kind::leavesFactory, picked, 0});
      } else {
        m.collected = m.collected + picked;
      }
    } else if (load < baseline) {
      const float left = baseline - load;
      onBoard.take(left, [](float, int) {});
      m.undelivered = m.undelivered + left;
      const bool dayOver = isEmpty(k) || isIdle(k);
      warnings.push_back(
          {truck, k, dayOver ? PlanWarning::Kind::endsLoaded : PlanWarning::Kind::unloadsAtNode,
           left, e.currentNode});
    }
    baseline = load;
    countedBefore = here;
    if (here) {
      ++m.deliveries;
      m.delivered = m.delivered + load;
      if (m.firstDelivery == 0) m.firstDelivery = k;
      m.lastDelivery = k;
      onBoard.take(load, [&](float amount, int pickedAt) {
        const float ageMin = static_cast<float>(k - pickedAt) * minutesPerTimePointF;
        m.agedAmount = m.agedAmount + amount;
        m.agedMinutes = m.agedMinutes + amount * ageMin;
        ageMax = std::max(ageMax, ageMin);
      });
      onBoard.clear();
      baseline = 0;
    }
  }
  if (m.deliveries > 0) {
    m.leafAgeMin = LeafAge{m.agedAmount > 0 ? m.agedMinutes / m.agedAmount : 0, ageMax};
  }
  return m;
}

PlanMeasures measurePlan(const Network&, const TruckSchedule& schedule,
                         const std::vector<ReadyLeaf>* collection, CollectionUse* use) {
  PlanMeasures plan;
  plan.timing = schedule.timing;
  plan.startTime = schedule.startTime;
  plan.truckCount = schedule.truckCount;
  plan.description = schedule.description;
  plan.storeByTimePoint = factoryStoreByTimePoint(schedule);
  plan.storeFinal = plan.storeByTimePoint.back();
  if (plan.storeFinal != 0) {
    plan.storeHalf = storeMark(plan, plan.storeFinal * 0.5f);
    plan.storeNinety = storeMark(plan, plan.storeFinal * 0.9f);
    plan.storeFull = storeMark(plan, plan.storeFinal);
  }

  const long long trucks = entriesOfCount(schedule.truckCount);
  const bool listEvery = trucks <= listsEveryEntryUpTo;
  PickupList onBoard;
  float agedAmount = 0, agedMinutes = 0, ageMax = 0;
  bool anyDelivery = false;
  long long measured = 0;
  auto add = [&](const TruckMeasures& m) {
    ++measured;
    plan.trips += m.trips;
    plan.collected = plan.collected + m.collected;
    plan.delivered = plan.delivered + m.delivered;
    plan.undelivered = plan.undelivered + m.undelivered;
    plan.drivenKm = plan.drivenKm + m.drivenKm;
    plan.loadedKm = plan.loadedKm + m.loadedKm;
    plan.emptyKm = plan.emptyKm + m.emptyKm;
    addKinds(plan.timePoints, m.timePoints);
    plan.deliveries += m.deliveries;
    plan.maxLoad = std::max(plan.maxLoad, m.maxLoad);
    if (m.trips > 0) ++plan.trucksUsed;
    if (m.leafAgeMin) {
      anyDelivery = true;
      agedAmount = agedAmount + m.agedAmount;
      agedMinutes = agedMinutes + m.agedMinutes;
      ageMax = std::max(ageMax, m.leafAgeMin->max);
    }
  };

  // The trucks that hold entries come in the order of their numbers.
  auto held = schedule.trucks.begin();
  TruckEntries entries;
  auto measureHeld = [&](long long truck) {
    if (held != schedule.trucks.end() && held->first == truck) {
      entries.fill(held->second);
      ++held;
    } else {
      entries.clear();
    }
    const auto found = schedule.trips.find(truck);
    const TruckTrips* trips = found == schedule.trips.end() ? nullptr : &found->second;
    return measureTruck(truck, entries, trips, onBoard, plan.warnings);
  };
  if (listEvery) {
    plan.perTruck.reserve(static_cast<std::size_t>(trucks));
    for (long long n = 1; n <= trucks; ++n) {
      plan.perTruck.push_back(measureHeld(n));
      add(plan.perTruck.back());
    }
  } else {
    plan.perTruck.reserve(schedule.trucks.size());
    while (held != schedule.trucks.end() && held->first <= trucks) {
      plan.perTruck.push_back(measureHeld(held->first));
      add(plan.perTruck.back());
    }
    // Every other truck is empty throughout.
    plan.timePoints.empty += (trucks - measured) * timePoints;
  }
  if (anyDelivery) {
    plan.leafAgeMin = LeafAge{agedAmount > 0 ? agedMinutes / agedAmount : 0, ageMax};
  }
  if (collection != nullptr) {
    plan.collectionGiven = true;
    SinceReady sinceReady(schedule, *collection);
    auto each = [&](auto&& measure) {
      for (const auto& [truck, runs] : schedule.trucks) {
        if (truck < 1 || truck > trucks) continue;
        entries.fill(runs);
        measure(truck);
      }
    };
    each([&](long long truck) { sinceReady.notePickups(truck, entries); });
    sinceReady.sharePickups();
    if (use != nullptr) {
      *use = {};
      sinceReady.tellPickups(use->pickups);
    }
    auto listed = plan.perTruck.begin();
    each([&](long long truck) {
      const std::optional<LeafAge> age =
          sinceReady.truckAge(truck, entries, use != nullptr ? &use->arrivals : nullptr);
      while (listed != plan.perTruck.end() && listed->truck < truck) ++listed;
      if (listed != plan.perTruck.end() && listed->truck == truck) listed->ageSinceReadyMin = age;
    });
    plan.ageSinceReadyMin = sinceReady.planAge();
  }
  if (plan.trucksUsed > 0) {
    plan.utilisation = static_cast<float>(static_cast<double>(plan.timePoints.driving) /
                                          (static_cast<double>(plan.trucksUsed) * 99.0));
  }
  return plan;
}

}  // namespace qx
