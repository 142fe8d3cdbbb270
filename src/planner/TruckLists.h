#pragma once

#include <algorithm>
#include <vector>

#include "planner/Planner.h"

namespace qx {

// A truck's list of pieces and run ends, as the planner works on it.

// Drops the run ends that close no run: at the start and after another run end.
inline void tidy(std::vector<int>& list) {
  std::vector<int> kept;
  kept.reserve(list.size());
  for (int token : list) {
    if (token == PlanModel::runEnd && (kept.empty() || kept.back() == PlanModel::runEnd)) continue;
    kept.push_back(token);
  }
  while (!kept.empty() && kept.back() == PlanModel::runEnd) kept.pop_back();
  list.swap(kept);
}

inline bool hasPieces(const std::vector<int>& list) {
  return std::any_of(list.begin(), list.end(), [](int t) { return t != PlanModel::runEnd; });
}

}  // namespace qx
