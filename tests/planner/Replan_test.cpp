// The re-plan's model on a region whose ways are worked out by hand (tests/support/CheckRoads.h):
// which records are kept at each time point, where each truck then stands and with what,
// what a truck taken out loses, and the records a change writes, record by record. The
// command's tests over AFRICA are tests/batch/Replan_test.cpp.

#include "planner/Replan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CheckRoads.h"
#include "TempDirectory.h"
#include "network/NetworkLoader.h"

namespace qx::test {
namespace {

Network roads() {
  TempDirectory directory;
  directory.write("R.NET", checkRoadsNetwork);
  Network loaded;
  loadNetwork("R.NET", loaded, DataDirectory(directory.path()), nullptr);
  return loaded;
}

// Truck 1: 10 > 1 (three time points), 100 at node 1, > 2 (two), 200 more at node 2,
// > 10 (four), then 10 > 3 (one), 50 at node 3, > 10 (one). Truck 2: 10 > 3, 50 at node 3,
// > 10. A wait is one time point. Each record: from, to, load, the running time point before
// it, the time points it takes.
const std::vector<std::vector<PlayedRecord>> plan{
    {{10, 1, 0, 1, 3},
     {1, 1, 100, 4, 1},
     {1, 2, 100, 5, 2},
     {2, 2, 300, 7, 1},
     {2, 10, 300, 8, 4},
     {10, 3, 0, 12, 1},
     {3, 3, 50, 13, 1},
     {3, 10, 50, 14, 1}},
    {{10, 3, 0, 1, 1}, {3, 3, 50, 2, 1}, {3, 10, 50, 3, 1}},
};

std::string text(const std::vector<TruckTrip>& trips) {
  std::string all;
  for (const TruckTrip& t : trips) {
    all += std::to_string(t.fromNode) + ">" + std::to_string(t.toNode) + ":" +
           std::to_string(static_cast<int>(t.load)) + " ";
  }
  return all;
}

TEST(Replan, KeepsTheTripUnderWayAndGoesOnFromWhereEachTruckStands) {
  const Network network = roads();
  struct Case {
    const char* what;
    int at;
    std::vector<int> without;
    const char* collection;
    // Per truck: records kept, where it stands (node, time point, load), changed, its list.
    struct Truck {
      std::size_t kept;
      int node, timePoint;
      float load;
      bool changed;
      const char* trips;
    };
    std::vector<Truck> trucks;
    float lost;
    std::size_t moved;
  };
  const char* all = "node,amount\n1,100\n2,200\n3,100\n";
  const char* truck1 = "10>1:0 1>1:100 1>2:100 2>2:300 2>10:300 10>3:0 3>3:50 3>10:50 ";
  const char* truck2 = "10>3:0 3>3:50 3>10:50 ";
  const std::vector<Case> cases{
      {"on the way to node 2, nothing to place",
       6,
       {},
       all,
       {{3, 2, 7, 100, false, truck1}, {3, 10, 4, 0, false, truck2}},
       0,
       0},
      {"truck 2 taken out back at the factory loses nothing",
       6,
       {2},
       all,
       {{3, 2, 7, 100, false, truck1}, {3, 10, 4, 0, false, truck2}},
       0,
       0},
      {"truck 2 taken out at node 3 loses what it took on",
       3,
       {2},
       all,
       {{1, 1, 4, 0, false, truck1}, {2, 3, 3, 50, true, "10>3:0 3>3:50 "}},
       50,
       0},
      {"more leaf at node 3 joins truck 1's pickup there",
       6,
       {},
       "node,amount\n1,100\n2,200\n3,150\n",
       {{3, 2, 7, 100, true, "10>1:0 1>1:100 1>2:100 2>2:300 2>10:300 10>3:0 3>3:100 3>10:100 "},
        {3, 10, 4, 0, false, truck2}},
       0,
       1},
      {"less leaf at node 3: truck 1 takes what is left there",
       6,
       {},
       "node,amount\n1,100\n2,200\n3,60\n",
       {{3, 2, 7, 100, true, "10>1:0 1>1:100 1>2:100 2>2:300 2>10:300 10>3:0 3>3:10 3>10:10 "},
        {3, 10, 4, 0, false, truck2}},
       0,
       0},
      {"truck 1 taken out on its way: its stops go to truck 2, which waits at the factory "
       "until time point 6",
       6,
       {1},
       all,
       {{3, 2, 7, 100, true, "10>1:0 1>1:100 1>2:100 "},
        {3, 10, 4, 0, true,
         "10>3:0 3>3:50 3>10:50 10>10:0 10>10:0 10>3:0 3>3:50 3>10:50 10>2:0 2>2:200 2>10:200 "}},
       100,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplanRequest request;
    request.network = &network;
    request.records = plan;
    request.at = c.at;
    request.without.insert(c.without.begin(), c.without.end());
    request.collection = parseCollection(c.collection, network);
    request.capacity = 600;
    const Replan result = replan(request);
    ASSERT_EQ(result.trucks.size(), c.trucks.size());
    for (std::size_t n = 0; n < c.trucks.size(); ++n) {
      SCOPED_TRACE("truck " + std::to_string(n + 1));
      const ReplanTruck& truck = result.trucks[n];
      EXPECT_EQ(truck.keptRecords, c.trucks[n].kept);
      EXPECT_EQ(truck.node, c.trucks[n].node);
      EXPECT_EQ(truck.timePoint, c.trucks[n].timePoint);
      EXPECT_EQ(truck.load, c.trucks[n].load);
      EXPECT_EQ(truck.changed, c.trucks[n].changed);
      EXPECT_EQ(text(truck.trips), c.trucks[n].trips);
    }
    EXPECT_EQ(result.lost, c.lost);
    EXPECT_EQ(result.moved.size(), c.moved);
    EXPECT_TRUE(result.left.empty());
  }
}

// Leaf the kept records took on beyond the collection cannot be undone; leaf that no truck
// can also bring in is left, or without leave to leave it, the reason.
TEST(Replan, FailsWithItsReason) {
  const Network network = roads();
  ReplanRequest request;
  request.network = &network;
  request.records = plan;
  request.capacity = 600;
  request.at = 6;
  request.collection = parseCollection("node,amount\n1,60\n2,200\n3,100\n", network);
  try {
    replan(request);
    ADD_FAILURE() << "no failure";
  } catch (const ReplanError& error) {
    EXPECT_EQ(error.message,
              "truck 1 takes on 100 at node 1 by time point 6, more than is left there in the "
              "collection (60)");
  }
  // Node 4 lies 98 time points from the factory.
  request.collection = parseCollection("node,amount\n1,100\n2,200\n3,100\n4,10\n", network);
  EXPECT_THROW(replan(request), ReplanError);
  request.partial = true;
  const Replan partial = replan(request);
  ASSERT_EQ(partial.left.size(), 1u);
  EXPECT_EQ(partial.left[0].node, 4);
  EXPECT_EQ(partial.left[0].amount, 10);
  request.without = {3};
  try {
    replan(request);
    ADD_FAILURE() << "no failure";
  } catch (const ReplanError& error) {
    EXPECT_EQ(error.message, "--without 3: the plan has no truck 3 that drives");
  }
}

}  // namespace
}  // namespace qx::test
