// Each move alone: what it proposes is what it applies (the weighed change is the change of
// the cost once made), it keeps every piece in exactly one place, and a move finds the gain
// that a plan built to need it offers. The search draws the moves by weight and counts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "PlanCases.h"
#include "planner/Move.h"
#include "planner/Search.h"

namespace qx::test {
namespace {

// Every piece in exactly one run or left out, and the solution's where() says so.
void expectWhole(const Solution& s) {
  std::vector<int> count(s.instance().pieces.size(), 0);
  for (std::size_t k = 0; k < s.trucks().size(); ++k) {
    for (std::size_t r = 0; r < s.trucks()[k].runs.size(); ++r) {
      const auto& visits = s.trucks()[k].runs[r].visits;
      ASSERT_FALSE(visits.empty());
      for (std::size_t i = 0; i < visits.size(); ++i) {
        ++count[static_cast<std::size_t>(visits[i])];
        const Solution::Where w = s.where(static_cast<std::size_t>(visits[i]));
        EXPECT_EQ(w.truck, static_cast<int>(k));
        EXPECT_EQ(w.run, static_cast<int>(r));
        EXPECT_EQ(w.position, static_cast<int>(i + 1));
      }
    }
  }
  for (int p : s.leftOut()) ++count[static_cast<std::size_t>(p)];
  EXPECT_EQ(std::count(count.begin(), count.end(), 1), static_cast<long>(count.size()));
}

using MoveMaker = std::function<std::unique_ptr<Move>(const Neighbours&)>;

struct MoveCase {
  const char* name;
  MoveMaker make;
};

const MoveCase moveCases[] = {
    {"relocate", [](const Neighbours& n) { return std::make_unique<RelocateMove>(n); }},
    {"swap", [](const Neighbours& n) { return std::make_unique<SwapMove>(n); }},
    {"tail exchange", [](const Neighbours& n) { return std::make_unique<TailExchangeMove>(n); }},
    {"reverse", [](const Neighbours& n) { return std::make_unique<ReverseMove>(n); }},
    {"string", [](const Neighbours& n) { return std::make_unique<StringMove>(n); }},
    {"run", [](const Neighbours&) { return std::make_unique<RunMove>(); }},
    {"ruin and recreate",
     [](const Neighbours& n) { return std::make_unique<RuinRecreateMove>(n); }},
};

TEST(Moves, WhatIsProposedIsWhatIsApplied) {
  for (const bool timed : {true, false}) {
    PlanInstance instance = planeInstance(3, 20, 3, 250);
    instance.timed = timed;
    Random draw(9);
    for (auto& piece : instance.pieces) {
      piece.readyTimePoint = 1 + static_cast<int>(draw.below(50));
      piece.dueTimePoint = 40 + static_cast<int>(draw.below(58));
      if (draw.below(4) == 0) piece.place = 1 + draw.below(5);  // lots sharing a place
    }
    instance.trucks[2].leaveFrom = 15;
    const Neighbours neighbours(instance, 8);
    CostWeights weights;
    weights.load = 0.7;
    weights.lateness = 3;
    weights.finish = 0.1;
    for (const MoveCase& c : moveCases) {
      SCOPED_TRACE(std::string(c.name) + (timed ? ", timed" : ", no clock"));
      std::unique_ptr<Move> move = c.make(neighbours);
      Random random(1);
      Solution s(instance, weights);
      std::vector<int> all(instance.pieces.size());
      for (std::size_t p = 0; p < all.size(); ++p) all[p] = static_cast<int>(p);
      RuinRecreateMove::recreate(s, all, random, 0.3);
      int applied = 0;
      for (int step = 0; step < 400; ++step) {
        const double before = s.cost();
        const std::optional<double> delta = move->propose(s, random);
        if (!delta) continue;
        if (step % 2 == 1) continue;  // proposed, not applied: nothing changes
        move->apply(s);
        ++applied;
        EXPECT_NEAR(s.cost() - before, *delta, 1e-6 * std::max(1.0, std::fabs(before)));
        // The cost kept as moves go is the cost worked out afresh.
        Solution fresh(instance, weights);
        TruckRuns runs(instance.trucks.size());
        for (std::size_t k = 0; k < runs.size(); ++k) {
          for (const auto& run : s.trucks()[k].runs) runs[k].push_back(run.visits);
        }
        fresh.assign(runs);
        ASSERT_NEAR(fresh.cost(), s.cost(), 1e-6 * std::max(1.0, std::fabs(before)));
      }
      expectWhole(s);
      if (std::string(c.name) != "run" || timed) {
        EXPECT_GT(applied, 5);
      }
    }
  }
}

TEST(Moves, EachFindsAGainInAPlanMadeAtRandom) {
  // Twelve pieces in three runs of two trucks, in an order drawn at random: each move finds
  // a change that drives less or ends the trucks' days earlier.
  const PlanInstance instance = planeInstance(7, 12, 2, 1000);
  const TruckRuns start{{{7, 2, 11, 0}, {5, 9, 3}}, {{1, 10, 4, 8, 6}}};
  const Neighbours neighbours(instance, 6);
  for (const MoveCase& c : moveCases) {
    SCOPED_TRACE(c.name);
    CostWeights weights;
    weights.finish = 1;
    Solution s(instance, weights);
    s.assign(start);
    const double before = s.cost();
    std::unique_ptr<Move> move = c.make(neighbours);
    Random random(5);
    bool gained = false;
    for (int step = 0; step < 2000 && !gained; ++step) {
      const std::optional<double> delta = move->propose(s, random);
      if (delta && *delta < -1e-9) {
        move->apply(s);
        gained = true;
      }
    }
    EXPECT_TRUE(gained);
    EXPECT_LT(s.cost(), before);
    expectWhole(s);
  }
}

TEST(Moves, RuinAndRecreateInPlaceIsUndoneWhole) {
  PlanInstance instance = planeInstance(6, 30, 4, 200);
  const Neighbours neighbours(instance, 10);
  CostWeights weights;
  weights.lateness = 2;
  Random random(3);
  Solution s(instance, weights);
  std::vector<int> all(instance.pieces.size());
  for (std::size_t p = 0; p < all.size(); ++p) all[p] = static_cast<int>(p);
  RuinRecreateMove::recreate(s, all, random, 0);
  RuinRecreateMove move(neighbours);
  auto runsOf = [](const Solution& plan) {
    TruckRuns runs;
    for (const auto& truck : plan.trucks()) {
      runs.emplace_back();
      for (const auto& run : truck.runs) runs.back().push_back(run.visits);
    }
    return runs;
  };
  for (int step = 0; step < 200; ++step) {
    const TruckRuns before = runsOf(s);
    const double cost = s.cost();
    s.mark();
    const std::optional<double> delta = move.change(s, random);
    ASSERT_TRUE(delta);
    EXPECT_NEAR(s.cost() - cost, *delta, 1e-6 * cost);
    if (step % 3 == 0) {
      s.keep();  // the change stands
      continue;
    }
    s.undo();
    EXPECT_EQ(runsOf(s), before);
    EXPECT_DOUBLE_EQ(s.cost(), cost);
    expectWhole(s);
  }
  expectWhole(s);
}

TEST(Search, DrawsEveryMoveAndCountsItsTriesAndGains) {
  const PlanInstance instance = planeInstance(4, 25, 3, 300);
  Search search(instance, {PlanObjective::km, false}, 1);
  const Solution start = search.construct();
  SearchBudget budget;
  budget.steps = 20000;
  const Solution best = search.improve(start, budget, false, false);
  EXPECT_TRUE(best.quality().feasible);
  if (start.quality().feasible) {
    EXPECT_LE(best.quality().km, start.quality().km);
  }
  long long tries = 0, gains = 0;
  for (const auto& move : search.moves()) {
    SCOPED_TRACE(move->name());
    EXPECT_GT(move->tries, 0);
    EXPECT_GE(move->tries, move->accepted);
    EXPECT_GE(move->accepted, move->gains);
    tries += move->tries;
    gains += move->gains;
  }
  EXPECT_EQ(tries, 20000);
  EXPECT_GT(gains, 0);
}

TEST(Search, TheOrderOfPlansAndTheAcceptanceRule) {
  PlanQuality good, late;
  good.finish = 40;
  good.km = 100;
  late.feasible = false;
  late.lateness = 3;
  PlanQuality shorter = good;
  shorter.km = 90;
  shorter.finish = 41;
  PlanQuality fewer = good;
  fewer.trucksUsed = 2;
  good.trucksUsed = 3;
  shorter.trucksUsed = 3;
  PlanQuality moreLeft = shorter;
  moreLeft.leftAmount = 5;
  const PlanOrder finish{PlanObjective::finish, true}, km{PlanObjective::km, false};
  EXPECT_TRUE(finish.better(good, late));
  EXPECT_FALSE(finish.better(late, good));
  EXPECT_TRUE(finish.better(good, shorter));
  EXPECT_TRUE(km.better(shorter, good));
  EXPECT_TRUE(finish.better(fewer, good));
  EXPECT_TRUE(km.better(shorter, moreLeft));
  const AnnealingAcceptance acceptance(10, 0.1);
  EXPECT_DOUBLE_EQ(acceptance.temperature(0), 10);
  EXPECT_NEAR(acceptance.temperature(1), 0.1, 1e-12);
  Random random(3);
  int taken = 0;
  for (int i = 0; i < 10000; ++i) taken += acceptance.accept(10, 0, random) ? 1 : 0;
  EXPECT_NEAR(taken / 10000.0, std::exp(-1.0), 0.02);  // exp(-delta / T)
  EXPECT_TRUE(acceptance.accept(-1, 1, random));
  EXPECT_FALSE(acceptance.accept(10, 1, random));
}

}  // namespace
}  // namespace qx::test
