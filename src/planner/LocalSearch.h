#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "planner/Planner.h"

namespace qx {

// The search that improves the trucks' lists of a plan: moves of pieces within and between
// lists, kept when they make the objective no worse than now or than some steps ago. The
// same seed gives the same lists. Each piece's nearest pieces are worked out once, when it
// is made, for every run after.
class LocalSearch {
 public:
  LocalSearch(const PlanModel& model, PlanObjective objective, std::uint64_t seed);
  ~LocalSearch();
  LocalSearch(const LocalSearch&) = delete;
  LocalSearch& operator=(const LocalSearch&) = delete;

  // Improves the lists for `iterations` steps; with `untilComplete`, stops as soon as every
  // list ends in time. Gives the best lists met.
  std::vector<std::vector<int>> run(std::vector<std::vector<int>> lists, long long iterations,
                                    bool untilComplete);

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace qx
