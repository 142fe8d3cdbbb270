#include "planner/RoadTimes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "base/Rounding.h"

namespace qx {
namespace {

// Beyond this many time points a link is of no use within one day.
constexpr long long longestUsefulLink = 200;
// Buckets of time points used round and round: a power of two above longestUsefulLink, so
// that every label still open has a bucket of its own time.
constexpr std::uint32_t bucketCount = 256;
static_assert(bucketCount > longestUsefulLink);

// A label of whole km is one number: time points above kmBits bits of km units, so that
// one comparison orders (time points, km) and one addition follows an arc. A way of time
// points below noRoad has fewer than 2^15 arcs, each below 2^32 units: its km stay below
// 2^47 units, exact in a double too.
constexpr int kmBits = 48;
constexpr std::uint64_t kmMask = (std::uint64_t{1} << kmBits) - 1;
constexpr std::uint64_t unreachedKey = ~std::uint64_t{0};
constexpr std::uint64_t noRoadKey = static_cast<std::uint64_t>(RoadTimes::noRoad) << kmBits;
constexpr std::uint32_t unreachedTime = std::numeric_limits<std::uint32_t>::max();

// How far ahead in a bucket a search asks the memory for a node's label, its arcs, and the
// labels they lead to.
constexpr std::size_t prefetchLabel = 12, prefetchArcs = 6, prefetchNext = 2;

// A node number that a trip record can name: a whole number of the network's nodes.
int nodeNumberOf(float value, int nodeCount) {
  if (!(value >= 1) || value > static_cast<float>(nodeCount) || value != std::floor(value)) {
    return 0;
  }
  return static_cast<int>(value);
}

// The exponent of the lowest bit of a finite float above 0: km is a whole number of 2 to
// that power.
int lowestBitExponent(float km) {
  int exponent = 0;
  const double fraction = std::frexp(static_cast<double>(km), &exponent);
  const auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  return exponent - 24 + std::countr_zero(mantissa);
}

}  // namespace

// The labels of one search, kept for the next: a search clears only the labels the one
// before it set. Where km are whole units, a label is the one number of its key; else time
// points and km side by side, km summed as doubles along the way as the schedule sums them.
struct RoadTimes::Search {
  struct TimeKm {
    std::uint32_t timePoints = unreachedTime;
    double km = 0;
  };
  std::vector<std::uint64_t> keys;      // by index, where km are whole units
  std::vector<TimeKm> labels;           // by index, otherwise
  std::vector<std::uint32_t> previous;  // the node before on the way, where ways are kept
  std::vector<std::uint32_t> touched;   // the indices the last search labelled
  std::vector<std::vector<std::uint32_t>> buckets;

  void prepare(std::size_t size, bool wholeKm, bool ways) {
    if (wholeKm && keys.size() < size) keys.assign(size, unreachedKey);
    if (!wholeKm && labels.size() < size) labels.assign(size, TimeKm{});
    if (ways && previous.size() < size) previous.assign(size, 0);
    buckets.resize(bucketCount);
    for (auto& bucket : buckets) bucket.clear();
    // The labels of the search before: one by one, or all at once where it reached most.
    if (touched.size() > keys.size() / 8 + labels.size() / 8) {
      std::fill(keys.begin(), keys.end(), unreachedKey);
      std::fill(labels.begin(), labels.end(), TimeKm{});
    } else {
      for (const std::uint32_t at : touched) {
        if (!keys.empty()) keys[at] = unreachedKey;
        if (!labels.empty()) labels[at] = TimeKm{};
      }
    }
    touched.clear();
  }
};

int RoadTimes::defaultCores(std::size_t places, std::size_t arcs) {
  // Below some 30 million arcs followed (a tenth of a second on one core), starting the
  // threads costs more than they win. Above, the searches share nothing but the arcs, which
  // they only read, and the table of 2,499 places on a region of a million links takes a
  // core count's share of the time up to eight (55 s on one, 7 s on eight). Each core holds
  // labels of its own (about 25 bytes a node), and beyond eight a shared machine's other work
  // would feel the table more than the table gains.
  if (static_cast<double>(places) * static_cast<double>(arcs) < 3e7) return 1;
  const unsigned machine = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(machine, 1u, 8u));
}

RoadTimes::RoadTimes(const Network& network, std::vector<int> places, Timing timing, int cores)
    : timing_(timing), places_(std::move(places)), n_(places_.size()) {
  nodeCount_ = static_cast<int>(std::min<std::size_t>(network.nodes.size(), INT32_MAX - 2));

  // The first link of every pair of nodes, in table order: the one a trip drives.
  struct Pair {
    int origin, destination;
    std::size_t link;
  };
  std::vector<Pair> pairs;
  pairs.reserve(network.links.size());
  for (std::size_t i = 0; i < network.links.size(); ++i) {
    const Link& link = network.links[i];
    const int origin = nodeNumberOf(link.origin, nodeCount_);
    const int destination = nodeNumberOf(link.destination, nodeCount_);
    if (origin != 0 && destination != 0) pairs.push_back({origin, destination, i});
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return std::tie(a.origin, a.destination) < std::tie(b.origin, b.destination);
  });

  struct Kept {
    int origin, destination, steps;
    float km;
  };
  std::vector<std::pair<int, Wait>> loops;
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0 && pairs[i].origin == pairs[i - 1].origin &&
        pairs[i].destination == pairs[i - 1].destination) {
      continue;
    }
    const Link& link = network.links[pairs[i].link];
    const float km = link.distanceKm;
    const long long steps = tripTimePoints(link, timing_);  // as the schedule counts them
    if (pairs[i].origin == pairs[i].destination) {
      loops.push_back(
          {pairs[i].origin,
           Wait{steps >= 1 && steps <= longestUsefulLink ? static_cast<int>(steps) : 0, km}});
      continue;
    }
    if (steps < 1 || steps > longestUsefulLink) continue;
    // Indices and arc offsets are 32 bits: a region beyond them keeps the links it can.
    if (kept.size() == std::numeric_limits<std::uint32_t>::max()) break;
    kept.push_back({pairs[i].origin, pairs[i].destination, static_cast<int>(steps), km});
  }
  std::vector<Pair>().swap(pairs);

  // Whole km: where every km is finite, not below 0, and a whole number of one unit that
  // leaves the longest arc below 2^32 units, every sum of km a search makes is exact, so a
  // label is one number. Under distance timing every drivable link qualifies (3 km or more,
  // below 603: a unit of 2^-22 km). Otherwise the labels sum doubles.
  wholeKm_ = true;
  int lowest = 0;
  bool anyKm = false;
  float longest = 0;
  for (const Kept& arc : kept) {
    if (!std::isfinite(arc.km) || arc.km < 0) {
      wholeKm_ = false;
      break;
    }
    if (arc.km > 0) {
      const int bit = lowestBitExponent(arc.km);
      lowest = anyKm ? std::min(lowest, bit) : bit;
      anyKm = true;
      longest = std::max(longest, arc.km);
    }
  }
  kmUnitExponent_ = anyKm ? lowest : 0;
  if (wholeKm_ && std::ldexp(static_cast<double>(longest), -kmUnitExponent_) >= 4294967296.0) {
    wholeKm_ = false;
  }
  auto kmOfArc = [&](float km) {
    if (wholeKm_) {
      return static_cast<std::uint32_t>(std::ldexp(static_cast<double>(km), -kmUnitExponent_));
    }
    return std::bit_cast<std::uint32_t>(km);
  };

  // The arcs by node number first, then renumbered in the order a breadth-first walk from
  // the factory meets the nodes, so that a search finds the labels it sets close together.
  // Each node keeps its arcs in their order, so the ways are those of the node numbers.
  std::vector<std::uint32_t> byNumber(static_cast<std::size_t>(nodeCount_) + 2, 0);
  for (const Kept& arc : kept) ++byNumber[static_cast<std::size_t>(arc.origin) + 1];
  for (std::size_t k = 1; k < byNumber.size(); ++k) byNumber[k] += byNumber[k - 1];
  std::vector<std::uint32_t> order(kept.size());  // the kept arcs by node number
  {
    std::vector<std::uint32_t> next(byNumber.begin(), byNumber.end() - 1);
    for (std::uint32_t i = 0; i < kept.size(); ++i) {
      order[next[static_cast<std::size_t>(kept[i].origin)]++] = i;
    }
  }
  index_.assign(static_cast<std::size_t>(nodeCount_) + 1, 0);
  nodeOf_.assign(1, 0);
  nodeOf_.reserve(static_cast<std::size_t>(nodeCount_) + 1);
  auto meet = [&](int node) {
    if (index_[static_cast<std::size_t>(node)] != 0) return;
    index_[static_cast<std::size_t>(node)] = static_cast<std::uint32_t>(nodeOf_.size());
    nodeOf_.push_back(node);
  };
  if (factory <= nodeCount_) meet(factory);
  for (std::size_t walked = 1; walked < nodeOf_.size(); ++walked) {
    const auto node = static_cast<std::size_t>(nodeOf_[walked]);
    for (std::size_t a = byNumber[node]; a < byNumber[node + 1]; ++a) {
      meet(kept[order[a]].destination);
    }
  }
  for (int node = 1; node <= nodeCount_; ++node) meet(node);
  firstArc_.assign(nodeOf_.size() + 1, 0);
  arcs_.clear();
  arcs_.reserve(kept.size());
  arcSteps_.reserve(kept.size());
  for (std::size_t i = 1; i < nodeOf_.size(); ++i) {
    firstArc_[i] = static_cast<std::uint32_t>(arcs_.size());
    const auto node = static_cast<std::size_t>(nodeOf_[i]);
    for (std::size_t a = byNumber[node]; a < byNumber[node + 1]; ++a) {
      const Kept& arc = kept[order[a]];
      arcs_.push_back({index_[static_cast<std::size_t>(arc.destination)], kmOfArc(arc.km)});
      arcSteps_.push_back(static_cast<std::uint8_t>(arc.steps));
    }
  }
  firstArc_[nodeOf_.size()] = static_cast<std::uint32_t>(arcs_.size());
  std::vector<Kept>().swap(kept);
  firstBackArc_.assign(nodeOf_.size() + 1, 0);
  for (const Arc& arc : arcs_) ++firstBackArc_[arc.to];
  {
    std::uint32_t sum = 0;
    for (std::uint32_t& first : firstBackArc_) sum += std::exchange(first, sum);
  }
  backArcs_.resize(arcs_.size());
  backArcSteps_.resize(arcs_.size());
  {
    std::vector<std::uint32_t> next(firstBackArc_.begin(), firstBackArc_.end() - 1);
    for (std::uint32_t i = 1; i + 1 < firstArc_.size(); ++i) {
      for (std::uint32_t a = firstArc_[i]; a < firstArc_[i + 1]; ++a) {
        const std::uint32_t at = next[arcs_[a].to]++;
        backArcs_[at] = {i, arcs_[a].km};
        backArcSteps_[at] = arcSteps_[a];
      }
    }
  }
  std::vector<std::uint32_t>().swap(order);
  std::vector<std::uint32_t>().swap(byNumber);
  factoryIndex_ = indexOf(factory);

  waits_.assign(n_, Wait{});
  for (std::size_t p = 0; p < n_; ++p) {
    auto loop = std::lower_bound(loops.begin(), loops.end(), places_[p],
                                 [](const auto& entry, int node) { return entry.first < node; });
    if (loop != loops.end() && loop->first == places_[p]) waits_[p] = loop->second;
  }

  isPlace_.assign(nodeOf_.size(), 0);
  for (int node : places_) {
    const std::uint32_t at = indexOf(node);
    if (at != 0 && isPlace_[at] == 0) {
      isPlace_[at] = 1;
      ++distinctPlaces_;
    }
  }
  timePoints_.assign(n_ * n_, noRoad);
  km_.assign(n_ * n_, 0);

  // One search a place, each row written by the search that made it: the rows are the same
  // however the places are shared among the cores.
  const int share = std::clamp(cores > 0 ? cores : defaultCores(n_, arcs_.size()), 1, 64);
  std::atomic<std::size_t> nextRow{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto rows = [&](Search& labels) {
    try {
      for (std::size_t from = nextRow++; from < n_ && !failed; from = nextRow++) {
        tableRow(from, labels);
      }
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  if (share == 1 || n_ < 2) {
    rows(scratch());
  } else {
    std::vector<std::thread> helpers;
    try {
      for (int i = 1; i < share && static_cast<std::size_t>(i) < n_; ++i) {
        helpers.emplace_back([&] {
          Search labels;
          rows(labels);
        });
      }
    } catch (const std::system_error&) {
      // No more threads to be had: the ones running and this one share the rows.
    }
    rows(scratch());
    for (auto& helper : helpers) helper.join();
  }
  if (failure) std::rethrow_exception(failure);
}

void RoadTimes::tableRow(std::size_t from, Search& labels) {
  if (wholeKm_) {
    search<true>(indexOf(places_[from]), 0, labels, false);
  } else {
    search<false>(indexOf(places_[from]), 0, labels, false);
  }
  for (std::size_t to = 0; to < n_; ++to) {
    const std::uint32_t at = indexOf(places_[to]);
    if (at == 0) continue;
    // Every place a search labels is settled by its end: the search stops only once every
    // place is settled or nothing is left to settle.
    int t = noRoad;
    double km = 0;
    if (wholeKm_) {
      const std::uint64_t key = labels.keys[at];
      if (key != unreachedKey) {
        t = static_cast<int>(key >> kmBits);
        km = std::ldexp(static_cast<double>(key & kmMask), kmUnitExponent_);
      }
    } else if (labels.labels[at].timePoints != unreachedTime) {
      t = static_cast<int>(labels.labels[at].timePoints);
      km = labels.labels[at].km;
    }
    if (t >= noRoad) continue;
    timePoints_[from * n_ + to] = static_cast<std::int16_t>(t);
    km_[from * n_ + to] = static_cast<float>(km);
  }
}

std::uint32_t RoadTimes::indexOf(int node) const {
  return node >= 1 && node <= nodeCount_ ? index_[static_cast<std::size_t>(node)] : 0;
}

RoadTimes::Search& RoadTimes::scratch() const {
  // One a thread, kept from search to search: a search costs only what it reaches.
  thread_local Search kept;
  return kept;
}

// Every arc takes at least one time point, so when the labels of time point t are taken
// from their bucket, no label still to come can better them, in time points or in km: the
// buckets settle the pairs (time points, km) in order without a heap. A node joins the
// bucket of a time point once, when its label first takes that time point; a label bettered
// in km alone stays where it is, so that the nodes of a bucket are settled in the order they
// first reached its time point, and no node is settled twice.
template <bool wholeKm>
void RoadTimes::search(std::uint32_t source, std::uint32_t target, Search& search, bool ways,
                       const std::uint8_t* within) const {
  // `source` and `target` are indices, as are the labels.
  search.prepare(nodeOf_.size(), wholeKm, ways);
  if (source == 0) return;
  std::uint64_t* const keys = search.keys.data();
  Search::TimeKm* const labels = search.labels.data();
  std::uint32_t* const previous = search.previous.data();
  std::vector<std::uint32_t>& touched = search.touched;
  std::vector<std::vector<std::uint32_t>>& buckets = search.buckets;
  const bool leaveFactory = source == factoryIndex_;

  if constexpr (wholeKm) {
    keys[source] = 0;
  } else {
    labels[source] = {0, 0.0};
  }
  touched.push_back(source);
  buckets[0].push_back(source);
  std::size_t open = 1;  // nodes in the buckets, stale ones included
  // The search ends once every place (or the target) is settled: a plan needs no way to
  // anywhere else.
  std::size_t left = target != 0 ? 1 : distinctPlaces_;
  for (std::uint32_t t = 0; open > 0 && left > 0 && t < static_cast<std::uint32_t>(noRoad); ++t) {
    std::vector<std::uint32_t>& bucket = buckets[t & (bucketCount - 1)];
    // No arc takes 0 time points, so nothing joins this bucket while it is worked through.
    const std::size_t size = bucket.size();
    for (std::size_t i = 0; i < size && left > 0; ++i) {
      // A large region's labels and arcs lie far beyond the caches: the memory is asked for
      // those of the nodes a few places ahead now, so that several wait at once rather than
      // one after another. The label of a node comes first, then its arcs, then the labels
      // the arcs lead to, each one step nearer.
      if (i + prefetchLabel < size) {
        const std::uint32_t ahead = bucket[i + prefetchLabel];
        __builtin_prefetch(&firstArc_[ahead]);
        if constexpr (wholeKm) {
          __builtin_prefetch(&keys[ahead]);
        } else {
          __builtin_prefetch(&labels[ahead]);
        }
      }
      if (i + prefetchArcs < size) {
        const std::uint32_t first = firstArc_[bucket[i + prefetchArcs]];
        __builtin_prefetch(&arcs_[first]);
        __builtin_prefetch(&arcSteps_[first]);
      }
      if (i + prefetchNext < size) {
        const std::uint32_t ahead = bucket[i + prefetchNext];
        for (std::uint32_t a = firstArc_[ahead]; a < firstArc_[ahead + 1]; ++a) {
          if constexpr (wholeKm) {
            __builtin_prefetch(&keys[arcs_[a].to]);
          } else {
            __builtin_prefetch(&labels[arcs_[a].to]);
          }
        }
      }
      --open;
      const std::uint32_t node = bucket[i];
      std::uint64_t key = 0;
      double d = 0;
      if constexpr (wholeKm) {
        key = keys[node];
        if ((key >> kmBits) != t) continue;  // it went to an earlier bucket since
      } else {
        if (labels[node].timePoints != t) continue;
        d = labels[node].km;
      }
      if (target != 0 ? node == target : isPlace_[node] != 0) --left;
      // A loaded truck must not reach the factory before the end of its run.
      if (node == factoryIndex_ && !leaveFactory) continue;
      const std::uint32_t end = firstArc_[node + 1];
      for (std::uint32_t a = firstArc_[node]; a < end; ++a) {
        const Arc arc = arcs_[a];
        if (within != nullptr && within[arc.to] == 0) continue;
        const std::uint32_t steps = arcSteps_[a];
        std::uint32_t nt = 0;
        if constexpr (wholeKm) {
          const std::uint64_t next = key + (std::uint64_t{steps} << kmBits) + arc.km;
          if (next >= noRoadKey) continue;
          const std::uint64_t old = keys[arc.to];
          if (next >= old) continue;
          keys[arc.to] = next;
          nt = static_cast<std::uint32_t>(next >> kmBits);
          if (nt == (old >> kmBits)) {
            if (ways) previous[arc.to] = node;
            continue;
          }
          if (old == unreachedKey) touched.push_back(arc.to);
        } else {
          nt = t + steps;
          if (nt >= static_cast<std::uint32_t>(noRoad)) continue;
          const double nd = d + static_cast<double>(std::bit_cast<float>(arc.km));
          Search::TimeKm& next = labels[arc.to];
          if (nt > next.timePoints || (nt == next.timePoints && !(nd < next.km))) continue;
          const std::uint32_t old = next.timePoints;
          next = {nt, nd};
          if (nt == old) {
            if (ways) previous[arc.to] = node;
            continue;
          }
          if (old == unreachedTime) touched.push_back(arc.to);
        }
        if (ways) previous[arc.to] = node;
        buckets[nt & (bucketCount - 1)].push_back(arc.to);
        ++open;
      }
    }
    bucket.clear();
  }
}

// The time points of a ball of quickest ways, one number a node; what the ways themselves
// need beside the table.
struct RoadTimes::TimeBall {
  static constexpr std::uint16_t beyond = std::numeric_limits<std::uint16_t>::max();
  std::vector<std::uint16_t> time;     // by index: the time points, or beyond the radius
  std::vector<std::uint32_t> settled;  // the indices within the radius, in order
  std::vector<std::vector<std::uint32_t>> buckets;
};

struct RoadTimes::WayScratch {
  TimeBall forward, backward;
  std::vector<std::uint8_t> onWay;  // by index
  std::vector<std::uint32_t> marked;
};

void RoadTimes::timeBall(TimeBall& ball, std::uint32_t start, int radius, bool backward,
                         std::uint32_t source) const {
  if (ball.time.size() < nodeOf_.size()) ball.time.assign(nodeOf_.size(), TimeBall::beyond);
  for (const std::uint32_t at : ball.settled) ball.time[at] = TimeBall::beyond;
  ball.settled.clear();
  ball.buckets.resize(bucketCount);
  for (auto& bucket : ball.buckets) bucket.clear();
  const std::vector<std::uint32_t>& first = backward ? firstBackArc_ : firstArc_;
  const std::vector<Arc>& arcs = backward ? backArcs_ : arcs_;
  const std::vector<std::uint8_t>& steps = backward ? backArcSteps_ : arcSteps_;
  ball.time[start] = 0;
  ball.buckets[0].push_back(start);
  for (int t = 0; t <= radius; ++t) {
    std::vector<std::uint32_t>& bucket =
        ball.buckets[static_cast<std::uint32_t>(t) & (bucketCount - 1)];
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      const std::uint32_t node = bucket[i];
      if (ball.time[node] != t) continue;
      ball.settled.push_back(node);
      // The factory is left only by the way that starts there, and is the end of any other
      // way through it: forward, only the source leaves it; backward, only a way to it goes
      // on from it, and it is reached only from the source.
      if (node == factoryIndex_ && node != start) continue;
      for (std::uint32_t a = first[node]; a < first[node + 1]; ++a) {
        const std::uint32_t next = arcs[a].to;
        const int nt = t + steps[a];
        if (nt > radius || nt >= ball.time[next]) continue;
        if (backward && next == factoryIndex_ && source != factoryIndex_) continue;
        // No label beyond the radius is kept, so every node labelled is settled.
        ball.time[next] = static_cast<std::uint16_t>(nt);
        ball.buckets[static_cast<std::uint32_t>(nt) & (bucketCount - 1)].push_back(next);
      }
    }
    bucket.clear();
  }
}
// The nodes on a quickest way in time points from the source s to the target b (T time
// points) are those of a ball of T / 2 from s and of the rest from b, joined by arcs that
// keep to T: every such way leaves the first ball by one of them. The nodes before such an
// arc are those whose quickest arcs lead to it, and those after it the nodes its quickest
// arcs lead to, in each ball.
void RoadTimes::markQuickest(std::uint32_t source, std::uint32_t target, int timePoints,
                             WayScratch& scratch) const {
  const int near = timePoints / 2, far = timePoints - near - 1;
  TimeBall& forward = scratch.forward;
  TimeBall& backward = scratch.backward;
  timeBall(forward, source, near, false, source);
  timeBall(backward, target, far, true, source);
  if (scratch.onWay.size() < nodeOf_.size()) scratch.onWay.assign(nodeOf_.size(), 0);
  for (const std::uint32_t at : scratch.marked) scratch.onWay[at] = 0;
  scratch.marked.clear();
  auto mark = [&](std::uint32_t at) {
    if (scratch.onWay[at] != 0) return;
    scratch.onWay[at] = 1;
    scratch.marked.push_back(at);
  };
  auto leaves = [&](std::uint32_t at) { return at != factoryIndex_ || at == source; };
  for (const std::uint32_t at : forward.settled) {
    if (!leaves(at)) continue;
    const int t = forward.time[at];
    for (std::uint32_t a = firstArc_[at]; a < firstArc_[at + 1]; ++a) {
      const int rest = backward.time[arcs_[a].to];
      if (rest <= far && t + arcSteps_[a] + rest == timePoints) {
        mark(at);
        mark(arcs_[a].to);
      }
    }
  }
  // The marks so far are the ends of the joining arcs; each mark brings in its neighbours
  // on a quickest way, back towards the source in the first ball, on to the target in the
  // second.
  for (std::size_t i = 0; i < scratch.marked.size(); ++i) {
    const std::uint32_t at = scratch.marked[i];
    if (forward.time[at] <= near) {
      for (std::uint32_t a = firstBackArc_[at]; a < firstBackArc_[at + 1]; ++a) {
        const std::uint32_t before = backArcs_[a].to;
        if (forward.time[before] <= near && leaves(before) &&
            forward.time[before] + backArcSteps_[a] == forward.time[at]) {
          mark(before);
        }
      }
    } else {
      for (std::uint32_t a = firstArc_[at]; a < firstArc_[at + 1]; ++a) {
        const std::uint32_t after = arcs_[a].to;
        if (backward.time[after] <= far &&
            backward.time[after] + arcSteps_[a] == backward.time[at]) {
          mark(after);
        }
      }
    }
  }
}

// The search from the source settles the nodes of one bucket in the order they first took
// its time point, from the first of their neighbours to be settled that gives them it, and
// the node before each is the first settled neighbour that gives its label. Both are
// neighbours on a quickest way in time points, so on a way to the target they lie on
// quickest ways to the target too: the search over only those nodes settles them in the
// same order with the same labels, and gives the same way.
std::vector<int> RoadTimes::way(std::size_t from, std::size_t to) const {
  const int target = places_[to];
  if (from == to) return {target};
  std::vector<int> nodes;
  const std::uint32_t start = indexOf(places_[from]), end = indexOf(target);
  const int timePoints = this->timePoints(from, to);
  if (start == 0 || end == 0 || timePoints >= noRoad) return nodes;
  if (start == end) return {target};
  thread_local WayScratch quickest;
  markQuickest(start, end, timePoints, quickest);
  Search& labels = scratch();
  if (wholeKm_) {
    search<true>(start, end, labels, true, quickest.onWay.data());
  } else {
    search<false>(start, end, labels, true, quickest.onWay.data());
  }
  for (std::uint32_t at = end; at != start; at = labels.previous[at]) {
    nodes.push_back(nodeOf_[at]);
  }
  nodes.push_back(places_[from]);
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace qx
