// The day's clocks in time points: a fleet's from and until, the due time of a freshness
// limit, each at and beside the clocks of time points, before the start and days away.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "planner/PlanDay.h"

namespace qx::test {
namespace {

constexpr long long start = 7 * 60 + 30;  // time point 1; time point k shows 7.30 + 5 (k - 1)

TEST(PlanDay, ClocksAsTimePoints) {
  struct Case {
    long long clock;
    int from, until;
  };
  const std::vector<Case> cases{
      {start - 90, 1, 0},        // before the start: any time point is after it, none before
      {start, 1, 1},             // the start itself
      {start + 1, 2, 1},         // a minute on: the next time point, and still the first
      {start + 4, 2, 1},         //
      {start + 5, 2, 2},         // 7.35 is time point 2
      {10 * 60, 31, 31},         // 10.00
      {10 * 60 + 2, 32, 31},     //
      {start + 5 * 97, 98, 98},  // the day's last time point
      {start + 60LL * 24 * 400, 115201, 115201},  // days away: large, never an overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    EXPECT_EQ(timePointFrom(c.clock, start), c.from);
    EXPECT_EQ(timePointUntil(static_cast<double>(c.clock), start), c.until);
  }
  EXPECT_EQ(timePointFrom(1LL << 50, start), 1 << 24);
}

TEST(PlanDay, FleetClocksAndDueTimes) {
  Fleet fleet;
  fleet.trucks = {{2, 3, 450, 10 * 60, std::nullopt},
                  {3, 7, 600, std::nullopt, 14 * 60},
                  {4, 9, 300, std::nullopt, 23 * 60}};
  const std::vector<PlanInstance::Truck> trucks = fleetTrucks(fleet, start);
  ASSERT_EQ(trucks.size(), 3u);
  EXPECT_EQ(trucks[0].capacity, 450);
  EXPECT_EQ(trucks[0].fileNumber, 3);
  EXPECT_EQ(trucks[0].leaveFrom, 31);
  EXPECT_EQ(trucks[0].returnBy, 98);
  EXPECT_EQ(trucks[1].leaveFrom, 1);
  EXPECT_EQ(trucks[1].returnBy, 79);  // 14.00
  EXPECT_EQ(trucks[2].returnBy, 98);  // 23.00 is after the day

  struct Due {
    long long ready;
    std::optional<float> maxAge;
    int due;
  };
  const std::vector<Due> dues{
      {start, std::nullopt, 98}, {start, 240, 49},    {start, 242.5f, 49}, {start, 245, 50},
      {start + 3, 60, 13},       {start - 60, 30, 0}, {start, 0, 1},       {start + 2000, 60, 98},
  };
  for (const Due& d : dues) {
    SCOPED_TRACE(d.ready);
    EXPECT_EQ(dueTimePoint(d.ready, d.maxAge, start), d.due);
  }
}

}  // namespace
}  // namespace qx::test
