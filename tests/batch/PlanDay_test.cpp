// The options of a real day in `qxrun plan`: loading time, the fleet as it is, a freshness
// limit and the plan a short fleet allows. Each limit binding and not, on a region whose ways
// are worked out by hand; every plan written plays as its summary prints it (the schedule's
// rows at each arrival, pickup and departure), passes `check --collection` with the same
// limits (leaf left over aside), and its totals are those of `stats`.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BatchSupport.h"
#include "CheckRoads.h"
#include "PlanRun.h"
#include "batch/Batch.h"

namespace qx::test {
namespace {

using Outcome = PlanOutcome;

// The summary's runs and stops as printed.
struct PrintedStop {
  long long truck = 0;
  int node = 0, arrival = 0, pickup = 0, departure = 0;
  std::string arrivalClock;
  std::string takenOn, load;
};
struct PrintedRun {
  long long truck = 0;
  int arrival = 0;
  std::string clock, load;
};
struct Printed {
  std::vector<PrintedRun> runs;
  std::vector<PrintedStop> stops;
};

Printed printedOf(const std::string& summary) {
  static const std::regex truck(R"(^truck (\d+): .*)");
  static const std::regex run(
      R"(^  run \d+: .*, load (\S+), [0-9.]+ km, at the factory (\d\d\.\d\d) \(time point (\d+)\)$)");
  static const std::regex stop(
      R"(^    (\d+) .*: arrives (\d\d\.\d\d) \(time point (\d+)\), takes on (\S+) at )"
      R"(\d\d\.\d\d \(time point (\d+)\), load (\S+), leaves \d\d\.\d\d \(time point (\d+)\)$)");
  Printed printed;
  long long current = 0;
  std::smatch m;
  for (const std::string& line : linesOf(summary)) {
    if (std::regex_match(line, m, truck)) {
      current = std::stoll(m[1]);
    } else if (std::regex_match(line, m, run)) {
      printed.runs.push_back({current, std::stoi(m[3]), m[2], m[1]});
    } else if (std::regex_match(line, m, stop)) {
      printed.stops.push_back({current, std::stoi(m[1]), std::stoi(m[3]), std::stoi(m[5]),
                               std::stoi(m[7]), m[2], m[4], m[6]});
    }
  }
  return printed;
}

class PlanDayTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("R.NET", checkRoadsNetwork);
    net = (dir.path() / "R.NET").string();
  }

  PlanOptions options(const std::string& csv, const std::string& name = "P.TRA") {
    PlanOptions o = africa(name);
    o.netFile = net;
    o.collectionFile = dir.write("C.CSV", csv).string();
    o.capacity = 500;
    o.trucks = 1;
    return o;
  }
  // AFRICA's leaf over AFRICA, with as many trucks of 600 as it takes.
  PlanOptions africa(const std::string& name) {
    PlanOptions o;
    o.netFile = (sampleData() / "AFRICA.NET").string();
    o.collectionFile = (sampleData() / "AFRICA.CSV").string();
    o.outFile = (dir.path() / name).string();
    o.capacity = 600;
    if (sanitized) o.iterations = 20000;  // the guarantees hold at any length of search
    return o;
  }

  static Outcome plan(const PlanOptions& o) { return runPlan(o); }

  // The written plan against its summary and its limits: every printed arrival, pickup and
  // departure is the schedule's row at that time point; `check --collection` with the same
  // limits finds nothing but the nodes of leaf left over; the totals are stats'.
  void expectAsPrinted(const PlanOptions& o, const Outcome& outcome,
                       const std::set<int>& leftNodes = {}) {
    SCOPED_TRACE(o.outFile);
    ScheduleOptions scheduleOptions;
    scheduleOptions.clock = true;
    std::ostringstream csv, err;
    ASSERT_EQ(runScheduleCommand(o.netFile, o.outFile, csv, err, scheduleOptions), 0) << err.str();
    // timepoint,truck,currentNode,nextNode,progressPercent,load,x,y,clock
    std::map<std::pair<int, long long>, std::vector<std::string>> rows;
    for (const std::string& line : linesOf(csv.str())) {
      std::vector<std::string> fields;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
      if (fields.size() < 9 || fields[0] == "timepoint") continue;
      rows[{std::stoi(fields[0]), std::stoll(fields[1])}] = fields;
    }
    auto standing = [&](int timePoint, long long truck, int node, const std::string& load,
                        const std::string& clock) {
      const auto found = rows.find({timePoint, truck});
      ASSERT_NE(found, rows.end()) << timePoint;
      const auto& f = found->second;
      EXPECT_EQ(f[2], std::to_string(node)) << "time point " << timePoint << ", truck " << truck;
      EXPECT_EQ(f[3], std::to_string(node)) << "time point " << timePoint << ", truck " << truck;
      EXPECT_EQ(f[5], load) << "time point " << timePoint << ", truck " << truck;
      if (!clock.empty()) {
        EXPECT_EQ(f[8], clock);
      }
    };
    const Printed printed = printedOf(outcome.out);
    EXPECT_FALSE(printed.runs.empty()) << outcome.out;
    for (const PrintedStop& stop : printed.stops) {
      const auto arriving = rows.find({stop.arrival, stop.truck});
      ASSERT_NE(arriving, rows.end());
      standing(stop.arrival, stop.truck, stop.node, arriving->second[5], stop.arrivalClock);
      standing(stop.pickup, stop.truck, stop.node, stop.load, "");
      standing(stop.departure, stop.truck, stop.node, stop.load, "");
      // Until the pickup the truck holds what it brought.
      EXPECT_EQ(std::stof(arriving->second[5]) + std::stof(stop.takenOn), std::stof(stop.load));
    }
    for (const PrintedRun& run : printed.runs) {
      standing(run.arrival, run.truck, 10, run.load, run.clock);
    }

    const CheckOptions check = checkOptionsOf(o);
    std::ostringstream found;
    const int status = runCheckCommand(o.netFile, &o.outFile, found, err, check);
    EXPECT_EQ(status, leftNodes.empty() ? 0 : 1) << found.str();
    std::set<int> differing;
    for (const std::string& line : linesOf(found.str())) {
      if (line.find(": error: ") == std::string::npos) continue;
      static const std::regex node(R"(.*: error: node (\d+): the plan collects .*)");
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, node)) << line;
      differing.insert(std::stoi(m[1]));
    }
    EXPECT_EQ(differing, leftNodes) << found.str();

    std::ostringstream stats;
    ASSERT_EQ(runStatsCommand(o.netFile, {o.outFile}, stats, err), 0);
    const std::string totals = outcome.out.substr(outcome.out.find("totals: "));
    const std::string delivered = summaryValue(stats.str(), "delivered");
    EXPECT_EQ(totals.rfind("totals: " + delivered.substr(0, delivered.find(' ')) + " delivered", 0),
              0u)
        << totals;
    const std::string driven = summaryValue(stats.str(), "driven");
    EXPECT_NE(totals.find(", " + driven.substr(0, driven.find(" km")) + " km"), std::string::npos);
    const std::size_t block = outcome.out.find("  description");
    ASSERT_NE(block, std::string::npos);
    const std::string statsText = stats.str();
    EXPECT_EQ(statsText.substr(statsText.find("  description"), outcome.out.size() - block),
              outcome.out.substr(block));
  }

  TempDirectory dir;
  std::string net;
};

// Leaf at node 3, one time point from the factory each way: arrival at time point 2, the
// pickup's waits, back one time point later.
TEST_F(PlanDayTest, LoadingTimeStaysAtTheNode) {
  struct Case {
    float minutes;
    std::string fleet;  // empty: --capacity
    int status;
    int pickup, back;  // time points; 0 where nothing is written
    std::string err;
  };
  const std::vector<Case> cases{
      {5, "", 0, 3, 4, ""},
      {1, "", 0, 3, 4, ""},
      {10, "", 0, 4, 5, ""},
      {11, "", 0, 5, 6, ""},
      {15, "", 0, 5, 6, ""},
      // Back by 7.50, time point 5: 10 minutes fit, 15 do not.
      {10, "truck,capacity,from,until\n1,500,,7.50\n", 0, 4, 5, ""},
      {15, "truck,capacity,from,until\n1,500,,7.50\n", 1, 0, 0,
       "C.CSV:2: the leaf at node 3 cannot be collected: too little time: no truck of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minutes) + " " + c.fleet);
    PlanOptions o = options("node,amount\n3,100\n");
    o.loadMinutes = c.minutes;
    if (!c.fleet.empty()) {
      o.fleetFile = dir.write("F.CSV", c.fleet).string();
      o.trucks = 0;
    }
    fs::remove(o.outFile);
    const Outcome outcome = plan(o);
    ASSERT_EQ(outcome.status, c.status) << outcome.err;
    if (c.status != 0) {
      EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
      EXPECT_FALSE(fs::exists(o.outFile));
      continue;
    }
    const Printed printed = printedOf(outcome.out);
    ASSERT_EQ(printed.stops.size(), 1u) << outcome.out;
    EXPECT_EQ(printed.stops[0].arrival, 2);
    EXPECT_EQ(printed.stops[0].pickup, c.pickup);
    EXPECT_EQ(printed.runs.at(0).arrival, c.back);
    expectAsPrinted(o, outcome);
  }
}

// Leaf at node 1 (100) and node 2 (150): one run 10 > 1 > 2 > 10 brings both in at time
// point 12, 55 minutes after 7.30; node 2 alone comes in at 10 (45 minutes), node 1 alone at
// 8 (35 minutes); one truck cannot bring both in within less than 55.
TEST_F(PlanDayTest, AFreshnessLimit) {
  struct Case {
    std::optional<float> maxAge;
    int trucks;
    bool partial;
    int status;
    std::set<int> left;
    std::string err;  // for a failure
  };
  const std::vector<Case> cases{
      {std::nullopt, 1, false, 0, {}, ""},
      {55, 1, false, 0, {}, ""},
      {54, 1, true, 3, {1}, ""},
      {54, 2, false, 0, {}, ""},
      {54,
       1,
       false,
       1,
       {},
       "C.CSV: too few trucks or too little time: 1 truck of 500 cannot "
       "bring all the leaf to the factory by time point 98 (15.35) within "
       "--max-age 54; left over: node 1 (100), node 2 (150)"},
      {44,
       2,
       false,
       1,
       {},
       "C.CSV:3: the leaf at node 2 cannot be collected: too old for "
       "--max-age 44: a truck brings it to the factory at 08.15 (time "
       "point 10) at the earliest, 45 minutes after it is ready"},
      {44, 2, true, 3, {2}, ""},
      {34,
       2,
       true,
       1,
       {},
       "C.CSV: no leaf can be collected: node 1 (100: too old for "
       "--max-age 34: a truck brings it to the factory at 08.05 (time point "
       "8) at the earliest, 35 minutes after it is ready), node 2 (150: too "
       "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxAge.value_or(-1)) + " " + std::to_string(c.trucks));
    PlanOptions o = options("node,amount\n1,100\n2,150\n");
    o.maxAgeMin = c.maxAge;
    o.trucks = c.trucks;
    o.partial = c.partial;
    fs::remove(o.outFile);
    const Outcome outcome = plan(o);
    ASSERT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
    if (c.status == 1) {
      EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
      EXPECT_FALSE(fs::exists(o.outFile));
      continue;
    }
    EXPECT_EQ(outcome.err, "");
    expectAsPrinted(o, outcome, c.left);
    const std::string ages = outcome.out.substr(outcome.out.find("age since ready: "));
    if (c.maxAge) {
      const float max = std::stof(ages.substr(ages.find("max ") + 4));
      EXPECT_LE(max, *c.maxAge) << ages;
    }
  }
  // Left over, by reason, in the summary and in the JSON.
  PlanOptions o = options("node,amount\n1,100\n2,150\n");
  o.maxAgeMin = 44;
  o.trucks = 2;
  o.partial = true;
  Outcome outcome = plan(o);
  EXPECT_NE(outcome.out.find("left over: 150 of 250 in 1 lot\n  node 2 N2: 150, ready 07.30: too "
                             "old for --max-age 44: a truck brings it to the factory at 08.15 "
                             "(time point 10) at the earliest, 45 minutes after it is ready\n"),
            std::string::npos)
      << outcome.out;
  o.json = true;
  outcome = plan(o);
  EXPECT_NE(outcome.out.find(",\"leftOver\":[{\"node\":2,\"name\":\"N2\",\"amount\":150,\"ready\":"
                             "\"07.30\",\"reason\":\"tooOld\",\"why\":\"too old for --max-age 44"),
            std::string::npos)
      << outcome.out;
  o.maxAgeMin = 54;
  o.trucks = 1;
  outcome = plan(o);
  EXPECT_NE(outcome.out.find("\"leftOver\":[{\"node\":1,\"name\":\"N1\",\"amount\":100,\"ready\":"
                             "\"07.30\",\"reason\":\"tooFewTrucks\""),
            std::string::npos)
      << outcome.out;
}

// The trucks as they are: their own capacities, the numbers the fleet gives them, and the
// clocks between which each may leave and must be back.
TEST_F(PlanDayTest, TheFleetAsItIs) {
  // Truck 4 may not leave before 10.00 (time point 31): it waits at the factory till then.
  PlanOptions o = options("node,amount\n3,400\n");
  o.trucks = 0;
  o.fleetFile = dir.write("F.CSV", "truck,capacity,from,until\n4,500,10.00,\n").string();
  Outcome outcome = plan(o);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("truck 4: 1 run, 6.0 km, capacity 500, leaves from 10.00 (time point "
                             "31)\n  run 1: 10 > 3 +400 > 10, load 400, 6.0 km, at the factory "
                             "10.15 (time point 34)\n    leaves the factory 10.00 (time point "
                             "31)\n    3 N3: arrives 10.05 (time point 32), takes on 400 at 10.10 "
                             "(time point 33), load 400, leaves 10.10 (time point 33)\n"),
            std::string::npos)
      << outcome.out;
  expectAsPrinted(o, outcome);
  std::ostringstream csv, err;
  ASSERT_EQ(runScheduleCommand(o.netFile, o.outFile, csv, err), 0);
  // Truck 4 of 4 stands at the factory, empty, until it leaves.
  EXPECT_NE(csv.str().find("\n31,4,10,10,0,0,"), std::string::npos);
  EXPECT_NE(csv.str().find("\n32,4,3,3,0,0,"), std::string::npos);
  EXPECT_NE(csv.str().find("\n2,1,0,0,0,0,,\n"), std::string::npos);  // trucks 1 to 3: none

  // A small truck and a large one: the leaf is cut by the smaller, the larger takes two
  // lots in one pickup, and no truck carries above its own capacity.
  o = options("node,amount\n3,400\n1,250\n", "MIX.TRA");
  o.trucks = 0;
  o.fleetFile = dir.write("F.CSV", "truck,capacity\n2,250\n5,400\n").string();
  outcome = plan(o);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  expectAsPrinted(o, outcome);

  // Back by 8.00 (time point 7): node 3's leaf in time, node 1's not (time point 8).
  struct Case {
    std::string csv;
    bool partial;
    int status;
    std::string text;  // in the output (or the error)
    std::set<int> left;
  };
  const std::string fleet = "truck,capacity,from,until\n1,500,,8:00\n";
  const std::vector<Case> cases{
      {"node,amount\n3,100\n", false, 0, "at the factory 07.45 (time point 4)", {}},
      {"node,amount\n1,100\n",
       false,
       1,
       "C.CSV:2: the leaf at node 1 cannot be collected: too little time: no truck of ",
       {}},
      {"node,amount\n1,100\n3,100\n",
       true,
       3,
       "  node 1 N1: 100, ready 07.30: too little time: no truck of ",
       {1}},
      {"node,amount\n4,100\n3,100\n",
       true,
       3,
       "  node 4 N4: 100, ready 07.30: too little time: a truck brings it to the factory at time "
       "point 198 at the earliest, after the day's last, 98 (15.35)\n",
       {4}},
      {"node,amount\n6,100\n3,100\n",
       true,
       3,
       "  node 6 N6: 100, ready 07.30: no road leads from the factory (node 10) to it\n",
       {6}},
      {"node,amount\n6,100\n",
       true,
       1,
       "C.CSV: no leaf can be collected: node 6 (100: no road leads from the factory",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    o = options(c.csv, "UNTIL.TRA");
    o.trucks = 0;
    o.partial = c.partial;
    o.fleetFile = dir.write("F.CSV", fleet).string();
    fs::remove(o.outFile);
    outcome = plan(o);
    ASSERT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE((outcome.status == 1 ? outcome.err : outcome.out).find(c.text), std::string::npos)
        << outcome.out << outcome.err;
    if (outcome.status == 1) {
      EXPECT_FALSE(fs::exists(o.outFile));
    } else {
      expectAsPrinted(o, outcome, c.left);
    }
  }
}

// One truck fewer than the fewest that collect all of AFRICA's leaf: the plan written brings
// in what it can, lists the rest, and exits with status 3.
TEST_F(PlanDayTest, PartialWithOneTruckTooFew) {
  PlanOptions o = africa("ALL.TRA");
  Outcome outcome = plan(o);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const int fewest = std::stoi(outcome.out.substr(outcome.out.find(": ") + 2));
  ASSERT_GT(fewest, 1);

  o.trucks = fewest - 1;
  o.outFile = (dir.path() / "SHORT.TRA").string();
  outcome = plan(o);
  EXPECT_EQ(outcome.status, 1);  // without --partial: nothing
  EXPECT_FALSE(fs::exists(o.outFile));
  o.partial = true;
  outcome = plan(o);
  ASSERT_EQ(outcome.status, 3) << outcome.err;
  std::set<int> left;
  double leftAmount = 0;
  static const std::regex lot(R"(^  node (\d+) .*: ([0-9.e+]+), ready 07\.30: too few trucks: .*)");
  for (const std::string& line : linesOf(outcome.out)) {
    std::smatch m;
    if (std::regex_match(line, m, lot)) {
      left.insert(std::stoi(m[1]));
      leftAmount += std::stod(m[2]);
    }
  }
  ASSERT_FALSE(left.empty()) << outcome.out;
  const std::string delivered = summaryValue(outcome.out, "delivered");
  EXPECT_DOUBLE_EQ(std::stod(delivered) + leftAmount, 14810);
  EXPECT_NE(outcome.out.find("left over: " + shortestForm(static_cast<float>(leftAmount)) +
                             " of 14810 in "),
            std::string::npos);
  expectAsPrinted(o, outcome, left);
}

TEST_F(PlanDayTest, BadInputIsOneClearLineAndNothingWritten) {
  dir.write("C.CSV", "node,amount\n3,100\n");
  dir.write("F.CSV", "truck,capacity\n1,500\n");
  struct Case {
    std::string arguments;  // after plan R.NET
    int status;
    std::string err;
  };
  const std::vector<Case> cases{
      {"C.CSV --fleet F.CSV --capacity 500", 2, "--fleet gives each truck its capacity"},
      {"C.CSV --fleet F.CSV --trucks 2", 2, "it goes with neither --capacity nor --trucks"},
      {"C.CSV", 2, "plan needs --capacity C or --fleet FILE"},
      {"- --fleet -", 2, "the collection and --fleet cannot both be standard input"},
      {"C.CSV --capacity 500 --load-minutes 0", 2, "--load-minutes takes the minutes a pickup"},
      {"C.CSV --capacity 500 --load-minutes soon", 2, "--load-minutes takes the minutes"},
      {"C.CSV --capacity 500 --load-minutes 481", 2, "does not fit in the day"},
      {"C.CSV --capacity 500 --max-age -1", 2, "--max-age takes the most minutes"},
      {"C.CSV --capacity 500 --max-age fresh", 2, "--max-age takes the most minutes"},
      {"C.CSV --capacity 500 --partial=yes", 2, "--partial"},
      {"C.CSV --fleet NONE.CSV", 1, "qxrun: NONE.CSV: cannot be read"},
      {"C.CSV --fleet C.CSV", 1,
       "qxrun: C.CSV:1: the header must name the columns truck and "
       "capacity"},
      {"C.CSV --fleet B.CSV", 1, "qxrun: B.CSV:2: the truck \"88\" is not a truck number 1 to 87"},
      {"C.CSV --fleet Z.CSV", 1, "qxrun: Z.CSV:2: the capacity 0 is not above 0"},
      {"C.CSV --fleet U.CSV", 1,
       "qxrun: U.CSV:2: truck 1 is to be back by 8.00, before it may "
       "leave at 9.00"},
      {"C.CSV --fleet E.CSV", 1, "qxrun: E.CSV: the fleet has no truck"},
      {"C.CSV --fleet F.CSV --out F.CSV", 2, "would overwrite the input F.CSV"},
  };
  dir.write("B.CSV", "truck,capacity\n88,500\n");
  dir.write("Z.CSV", "truck,capacity\n1,0\n");
  dir.write("U.CSV", "truck,capacity,from,until\n1,500,9.00,8.00\n");
  dir.write("E.CSV", "truck,capacity\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string out = c.arguments.find("--out") == std::string::npos ? " --out OUT.TRA" : "";
    const CommandResult result = runQxrun("plan R.NET " + c.arguments + out, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_FALSE(fs::exists(dir.path() / "OUT.TRA"));
  }
  EXPECT_EQ(readFile(dir.path() / "F.CSV"), "truck,capacity\n1,500\n");
}

// Leaf of one node with several ready clocks: `check` pairs the pickups with the rows the
// earliest ready first, and no pickup of the plan written brings leaf in older than the limit
// by that pairing.
TEST_F(PlanDayTest, SeveralReadyClocksAtANodeUnderAFreshnessLimit) {
  const std::string csv =
      "node,amount,ready\n2,1540,\n2,600,9.00\n3,1250,9.00\n3,300,\n4,780,\n7,2020,8.15\n"
      "7,500,\n9,1730,10:30\n9,200,\n14,880,\n15,1320,9.45\n15,200,7.45\n";
  const std::string fleet = "truck,capacity,from,until\n1,600,,\n2,600,10.00,\n3,400,,14:00\n";
  struct Case {
    float maxAge;
    bool byFleet, partial;
    Timing timing;
  };
  const std::vector<Case> cases{
      {120, true, true, Timing::distance},
      {150, true, true, Timing::road},
      {240, true, true, Timing::distance},
      {180, false, false, Timing::road},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxAge) + (c.byFleet ? " fleet" : " capacity"));
    PlanOptions o = africa("READY.TRA");
    o.collectionFile = dir.write("M.CSV", csv).string();
    o.maxAgeMin = c.maxAge;
    o.partial = c.partial;
    o.timing = c.timing;
    o.loadMinutes = 10;
    if (c.byFleet) o.fleetFile = dir.write("F.CSV", fleet).string();
    const Outcome outcome = plan(o);
    ASSERT_TRUE(outcome.status == 0 || (c.partial && outcome.status == 3)) << outcome.err;
    std::set<int> left;
    static const std::regex lot(R"(^  node (\d+) .*)");
    for (const std::string& line : linesOf(outcome.out)) {
      std::smatch m;
      if (std::regex_match(line, m, lot)) left.insert(std::stoi(m[1]));
    }
    expectAsPrinted(o, outcome, left);
  }
}

// The day of the issue: road timing, 15 minutes' loading, a fleet with a late starter and a
// short shift, a freshness limit, and leaf left where the fleet cannot bring it in.
TEST_F(PlanDayTest, ARealDayPlaysAsPrinted) {
  PlanOptions o = africa("DAY.TRA");
  o.timing = Timing::road;
  o.loadMinutes = 15;
  o.fleetFile = dir.write("FLEET.CSV",
                          "truck,capacity,from,until\n1,600,,\n2,600,10.00,\n"
                          "3,400,,14:00\n5,600,,\n")
                    .string();
  o.maxAgeMin = 240;
  o.partial = true;
  const Outcome outcome = plan(o);
  ASSERT_TRUE(outcome.status == 0 || outcome.status == 3) << outcome.err;
  std::set<int> left;
  static const std::regex lot(R"(^  node (\d+) .*)");
  for (const std::string& line : linesOf(outcome.out)) {
    std::smatch m;
    if (std::regex_match(line, m, lot)) left.insert(std::stoi(m[1]));
  }
  EXPECT_EQ(outcome.status == 3, !left.empty());
  expectAsPrinted(o, outcome, left);
  // Each pickup takes three time points at its node; truck 2 leaves at 10.00 at the earliest.
  for (const PrintedStop& stop : printedOf(outcome.out).stops) {
    EXPECT_GE(stop.pickup - stop.arrival, 3);
  }
  EXPECT_EQ(
      outcome.out.find("truck 2: ") == std::string::npos ||
          outcome.out.find("leaves from 10.00 (time point 31)\n  run 1: ") != std::string::npos,
      true);
}

}  // namespace
}  // namespace qx::test
