#include "planner/Planner.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>

#include "base/Rounding.h"

namespace qx {
namespace {

constexpr int minutesPerTimePoint = 5;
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

void tidy(std::vector<int>& list) {
  std::vector<int> kept;
  kept.reserve(list.size());
  for (int token : list) {
    if (token == PlanModel::runEnd && (kept.empty() || kept.back() == PlanModel::runEnd)) continue;
    kept.push_back(token);
  }
  while (!kept.empty() && kept.back() == PlanModel::runEnd) kept.pop_back();
  list.swap(kept);
}

bool hasPieces(const std::vector<int>& list) {
  return std::any_of(list.begin(), list.end(), [](int t) { return t != PlanModel::runEnd; });
}

class LocalSearch {
 public:
  LocalSearch(const PlanModel& model, PlanObjective objective, std::uint64_t seed)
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

std::vector<std::vector<int>> nearestNeighbourLists(const PlanModel& model, int trucks) {
  const auto& pieces = model.pieces();
  const RoadTimes& roads = model.roads();
  const auto count = static_cast<std::size_t>(std::max(trucks, 0));
  std::vector<std::vector<int>> lists(count);
  std::vector<std::size_t> at(count, 0);
  std::vector<int> time(count, 1);
  std::vector<float> load(count, 0);
  std::vector<bool> done(count, false), served(pieces.size(), false);
  std::size_t remaining = pieces.size();
  while (remaining > 0) {
    std::size_t k = count;
    for (std::size_t j = 0; j < count; ++j) {
      if (!done[j] && (k == count || time[j] < time[k])) k = j;
    }
    if (k == count) break;
    std::size_t chosen = pieces.size();
    std::pair<int, float> nearest{std::numeric_limits<int>::max(), 0.0f};
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (served[p]) continue;
      const LeafPiece& piece = pieces[p];
      const int leg = roads.timePoints(at[k], piece.place);
      if (leg >= RoadTimes::noRoad || roads.timePoints(piece.place, 0) >= RoadTimes::noRoad ||
          roads.waitTimePoints(piece.place) == 0 || load[k] + piece.amount > model.capacity()) {
        continue;
      }
      const int start = std::max(time[k] + leg, piece.readyTimePoint - 1);
      const std::pair<int, float> how{start - time[k], roads.km(at[k], piece.place)};
      if (how < nearest) {
        nearest = how;
        chosen = p;
      }
    }
    if (chosen == pieces.size()) {
      if (at[k] == 0) {
        done[k] = true;
      } else {
        lists[k].push_back(PlanModel::runEnd);
        time[k] += roads.timePoints(at[k], 0);
        at[k] = 0;
        load[k] = 0;
      }
      continue;
    }
    const LeafPiece& piece = pieces[chosen];
    time[k] += nearest.first + roads.waitTimePoints(piece.place);
    at[k] = piece.place;
    load[k] = load[k] + piece.amount;
    served[chosen] = true;
    --remaining;
    lists[k].push_back(static_cast<int>(chosen));
  }
  for (auto& list : lists) tidy(list);
  return lists;
}

long long iterationsFor(const PlanModel& model, const PlanSearch& search) {
  if (search.iterations > 0) return search.iterations;
  const auto pieces = static_cast<long long>(model.pieces().size());
  return std::clamp(pieces * 16000, 100000LL, 16000000LL);
}

std::string descriptionItem(const std::string& text) {
  std::string item;
  for (char c : text.substr(0, 255)) item += (c == '\r' || c == '\n') ? ' ' : c;
  // Unquoted, a text ends at a comma; quoted, at the next quote.
  if (item.find('"') == std::string::npos) return '"' + item + '"';
  if (item.find(',') == std::string::npos && item.front() != '"' && item.front() != ' ') {
    return item;
  }
  std::replace(item.begin(), item.end(), '"', '\'');
  return '"' + item + '"';
}

}  // namespace

PlanModel::PlanModel(const RoadTimes& roads, std::vector<LeafPiece> pieces, float capacity,
                     long long startClockMin)
    : roads_(roads),
      pieces_(std::move(pieces)),
      capacity_(capacity),
      startClockMin_(startClockMin) {}

TruckOutcome PlanModel::evaluate(const std::vector<int>& list, std::vector<PlanRun>* runs) const {
  TruckOutcome outcome;
  int t = 1;
  std::size_t at = 0;
  float load = 0;
  // Summed in single precision, link by link, as the measures of a plan sum them.
  float km = 0, runKm = 0;
  PlanRun run;
  auto close = [&] {
    if (run.stops.empty()) return true;
    const int back = roads_.timePoints(at, 0);
    if (back >= RoadTimes::noRoad) return false;
    t += back;
    km += roads_.km(at, 0);
    runKm += roads_.km(at, 0);
    for (const PlanStop& stop : run.stops) {
      const LeafPiece& piece = pieces_[stop.piece];
      outcome.ageMin +=
          static_cast<double>(piece.amount) *
          static_cast<double>(startClockMin_ + minutesPerTimePoint * (t - 1) - piece.readyClockMin);
    }
    run.load = load;
    run.arrivalTimePoint = t;
    run.km = runKm;
    if (runs != nullptr) runs->push_back(run);
    run = PlanRun{};
    runKm = 0;
    at = 0;
    load = 0;
    return true;
  };
  for (int token : list) {
    if (token == runEnd) {
      if (!close()) return {false};
      continue;
    }
    const LeafPiece& piece = pieces_[static_cast<std::size_t>(token)];
    const int leg = roads_.timePoints(at, piece.place);
    const int wait = roads_.waitTimePoints(piece.place);
    if (leg >= RoadTimes::noRoad || wait == 0) return {false};
    t += leg;
    km += roads_.km(at, piece.place);
    runKm += roads_.km(at, piece.place);
    load = load + piece.amount;
    if (!(load <= capacity_)) return {false};
    PlanStop stop;
    stop.piece = static_cast<std::size_t>(token);
    stop.node = roads_.node(piece.place);
    stop.loadAfter = load;
    if (t + 1 < piece.readyTimePoint) {
      stop.waits = (piece.readyTimePoint - 1 - t + wait - 1) / wait;
      t += stop.waits * wait;
      for (int w = 0; w < stop.waits; ++w) {
        km += roads_.waitKm(piece.place);
        runKm += roads_.waitKm(piece.place);
      }
    }
    stop.pickupTimePoint = t + 1;
    t += wait;
    km += roads_.waitKm(piece.place);
    runKm += roads_.waitKm(piece.place);
    run.stops.push_back(stop);
    at = piece.place;
  }
  if (!close()) return {false};
  outcome.end = t;
  outcome.km = km;
  return outcome;
}

Plan planOfLists(const PlanModel& model, const std::vector<std::vector<int>>& lists) {
  Plan plan;
  plan.complete = true;
  std::vector<std::vector<int>> ordered;
  for (const auto& list : lists) {
    if (hasPieces(list)) ordered.push_back(list);
  }
  for (const auto& list : lists) {
    if (!hasPieces(list)) ordered.push_back(list);
  }
  for (const auto& list : ordered) {
    std::vector<PlanRun> runs;
    const TruckOutcome outcome = model.evaluate(list, &runs);
    if (!outcome.feasible) {
      plan.complete = false;
      for (int token : list) {
        if (token != PlanModel::runEnd) plan.leftOver.push_back(static_cast<std::size_t>(token));
      }
      runs.clear();
    }
    for (const PlanRun& run : runs) {
      plan.finish = std::max(plan.finish, run.arrivalTimePoint);
      if (run.arrivalTimePoint > lastPlanTimePoint) {
        plan.complete = false;
        for (const PlanStop& stop : run.stops) plan.leftOver.push_back(stop.piece);
      }
      for (const PlanStop& stop : run.stops) plan.amount += model.pieces()[stop.piece].amount;
    }
    plan.km += outcome.feasible ? outcome.km : 0;
    plan.ageMin += outcome.feasible ? outcome.ageMin : 0;
    plan.trucks.push_back(std::move(runs));
  }
  std::sort(plan.leftOver.begin(), plan.leftOver.end());
  return plan;
}

Plan nearestNeighbourPlan(const PlanModel& model, int trucks) {
  return planOfLists(model, nearestNeighbourLists(model, trucks));
}

Plan makePlan(const PlanModel& model, int trucks, const PlanSearch& search) {
  const long long iterations = iterationsFor(model, search);
  LocalSearch local(model, search.objective, search.seed);
  auto complete = [&](const std::vector<std::vector<int>>& lists) {
    return planOfLists(model, lists).complete;
  };
  std::vector<std::vector<int>> start;
  if (trucks > 0) {
    start = nearestNeighbourLists(model, trucks);
  } else {
    // As few trucks as can collect everything: the least count whose search ends in time,
    // by halving between one and the largest fleet.
    std::vector<std::vector<int>> found =
        local.run(nearestNeighbourLists(model, mostPlanTrucks), iterations, true);
    if (!complete(found)) return planOfLists(model, found);
    int low = 1, high = mostPlanTrucks;
    while (low < high) {
      const int middle = (low + high) / 2;
      std::vector<std::vector<int>> lists =
          local.run(nearestNeighbourLists(model, middle), iterations / 16, true);
      if (complete(lists)) {
        high = middle;
        found = std::move(lists);
      } else {
        low = middle + 1;
      }
    }
    found.resize(static_cast<std::size_t>(high));
    start = std::move(found);
  }
  return planOfLists(model, local.run(std::move(start), iterations, false));
}

std::string trafficFileText(const PlanModel& model, const Plan& plan, const std::string& startTime,
                            const std::string& description) {
  const RoadTimes& roads = model.roads();
  std::string text = startTime + "," + std::to_string(plan.trucks.size()) + "," +
                     descriptionItem(description) + "\r\n";
  int truck = 0;
  for (const auto& runs : plan.trucks) {
    ++truck;
    if (runs.empty()) continue;
    const std::string number = std::to_string(truck);
    auto record = [&](int from, int to, float load) {
      text += number + "," + std::to_string(from) + "," + std::to_string(to) + "," +
              shortestForm(load) + "\r\n";
    };
    auto drive = [&](std::size_t from, std::size_t to, float load) {
      const std::vector<int> nodes = roads.way(from, to);
      for (std::size_t i = 1; i < nodes.size(); ++i) record(nodes[i - 1], nodes[i], load);
    };
    for (const PlanRun& run : runs) {
      std::size_t at = 0;
      float load = 0;
      for (const PlanStop& stop : run.stops) {
        const std::size_t place = model.pieces()[stop.piece].place;
        drive(at, place, load);
        for (int w = 0; w < stop.waits; ++w) record(stop.node, stop.node, load);
        load = stop.loadAfter;
        record(stop.node, stop.node, load);
        at = place;
      }
      drive(at, 0, load);
    }
    text += "88,0,0,0\r\n";
  }
  text += "99,0,0,0\r\n";
  return text;
}

}  // namespace qx
