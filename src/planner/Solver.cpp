// The fleet search: the plan of the instance's trucks, or of as few of them as can collect
// everything, from one or more searches side by side.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "planner/Planner.h"

namespace qx {
namespace {

using Clock = std::chrono::steady_clock;

TruckRuns runsOf(const Solution& s) {
  TruckRuns runs(s.trucks().size());
  for (std::size_t k = 0; k < runs.size(); ++k) {
    for (const auto& run : s.trucks()[k].runs) runs[k].push_back(run.visits);
  }
  return runs;
}

// The most km one piece's run can cost: what a truck more, or leaf left, is weighed against.
double longestRun(const PlanInstance& instance) {
  double longest = 0;
  for (const auto& piece : instance.pieces) {
    longest = std::max(longest, static_cast<double>(instance.distance(0, piece.place)) +
                                    instance.distance(piece.place, 0));
  }
  return std::max(longest, 1.0);
}

// A search's plan, taken out of it: a Solution weighs itself by its search's weights, which
// end with the search.
struct Outcome {
  TruckRuns runs;
  PlanQuality quality;
  std::vector<MoveCount> moves;
};

Outcome solveOne(const PlanInstance& instance, const SolveOptions& options, std::uint64_t seed,
                 bool reports) {
  const PlanOrder order{options.objective, options.fewestTrucks};
  Search search(instance, order, seed);
  CostWeights& weights = search.weights();
  double amount = 0;
  for (const auto& piece : instance.pieces) amount += piece.amount;
  const double meanAmount = std::max(amount / std::max<double>(1, instance.pieces.size()), 1e-9);
  const double longest = longestRun(instance);
  if (options.partial) weights.leftOver = 4 * longest / meanAmount;
  if (options.objective == PlanObjective::age) weights.age = 0.5 * longest / meanAmount;
  // For the finish, every truck's day a little shorter is worth a little: the work spreads
  // over the fleet where the latest truck alone would give the search nothing to follow.
  if (options.objective == PlanObjective::finish) weights.finish = 0.05 * weights.lateness;

  const long long steps = options.steps > 0 ? options.steps : defaultSteps(instance);
  const auto began = Clock::now();
  const auto end = began + std::chrono::microseconds(
                               static_cast<long long>(std::max(options.seconds, 0.0) * 1e6));
  const bool clock = options.seconds > 0;
  // A search's budget: its steps, or with a clock a share of the time left.
  auto budget = [&](double share) {
    SearchBudget b;
    b.mostLeft = 0;
    b.steps = clock ? (1LL << 50) : steps;
    if (clock) {
      const auto now = Clock::now();
      b.deadline = now + std::chrono::duration_cast<Clock::duration>((end - now) * share);
    }
    return b;
  };
  std::function<void(const SearchProgress&)> progress;
  if (reports && options.progress) progress = options.progress;
  const bool tighten = options.objective == PlanObjective::finish;

  auto finish = [&](const Solution& plan) {
    weights.trucks = instance.trucks.size();
    Outcome outcome{runsOf(plan), plan.quality(), {}};
    for (const auto& move : search.moves()) {
      outcome.moves.push_back({move->name(), move->tries, move->accepted, move->gains});
    }
    return outcome;
  };

  if (!options.fewestTrucks) {
    return finish(search.improve(search.construct(), budget(1.0), false, tighten, progress));
  }

  // The fewest trucks: a search that weighs every truck used, then one truck fewer at a
  // time, each with the whole budget, until a search finds no plan.
  weights.truckUsed = 4 * longest;
  Solution best = search.improve(search.construct(), budget(0.25), false, false, progress);
  weights.truckUsed = 0;
  PlanQuality quality = best.quality();
  if (!quality.feasible) return finish(best);
  for (;;) {
    // The used trucks first; the one with the least leaf gives its pieces to the others.
    TruckRuns runs = runsOf(best);
    std::stable_partition(runs.begin(), runs.end(), [](const auto& r) { return !r.empty(); });
    const std::size_t used = static_cast<std::size_t>(quality.trucksUsed);
    if (used <= 1) break;
    std::size_t lightest = 0;
    double least = -1;
    for (std::size_t k = 0; k < used; ++k) {
      double load = 0;
      for (const auto& run : runs[k]) {
        for (int p : run) load += instance.pieces[static_cast<std::size_t>(p)].amount;
      }
      if (least < 0 || load < least) {
        least = load;
        lightest = k;
      }
    }
    std::vector<int> freed;
    for (const auto& run : runs[lightest]) freed.insert(freed.end(), run.begin(), run.end());
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(lightest));
    runs.resize(instance.trucks.size());
    weights.trucks = used - 1;
    Solution start = best;
    start.assign(runs);
    RuinRecreateMove::recreate(start, freed, search.random(), 0);
    SearchBudget trial = budget(0.5);
    trial.mostLeft = quality.leftAmount;
    Solution fewer = search.improve(start, trial, true, false, progress);
    const PlanQuality q = fewer.quality();
    if (!q.feasible || q.leftAmount > quality.leftAmount + 1e-6 * std::max(1.0, amount)) break;
    best = std::move(fewer);
    quality = q;
  }
  weights.trucks = static_cast<std::size_t>(quality.trucksUsed);
  TruckRuns runs = runsOf(best);
  std::stable_partition(runs.begin(), runs.end(), [](const auto& r) { return !r.empty(); });
  best.assign(runs);
  return finish(search.improve(best, budget(1.0), false, tighten, progress));
}

}  // namespace

long long defaultSteps(const PlanInstance& instance) {
  // Beyond 2,000 pieces each step costs more than the pieces grow: fewer steps keep the
  // largest day within a minute.
  const auto pieces = std::max<long long>(1, static_cast<long long>(instance.pieces.size()));
  return std::clamp(pieces * 1500, 20000LL, std::min(200000LL, 400000000LL / pieces));
}

SolveResult solvePlan(const PlanInstance& instance, const SolveOptions& options) {
  const int threads = std::clamp(options.threads, 1, 64);
  std::vector<std::unique_ptr<Outcome>> outcomes(static_cast<std::size_t>(threads));
  auto work = [&](int i) {
    outcomes[static_cast<std::size_t>(i)] = std::make_unique<Outcome>(
        solveOne(instance, options, options.seed + static_cast<std::uint64_t>(i) * 7919, i == 0));
  };
  if (threads == 1) {
    work(0);
  } else {
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) pool.emplace_back(work, i);
    for (auto& thread : pool) thread.join();
  }
  const PlanOrder order{options.objective, options.fewestTrucks};
  std::size_t chosen = 0;
  for (std::size_t i = 1; i < outcomes.size(); ++i) {
    if (order.better(outcomes[i]->quality, outcomes[chosen]->quality)) chosen = i;
  }
  SolveResult result;
  result.runs = outcomes[chosen]->runs;
  result.quality = outcomes[chosen]->quality;
  for (const auto& outcome : outcomes) {
    for (std::size_t m = 0; m < outcome->moves.size(); ++m) {
      if (result.moves.size() <= m) result.moves.push_back({outcome->moves[m].name, 0, 0, 0});
      result.moves[m].tries += outcome->moves[m].tries;
      result.moves[m].accepted += outcome->moves[m].accepted;
      result.moves[m].gains += outcome->moves[m].gains;
    }
  }
  return result;
}

}  // namespace qx
