#include "planner/LocalSearch.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numeric>
#include <utility>

#include "planner/TruckLists.h"

namespace qx {
namespace {

constexpr std::size_t neighbours = 12;
constexpr std::size_t historyLength = 400;

// splitmix64: the same sequence everywhere, so that the same input gives the same plan.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// What the search compares, most important first.
struct Key {
  double a = 0, b = 0, c = 0, d = 0;
  auto operator<=>(const Key&) const = default;
};

struct Totals {
  double over = 0;  // time points past the day's last, summed over trucks
  int finish = 0;
  double sumEnds = 0;
  double km = 0;
  double age = 0;
};

int overtime(const TruckOutcome& outcome) {
  return std::max(0, outcome.end - lastPlanTimePoint);
}

}  // namespace

class LocalSearch::State {
 public:
  State(const PlanModel& model, PlanObjective objective, std::uint64_t seed)
      : model_(model), objective_(objective), random_(seed) {
    const auto& pieces = model.pieces();
    const RoadTimes& roads = model.roads();
    near_.resize(pieces.size());
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      order.resize(pieces.size());
      std::iota(order.begin(), order.end(), 0);
      auto distance = [&](std::size_t q) {
        const int there = roads.timePoints(pieces[p].place, pieces[q].place);
        const int back = roads.timePoints(pieces[q].place, pieces[p].place);
        return std::pair{std::min(there, back), roads.km(pieces[p].place, pieces[q].place)};
      };
      order.erase(order.begin() + static_cast<std::ptrdiff_t>(p));
      const std::size_t count = std::min(neighbours, order.size());
      std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
                        order.end(), [&](std::size_t x, std::size_t y) {
                          return std::pair{distance(x), x} < std::pair{distance(y), y};
                        });
      near_[p].assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count));
    }
  }

  // Improves the lists for `iterations` steps; with `untilComplete`, stops as soon as every
  // list ends in time. Gives the best lists met.
  std::vector<std::vector<int>> run(std::vector<std::vector<int>> lists, long long iterations,
                                    bool untilComplete) {
    lists_ = std::move(lists);
    for (auto& list : lists_) tidy(list);
    outcomes_.clear();
    for (const auto& list : lists_) outcomes_.push_back(model_.evaluate(list));
    where_.assign(model_.pieces().size(), {0, 0});
    for (std::size_t k = 0; k < lists_.size(); ++k) place(k);

    Totals totals = totalsOf(outcomes_);
    Key current = searchKey(totals, true);
    Key best = bestKey(totals);
    std::vector<std::vector<int>> bestLists = lists_;
    if (model_.pieces().empty() || lists_.empty()) return bestLists;
    if (untilComplete && totals.over == 0) return bestLists;
    std::vector<Key> history(historyLength, current);

    const long long firstPhase =
        objective_ == PlanObjective::finish ? iterations * 6 / 10 : iterations;
    for (long long i = 0; i < iterations; ++i) {
      const bool guided = i < firstPhase;
      if (i == firstPhase) {
        current = searchKey(totals, false);
        std::fill(history.begin(), history.end(), current);
      }
      if (!propose()) continue;
      // The totals with the changed trucks' outcomes in place.
      std::vector<TruckOutcome> trial = outcomes_;
      for (std::size_t c = 0; c < changed_.size(); ++c) trial[changed_[c]] = changedOutcomes_[c];
      const Totals trialTotals = totalsOf(trial);
      const Key candidate = searchKey(trialTotals, guided);
      Key& remembered = history[static_cast<std::size_t>(i) % historyLength];
      if (candidate <= current || candidate <= remembered) {
        for (std::size_t c = 0; c < changed_.size(); ++c) {
          const std::size_t k = changed_[c];
          lists_[k].swap(changedLists_[c]);
          outcomes_[k] = changedOutcomes_[c];
          place(k);
        }
        totals = trialTotals;
        current = candidate;
        const Key trueKey = bestKey(totals);
        if (trueKey < best) {
          best = trueKey;
          bestLists = lists_;
          if (untilComplete && totals.over == 0) break;
        }
      }
      remembered = current;
    }
    return bestLists;
  }

 private:
  Totals totalsOf(const std::vector<TruckOutcome>& outcomes) const {
    Totals totals;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
      const TruckOutcome& o = outcomes[k];
      totals.over += overtime(o);
      if (o.end > 1) totals.finish = std::max(totals.finish, o.end);
      totals.sumEnds += static_cast<double>(o.end) * o.end;
      totals.km += o.km;
      totals.age += o.ageMin;
    }
    return totals;
  }

  Key searchKey(const Totals& t, bool guided) const {
    // Kilometres to the metre: sums of the same roads in another order are equal.
    const double km = std::round(t.km * 1000);
    switch (objective_) {
      case PlanObjective::finish:
        return guided ? Key{t.over, double(t.finish), t.sumEnds, km}
                      : Key{t.over, double(t.finish), km, 0};
      case PlanObjective::km:
        return Key{t.over, km, double(t.finish), 0};
      case PlanObjective::age:
        return Key{t.over, std::round(t.age * 1000), km, 0};
    }
    return {};
  }
  Key bestKey(const Totals& t) const { return searchKey(t, false); }

  void place(std::size_t k) {
    for (std::size_t i = 0; i < lists_[k].size(); ++i) {
      if (lists_[k][i] != PlanModel::runEnd) {
        where_[static_cast<std::size_t>(lists_[k][i])] = {k, i};
      }
    }
  }

  // Makes one move on copies of one or two lists: changed_, changedLists_ and
  // changedOutcomes_. False when the move makes nothing or something not drivable.
  bool propose() {
    const auto& pieces = model_.pieces();
    const std::size_t p = random_.below(pieces.size());
    const auto [tp, ip] = where_[p];
    const std::size_t q = near_[p].empty() ? p : near_[p][random_.below(near_[p].size())];
    const auto [tq, iq] = where_[q];
    const std::size_t kind = random_.below(12);
    changed_.clear();
    changedLists_.clear();

    auto one = [&](std::size_t k) {
      changed_ = {k};
      changedLists_ = {lists_[k]};
    };
    auto two = [&](std::size_t a, std::size_t b) {
      if (a == b) return one(a);
      changed_ = {a, b};
      changedLists_ = {lists_[a], lists_[b]};
    };
    auto listOf = [&](std::size_t k) -> std::vector<int>& {
      return changedLists_[changed_[0] == k ? 0 : 1];
    };

    if (kind < 3 && q != p) {  // relocate p beside q
      two(tp, tq);
      std::vector<int>& from = listOf(tp);
      from.erase(from.begin() + static_cast<std::ptrdiff_t>(ip));
      std::vector<int>& to = listOf(tq);
      const auto at = std::find(to.begin(), to.end(), static_cast<int>(q));
      to.insert(random_.below(2) == 0 ? at : at + 1, static_cast<int>(p));
    } else if (kind < 5 && q != p) {  // exchange p and q
      two(tp, tq);
      listOf(tp)[ip] = static_cast<int>(q);
      listOf(tq)[iq] = static_cast<int>(p);
    } else if (kind < 7 && q != p) {
      if (tp == tq) {  // reverse the stretch between them
        one(tp);
        auto& list = changedLists_[0];
        const std::size_t lo = std::min(ip, iq), hi = std::max(ip, iq);
        std::reverse(list.begin() + static_cast<std::ptrdiff_t>(lo + 1),
                     list.begin() + static_cast<std::ptrdiff_t>(hi + 1));
      } else {  // swap the ends of two lists
        two(tp, tq);
        auto& a = listOf(tp);
        auto& b = listOf(tq);
        std::vector<int> tailA(a.begin() + static_cast<std::ptrdiff_t>(ip + 1), a.end());
        std::vector<int> tailB(b.begin() + static_cast<std::ptrdiff_t>(iq + 1), b.end());
        a.resize(ip + 1);
        b.resize(iq + 1);
        a.insert(a.end(), tailB.begin(), tailB.end());
        b.insert(b.end(), tailA.begin(), tailA.end());
      }
    } else if (kind < 8 && q != p) {  // move a stretch of two or three from p after q
      two(tp, tq);
      auto& from = listOf(tp);
      const std::size_t length = std::min<std::size_t>(2 + random_.below(2), from.size() - ip);
      std::vector<int> stretch(from.begin() + static_cast<std::ptrdiff_t>(ip),
                               from.begin() + static_cast<std::ptrdiff_t>(ip + length));
      if (std::find(stretch.begin(), stretch.end(), static_cast<int>(q)) != stretch.end()) {
        return false;
      }
      from.erase(from.begin() + static_cast<std::ptrdiff_t>(ip),
                 from.begin() + static_cast<std::ptrdiff_t>(ip + length));
      auto& to = listOf(tq);
      const auto at = std::find(to.begin(), to.end(), static_cast<int>(q));
      to.insert(at + 1, stretch.begin(), stretch.end());
    } else if (kind < 10) {  // end a run after p, or join the run after it to p's
      one(tp);
      auto& list = changedLists_[0];
      const std::size_t at = ip + 1;
      if (at < list.size() && list[at] == PlanModel::runEnd) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), PlanModel::runEnd);
      }
    } else {  // p to any truck, anywhere, as a run of its own or not
      const std::size_t k = random_.below(lists_.size());
      two(tp, k);
      auto& from = listOf(tp);
      from.erase(from.begin() + static_cast<std::ptrdiff_t>(ip));
      auto& to = listOf(k);
      const std::size_t at = random_.below(to.size() + 1);
      if (kind == 10) {
        to.insert(to.begin() + static_cast<std::ptrdiff_t>(at), static_cast<int>(p));
      } else {
        const int own[] = {PlanModel::runEnd, static_cast<int>(p), PlanModel::runEnd};
        to.insert(to.begin() + static_cast<std::ptrdiff_t>(at), std::begin(own), std::end(own));
      }
    }
    if (changed_.empty()) return false;
    changedOutcomes_.clear();
    for (auto& list : changedLists_) {
      tidy(list);
      const TruckOutcome outcome = model_.evaluate(list);
      if (!outcome.feasible) return false;
      changedOutcomes_.push_back(outcome);
    }
    return true;
  }

  const PlanModel& model_;
  PlanObjective objective_;
  Random random_;
  std::vector<std::vector<std::size_t>> near_;
  std::vector<std::vector<int>> lists_;
  std::vector<TruckOutcome> outcomes_;
  std::vector<std::pair<std::size_t, std::size_t>> where_;
  std::vector<std::size_t> changed_;
  std::vector<std::vector<int>> changedLists_;
  std::vector<TruckOutcome> changedOutcomes_;
};

LocalSearch::LocalSearch(const PlanModel& model, PlanObjective objective, std::uint64_t seed)
    : state_(std::make_unique<State>(model, objective, seed)) {}

LocalSearch::~LocalSearch() = default;

std::vector<std::vector<int>> LocalSearch::run(std::vector<std::vector<int>> lists,
                                               long long iterations, bool untilComplete) {
  return state_->run(std::move(lists), iterations, untilComplete);
}

}  // namespace qx
