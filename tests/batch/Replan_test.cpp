// The day goes on: `plan --from PLAN.TRA --at H.MM`. Every re-plan written plays the morning
// exactly as PLAN.TRA (the schedule's rows up to the time point), keeps the records of every
// truck it does not change, and passes `check --collection` with the same limits; a re-plan
// with nothing to place is PLAN.TRA again; more leaf at one node changes only the trucks
// that take it; a truck whose own stops would break a limit gives them to others; every bad
// input is one clear line, with nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BatchSupport.h"
#include "PlanRun.h"
#include "batch/Batch.h"

namespace qx::test {
namespace {

using Outcome = PlanOutcome;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each truck's trip records, as the file lists them.
std::map<int, std::vector<std::string>> recordsOf(const fs::path& file) {
  std::map<int, std::vector<std::string>> records;
  const std::vector<std::string> lines = linesOf(fileText(file));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int truck = std::stoi(lines[i]);
    if (truck >= 1 && truck <= 87) records[truck].push_back(lines[i]);
  }
  return records;
}

class ReplanTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"AFRICA.NET", "AFRICA.CSV"}) {
      fs::copy_file(sampleData() / name, dir.path() / name);
    }
    net = (dir.path() / "AFRICA.NET").string();
    csv = (dir.path() / "AFRICA.CSV").string();
  }

  PlanOptions planOptions(const std::string& out) const {
    PlanOptions o;
    o.netFile = net;
    o.collectionFile = csv;
    o.outFile = (dir.path() / out).string();
    o.capacity = 600;
    if (sanitized) o.iterations = 20000;
    return o;
  }
  // The morning: AFRICA's leaf by seven trucks of 600, room to spare for a breakdown.
  const std::string& morning() {
    if (morning_.empty()) {
      PlanOptions o = planOptions("MORNING.TRA");
      o.trucks = 7;
      const Outcome made = run(o);
      EXPECT_EQ(made.status, 0) << made.err;
      morning_ = o.outFile;
    }
    return morning_;
  }
  PlanOptions replanOptions(const std::string& from, long long atMin, const std::string& out) {
    PlanOptions o = planOptions(out);
    o.fromFile = from;
    o.atMin = atMin;
    return o;
  }

  static Outcome run(const PlanOptions& o) { return runPlan(o); }

  // The schedule's CSV rows up to time point k.
  std::vector<std::string> rowsUpTo(const std::string& traFile, int k) const {
    std::ostringstream out, err;
    EXPECT_EQ(runScheduleCommand(net, traFile, out, err), 0) << err.str();
    std::vector<std::string> rows;
    for (const std::string& line : linesOf(out.str())) {
      if (line.rfind("timepoint", 0) == 0 || std::stoi(line) <= k) rows.push_back(line);
    }
    return rows;
  }

  // The time points at which each truck's load rises: its pickups.
  std::map<long long, std::vector<int>> pickupsOf(const std::string& traFile) const {
    std::ostringstream out, err;
    EXPECT_EQ(runScheduleCommand(net, traFile, out, err), 0) << err.str();
    std::map<long long, std::vector<int>> pickups;
    std::map<long long, float> load;
    for (const std::string& line : linesOf(out.str())) {
      std::vector<std::string> f;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, ',');) f.push_back(field);
      if (f.size() < 6 || f[0] == "timepoint") continue;
      const long long truck = std::stoll(f[1]);
      const float now = f[5].empty() ? 0 : std::stof(f[5]);
      if (now > load[truck]) pickups[truck].push_back(std::stoi(f[0]));
      load[truck] = now;
    }
    return pickups;
  }

  // `check --collection` with the re-plan's limits: the findings' lines, and its status.
  std::pair<int, std::string> checked(const PlanOptions& o) const {
    const CheckOptions check = checkOptionsOf(o);
    std::ostringstream found, err;
    const int status = runCheckCommand(o.netFile, &o.outFile, found, err, check);
    return {status, found.str()};
  }

  // What every re-plan written must be: the morning as PLAN.TRA plays it, the records of the
  // trucks the summary does not change as they were, those of the trucks taken out the start
  // of their own, and a plan that `check --collection` passes.
  void expectGoesOn(const PlanOptions& o, const Outcome& outcome, int k) {
    SCOPED_TRACE(o.outFile + " at time point " + std::to_string(k));
    ASSERT_TRUE(outcome.status == 0 || outcome.status == 3) << outcome.err;
    EXPECT_EQ(rowsUpTo(o.outFile, k), rowsUpTo(o.fromFile, k));
    const auto before = recordsOf(o.fromFile);
    const auto after = recordsOf(o.outFile);
    static const std::regex truckLine(R"(^truck (\d+): (goes on|stops) .*)");
    std::set<int> said;
    for (const std::string& line : linesOf(outcome.out)) {
      std::smatch m;
      if (!std::regex_match(line, m, truckLine)) continue;
      const int truck = std::stoi(m[1]);
      said.insert(truck);
      const auto& was = before.at(truck);
      const auto found = after.find(truck);
      const std::vector<std::string> now =
          found == after.end() ? std::vector<std::string>() : found->second;
      if (m[2] == "stops") {
        ASSERT_LE(now.size(), was.size());
        EXPECT_TRUE(std::equal(now.begin(), now.end(), was.begin())) << "truck " << truck;
      } else if (line.ends_with(": its stops as planned")) {
        EXPECT_EQ(now, was) << "truck " << truck;
      }
    }
    EXPECT_EQ(said.size(), before.size()) << outcome.out;
    const auto [status, found] = checked(o);
    if (outcome.status == 0) {
      EXPECT_EQ(status, 0) << found;
    } else {
      for (const std::string& line : linesOf(found)) {
        if (line.find(": error: ") == std::string::npos) continue;
        EXPECT_NE(line.find(": the plan collects "), std::string::npos) << line;
      }
    }
  }

  TempDirectory dir;
  std::string net, csv;

 private:
  std::string morning_;
};

// Re-plans at several times of the day, with trucks taken out and without: the morning stays,
// the trucks that are not changed keep their records, and the file passes its check.
TEST_F(ReplanTest, TheMorningStaysAtEveryTimeWithAndWithoutTrucksTakenOut) {
  struct Case {
    const char* name;
    long long atMin;
    std::vector<int> without;
    bool anew;
  };
  const std::vector<Case> cases{
      {"early", 8 * 60, {}, false},
      {"early-without-1", 8 * 60, {1}, false},
      {"mid-morning-without-2-5", 9 * 60 + 35, {2, 5}, false},
      {"eleven-without-3", 11 * 60, {3}, false},
      {"eleven-without-3-anew", 11 * 60, {3}, true},
      {"afternoon-without-4", 13 * 60 + 20, {4}, false},
      {"last-without-6", 15 * 60 + 35, {6}, false},
  };
  const std::string& from = morning();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanOptions o = replanOptions(from, c.atMin, std::string(c.name) + ".TRA");
    o.without = c.without;
    o.anew = c.anew;
    o.partial = true;
    const Outcome outcome = run(o);
    const int k = static_cast<int>((c.atMin - 450) / 5 + 1);
    expectGoesOn(o, outcome, k);
    for (int truck : c.without) {
      EXPECT_NE(outcome.out.find("truck " + std::to_string(truck) + ": stops at "),
                std::string::npos)
          << outcome.out;
    }
  }
}

// A breakdown of truck 3 at 11.00: one file that plays the morning as planned and collects
// all the rest, which `check --collection` and `stats` agree on.
TEST_F(ReplanTest, ABreakdownAtElevenCollectsTheRest) {
  PlanOptions o = replanOptions(morning(), 11 * 60, "AFTERNOON.TRA");
  o.without = {3};
  const Outcome outcome = run(o);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  expectGoesOn(o, outcome, 43);
  const std::vector<int> pickups = pickupsOf(o.fromFile)[3];
  if (!pickups.empty() && pickups.back() > 44) {
    EXPECT_NE(outcome.out.find(", from truck 3 to truck "), std::string::npos) << outcome.out;
  }
  std::ostringstream stats, err;
  ASSERT_EQ(runStatsCommand(net, {o.outFile}, stats, err), 0);
  // What is not delivered is what truck 3 had on board when it stopped.
  EXPECT_EQ(summaryValue(stats.str(), "collected"), "14810 from the nodes");
  EXPECT_EQ(std::stof(summaryValue(stats.str(), "delivered")) +
                std::stof(summaryValue(stats.str(), "undelivered")),
            14810);
}

// Nothing to place: no truck changes, and the file is PLAN.TRA byte for byte.
TEST_F(ReplanTest, NothingToPlaceChangesNoTruck) {
  const std::string& from = morning();
  for (const long long atMin : {7 * 60 + 35, 10 * 60 + 5, 12 * 60 + 40, 15 * 60 + 35}) {
    SCOPED_TRACE(atMin);
    const PlanOptions o = replanOptions(from, atMin, "SAME.TRA");
    const Outcome outcome = run(o);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(fileText(o.outFile), fileText(from));
    EXPECT_EQ(outcome.out.find(": changed"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("moved: "), std::string::npos) << outcome.out;
  }
}

// More leaf at one node: only the trucks that take it change, the summary names where it
// went, and every other truck keeps its records.
TEST_F(ReplanTest, MoreLeafAtOneNodeChangesOnlyTheTrucksThatTakeIt) {
  const std::string& from = morning();
  PlanOptions o = replanOptions(from, 11 * 60, "MORE.TRA");
  o.collectionFile = dir.write("MORE.CSV", fileText(csv) + "9,600\n").string();
  const Outcome outcome = run(o);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  expectGoesOn(o, outcome, 43);
  std::size_t changed = 0;
  for (const std::string& line : linesOf(outcome.out)) {
    if (line.ends_with(": changed")) ++changed;
  }
  EXPECT_EQ(changed, 1u) << outcome.out;
  EXPECT_NE(outcome.out.find("placed: node 9 "), std::string::npos) << outcome.out;
}

// A truck that must now be back before its last pickup gives up the stops it could no
// longer make, and only those move: every moved stop is its, the summary names each, and the
// trucks that take none keep their records. The morning of five trucks leaves little room,
// so what no other truck can also take is left.
TEST_F(ReplanTest, AStopMovesOnlyWhereItsTruckWouldBreakALimit) {
  PlanOptions fewest = planOptions("FEWEST.TRA");
  ASSERT_EQ(run(fewest).status, 0);
  long long late = 0;
  int last = 0;
  for (const auto& [truck, times] : pickupsOf(fewest.outFile)) {
    if (!times.empty() && times.back() > last) {
      last = times.back();
      late = truck;
    }
  }
  ASSERT_GT(last, 40);
  const long long untilMin = 450 + 5 * (last - 2);
  std::string fleet = "truck,capacity,from,until\n";
  for (int n = 1; n <= 87 && n <= static_cast<int>(recordsOf(fewest.outFile).rbegin()->first);
       ++n) {
    fleet += std::to_string(n) + ",600,,";
    if (n == late) {
      fleet += std::to_string(untilMin / 60) + ":" + (untilMin % 60 < 10 ? "0" : "") +
               std::to_string(untilMin % 60);
    }
    fleet += "\n";
  }
  PlanOptions o = replanOptions(fewest.outFile, 9 * 60, "UNTIL.TRA");
  o.fleetFile = dir.write("FLEET.CSV", fleet).string();
  o.partial = true;
  const Outcome outcome = run(o);
  expectGoesOn(o, outcome, 19);
  static const std::regex moved(R"(^moved: node .*, from truck (\d+) to truck (\d+)$)");
  std::set<long long> gave;
  for (const std::string& line : linesOf(outcome.out)) {
    std::smatch m;
    if (std::regex_match(line, m, moved)) gave.insert(std::stoll(m[1]));
  }
  EXPECT_TRUE(gave == std::set<long long>{late} ||
              (gave.empty() && outcome.out.find("left over: ") != std::string::npos))
      << outcome.out;
  EXPECT_NE(outcome.out.find("truck " + std::to_string(late) + ": goes on from "),
            std::string::npos);
  EXPECT_NE(outcome.out.find(": changed"), std::string::npos) << outcome.out;
}

// Planned anew, the rest of a tight day (the fewest trucks, one of them out) brings in no less
// than with each truck's stops kept, and plays the morning as before.
TEST_F(ReplanTest, AnewBringsInNoLessThanKeepingTheStops) {
  PlanOptions fewest = planOptions("FEWEST.TRA");
  ASSERT_EQ(run(fewest).status, 0);
  float delivered[2] = {0, 0};
  for (const bool anew : {false, true}) {
    SCOPED_TRACE(anew ? "anew" : "kept");
    PlanOptions o = replanOptions(fewest.outFile, 11 * 60, anew ? "ANEW.TRA" : "KEPT.TRA");
    o.without = {3};
    o.anew = anew;
    o.partial = true;
    const Outcome outcome = run(o);
    expectGoesOn(o, outcome, 43);
    std::ostringstream stats, err;
    ASSERT_EQ(runStatsCommand(net, {o.outFile}, stats, err), 0);
    delivered[anew ? 1 : 0] = std::stof(summaryValue(stats.str(), "delivered"));
  }
  EXPECT_GE(delivered[1], delivered[0]);
}

// Each bad input: one clear line, the exit status, nothing written.
TEST_F(ReplanTest, BadInputsAreOneClearLineAndWriteNothing) {
  const std::string& from = morning();
  for (const char* name : {"ASIA.NET"}) fs::copy_file(sampleData() / name, dir.path() / name);
  const std::string bad = dir.write("BAD.TRA", "7.30,1,X\r\n1,10,99,0\r\n").string();
  const std::string road = dir.path() / "ROAD.TRA";
  {
    PlanOptions o = planOptions("ROAD.TRA");
    o.trucks = 7;
    o.timing = Timing::road;
    ASSERT_EQ(run(o).status, 0);
  }
  struct Case {
    const char* name;
    std::function<void(PlanOptions&)> change;
    int status;
    const char* says;
  };
  const std::vector<Case> cases{
      {"at the start", [](PlanOptions& o) { o.atMin = 7 * 60 + 30; }, 2,
       "--at 07.30 is time point 1, outside 2 to 98"},
      {"after the day", [](PlanOptions& o) { o.atMin = 15 * 60 + 40; }, 2,
       "--at 15.40 is time point 99, outside 2 to 98"},
      {"between time points", [](PlanOptions& o) { o.atMin = 11 * 60 + 2; }, 2,
       "--at 11.02 is no time point's clock"},
      {"another network", [&](PlanOptions& o) { o.netFile = (dir.path() / "ASIA.NET").string(); },
       1, "a plan of another network"},
      {"does not load", [&](PlanOptions& o) { o.fromFile = bad; }, 1, "--from: "},
      {"no such file", [&](PlanOptions& o) { o.fromFile = (dir.path() / "NONE.TRA").string(); }, 1,
       "--from: "},
      {"no such truck", [](PlanOptions& o) { o.without = {9}; }, 1,
       "--without 9: the plan has no truck 9 that drives"},
      {"another timing", [&](PlanOptions& o) { o.fromFile = road; }, 1,
       "the plan plays by road timing (as its description says): re-plan it with --timing road"},
      {"over its plan", [&](PlanOptions& o) { o.outFile = o.fromFile; }, 2, "would overwrite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanOptions o = replanOptions(from, 11 * 60, "NEVER.TRA");
    c.change(o);
    const std::string before = fileText(o.outFile);
    const Outcome outcome = run(o);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(linesOf(outcome.err).size(), 1u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    EXPECT_EQ(fileText(o.outFile), before);
    EXPECT_FALSE(fs::exists(dir.path() / "NEVER.TRA"));
  }
}

}  // namespace
}  // namespace qx::test
