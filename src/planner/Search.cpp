#include "planner/Search.h"

#include <algorithm>
#include <cmath>

namespace qx {
namespace {

constexpr std::size_t nearCount = 40;
constexpr long long weightCheck = 100;  // steps between two adaptations of the weights

long long metres(double km) {
  return std::llround(km * 1000);
}

}  // namespace

bool PlanOrder::better(const PlanQuality& a, const PlanQuality& b) const {
  if (a.feasible != b.feasible) return a.feasible;
  if (!a.feasible) {
    // Of two plans with faults, the one nearer a plan without.
    if (a.overload != b.overload) return a.overload < b.overload;
    return a.lateness < b.lateness;
  }
  const double tolerance = 1e-6 * std::max(1.0, std::max(a.leftAmount, b.leftAmount));
  if (std::fabs(a.leftAmount - b.leftAmount) > tolerance) return a.leftAmount < b.leftAmount;
  if (fewestTrucks && a.trucksUsed != b.trucksUsed) return a.trucksUsed < b.trucksUsed;
  switch (objective) {
    case PlanObjective::finish:
      if (a.finish != b.finish) return a.finish < b.finish;
      return metres(a.km) < metres(b.km);
    case PlanObjective::km:
      if (metres(a.km) != metres(b.km)) return metres(a.km) < metres(b.km);
      return a.finish < b.finish;
    case PlanObjective::age:
      if (std::llround(a.age * 1000) != std::llround(b.age * 1000)) return a.age < b.age;
      return metres(a.km) < metres(b.km);
  }
  return false;
}

double AnnealingAcceptance::temperature(double progress) const {
  return start_ * std::pow(end_ / start_, std::clamp(progress, 0.0, 1.0));
}

bool AnnealingAcceptance::accept(double delta, double progress, Random& random) const {
  if (delta <= 0) return true;
  return delta < -temperature(progress) * std::log(random.unit());
}

Search::Search(const PlanInstance& instance, PlanOrder order, std::uint64_t seed)
    : instance_(instance), order_(order), random_(seed), neighbours_(instance, nearCount) {
  double km = 0, amount = 0, timePoints = 0;
  for (const auto& piece : instance.pieces) {
    km += 0.5 * (static_cast<double>(instance.distance(0, piece.place)) +
                 instance.distance(piece.place, 0));
    amount += piece.amount;
    if (instance.timed) timePoints += instance.travel(0, piece.place);
  }
  const double n = std::max<double>(1, static_cast<double>(instance.pieces.size()));
  scale_ = std::max(km / n, 1e-3);
  weights_.load = scale_ / std::max(amount / n, 1e-9);
  weights_.lateness = scale_ / std::max(timePoints / n, 1.0);
  // Without a clock, ruin and recreate alone does best (measured on the literature's
  // benchmark); with one, the small moves and whole runs moved between trucks help it
  // through the day.
  const double small = instance.timed ? 1 : 0;
  moves_.push_back(std::make_unique<RelocateMove>(neighbours_, small));
  moves_.push_back(std::make_unique<SwapMove>(neighbours_, small));
  moves_.push_back(std::make_unique<TailExchangeMove>(neighbours_, small));
  moves_.push_back(std::make_unique<ReverseMove>(neighbours_, small / 2));
  moves_.push_back(std::make_unique<StringMove>(neighbours_, small / 2));
  moves_.push_back(std::make_unique<RunMove>(small));
  moves_.push_back(std::make_unique<RuinRecreateMove>(neighbours_, 3));
}

Solution Search::construct() {
  Solution s(instance_, weights_);
  std::vector<int> pieces(instance_.pieces.size());
  for (std::size_t p = 0; p < pieces.size(); ++p) pieces[p] = static_cast<int>(p);
  // Farthest first, as a person would start: the long runs set the shape of the day.
  std::stable_sort(pieces.begin(), pieces.end(), [&](int a, int b) {
    return instance_.distance(0, instance_.pieces[static_cast<std::size_t>(a)].place) >
           instance_.distance(0, instance_.pieces[static_cast<std::size_t>(b)].place);
  });
  RuinRecreateMove::recreate(s, pieces, random_, 0);
  return s;
}

void Search::adaptWeights(const Solution& current) {
  // Raised while the plan the search stands on is overfull or late, lowered while it is
  // not, so that it keeps crossing the border between plans with and without fault.
  const PlanQuality q = current.quality(weights_.horizon);
  weights_.load = std::max(weights_.load * (q.overload > 0 ? 1.2 : 0.92), 1e-9);
  if (instance_.timed) {
    weights_.lateness = std::max(weights_.lateness * (q.lateness > 0 ? 1.2 : 0.92), 1e-6 * scale_);
  }
}

Solution Search::improve(const Solution& start, const SearchBudget& budget, bool untilFeasible,
                         bool tighten, const std::function<void(const SearchProgress&)>& progress) {
  Solution current = start;
  current.reprice();
  Solution best = current;
  PlanQuality bestQuality = best.quality();
  bool found = bestQuality.feasible;
  auto enough = [&](const PlanQuality& q) {
    return q.feasible && q.leftAmount <= budget.mostLeft + 1e-9 * std::max(1.0, budget.mostLeft);
  };
  if (untilFeasible && enough(bestQuality)) return best;
  const int horizon = weights_.horizon;
  if (tighten && found) {
    weights_.horizon = bestQuality.finish - 1;
    current.reprice();
  }
  const long long steps = std::max<long long>(budget.steps, 1);
  // The share of the search after which, when tightening, the km are cleaned up.
  constexpr double cleanUpFrom = 0.75;
  bool cleaning = !tighten;
  const double finishWeight = weights_.finish;
  const AnnealingAcceptance acceptance(0.1 * scale_, 0.001 * scale_);
  double totalWeight = 0;
  for (const auto& move : moves_) totalWeight += move->weight;
  const auto began = std::chrono::steady_clock::now();
  double done = 0;
  for (long long step = 0; step < steps; ++step) {
    // How far the search has come: by its steps, or by the clock when that ends it first.
    if ((step & 63) == 0) {
      done = static_cast<double>(step) / static_cast<double>(steps);
      if (budget.deadline) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= *budget.deadline) break;
        done = std::max(done, std::chrono::duration<double>(now - began).count() /
                                  std::chrono::duration<double>(*budget.deadline - began).count());
      }
    }
    if (!cleaning && done >= cleanUpFrom) {
      cleaning = true;
      if (found) {
        weights_.horizon = bestQuality.finish;
        weights_.finish = 0;
        current = best;
        current.reprice();
      }
    }
    double pick = random_.unit() * totalWeight;
    Move* move = moves_.back().get();
    for (const auto& m : moves_) {
      if (m->weight <= 0) continue;
      if (pick <= m->weight) {
        move = m.get();
        break;
      }
      pick -= m->weight;
    }
    ++move->tries;
    bool taken = false;
    std::optional<double> delta;
    if (move->inPlace()) {
      current.mark();
      delta = move->change(current, random_);
      taken = delta && acceptance.accept(*delta, done, random_);
      if (taken) {
        current.keep();
      } else {
        current.undo();
      }
    } else {
      delta = move->propose(current, random_);
      taken = delta && acceptance.accept(*delta, done, random_);
      if (taken) move->apply(current);
    }
    if (taken) {
      ++move->accepted;
      if (*delta < -1e-9) ++move->gains;
      const PlanQuality q = current.quality();
      if (order_.better(q, bestQuality)) {
        best = current;
        bestQuality = q;
        found = true;
        if (untilFeasible && enough(q)) break;
        if (!cleaning) {
          weights_.horizon = q.finish - 1;
          current.reprice();
        }
      }
    }
    if (step % weightCheck == weightCheck - 1) {
      adaptWeights(current);
      current.reprice();
    }
    if (progress && (step & 1023) == 0) progress({bestQuality, done});
  }
  weights_.horizon = horizon;
  weights_.finish = finishWeight;
  best.reprice();
  return best;
}

}  // namespace qx
