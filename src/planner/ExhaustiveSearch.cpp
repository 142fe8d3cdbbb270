#include "planner/ExhaustiveSearch.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace qx {

int exhaustiveFinish(const PlanModel& model, int trucks) {
  const std::size_t count = model.pieces().size();
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  const int choices = trucks == 1 ? 2 : 3;  // the same run, a new run, the next truck
  long long cuts = 1;
  for (std::size_t i = 1; i < count; ++i) cuts *= choices;
  int best = RoadTimes::noRoad;
  do {
    for (long long cut = 0; cut < cuts; ++cut) {
      std::vector<std::vector<int>> lists(1, std::vector<int>{order[0]});
      long long rest = cut;
      bool fits = true;
      for (std::size_t i = 1; i < count && fits; ++i) {
        const int how = static_cast<int>(rest % choices);
        rest /= choices;
        if (how == 1) lists.back().push_back(PlanModel::runEnd);
        if (how == 2) {
          lists.emplace_back();
          fits = static_cast<int>(lists.size()) <= trucks;
        }
        lists.back().push_back(order[i]);
      }
      if (!fits) continue;
      int finish = 0;
      for (const auto& list : lists) {
        const TruckOutcome outcome = model.evaluate(list);
        finish = std::max(finish, outcome.feasible ? outcome.end : RoadTimes::noRoad);
      }
      if (finish <= lastPlanTimePoint) best = std::min(best, finish);
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

}  // namespace qx
