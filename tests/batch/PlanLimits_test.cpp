// check --collection: a plan as plan writes it for a small region is clean; each
// hand-edited copy, one fault each, gives exactly its findings at their lines, exit status 1;
// stats with the same options lists the same findings as warnings and says in its summary
// that the plan breaks its limits. Plans that plan writes for AFRICA pass the check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BatchSupport.h"
#include "CheckRoads.h"

namespace qx::test {
namespace {

constexpr const char* network = checkRoadsNetwork;

constexpr const char* collection = "node,amount,ready\n1,300,\n2,200,8.00\n3,400,\n";

// What `qxrun plan R.NET R.CSV --capacity 500 --trucks 2` writes: truck 1 takes node 3's
// leaf, then node 1's; truck 2 waits at node 2 until 8.00 for its leaf. Every leaf is ready
// by then; the oldest, node 1's, is 50 minutes old at the factory at 8.20.
const std::vector<std::string> plan{
    "7.30,2,R.CSV", "1,10,3,0", "1,3,3,400", "1,3,10,400", "1,10,1,0",   "1,1,1,300", "1,1,10,300",
    "88,0,0,0",     "2,10,2,0", "2,2,2,0",   "2,2,2,200",  "2,2,10,200", "88,0,0,0",  "99,0,0,0"};

// The plan as a file, with the record at line `line` replaced by `record` (taken out when
// `record` is empty), or with `record` put in before it.
std::string planText(int line = 0, const std::string& record = "", bool insert = false) {
  std::vector<std::string> lines = plan;
  if (line > 0) {
    const auto at = lines.begin() + (line - 1);
    if (insert) {
      lines.insert(at, record);
    } else if (record.empty()) {
      lines.erase(at);
    } else {
      *at = record;
    }
  }
  std::string text;
  for (const std::string& each : lines) text += each + "\r\n";
  return text;
}

constexpr const char* fleet = "truck,capacity,from,until\n1,500,7.30,8.20\n2,500,,\n";

class PlanLimitsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("R.NET", network);
    dir.write("R.CSV", collection);
    dir.write("F.CSV", fleet);
  }
  CommandResult qxrun(const std::string& arguments) { return runQxrun(arguments, dir.path()); }

  TempDirectory dir;
};

TEST_F(PlanLimitsTest, ThePlanAsWrittenIsClean) {
  dir.write("E.TRA", planText());
  const std::string clean =
      "R.NET: 10 nodes, 9 links, 0 outlines: no problems\n"
      "E.TRA: 2 trucks from 07.30, distance timing: no problems\n"
      "R.CSV: 900 of leaf at 3 nodes: no problems\n";
  CommandResult result = qxrun("check R.NET E.TRA --collection R.CSV --capacity 500 --max-age 50");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, clean);
  EXPECT_EQ(result.err, "");
  result = qxrun("check R.NET E.TRA --collection R.CSV --fleet F.CSV --max-age 50");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, clean + "F.CSV: 2 trucks: no problems\n");
  result = qxrun("stats R.NET E.TRA --collection R.CSV --fleet F.CSV --max-age 50");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(summaryValue(result.out, "limits"), "kept");
}

// Each fault where the check finds it, exactly; and stats with the same options.
TEST_F(PlanLimitsTest, EachFaultAtItsRecord) {
  struct Finding {
    std::string place, message;
  };
  struct Case {
    const char* what;
    std::string traffic, options;
    std::vector<Finding> findings;
    std::string collection, fleet;
  };
  const std::string capacity = " --collection R.CSV --capacity 500";
  const std::string withFleet = " --collection R.CSV --fleet F.CSV";
  const std::vector<Case> cases{
      {"a pickup before its leaf is ready: a wait taken out",
       planText(10),
       capacity,
       {{"E.TRA:10:1",
         "truck 2 takes on 200 at node 2 at 07.55 (time point 6), before it is ready at 08.00"}},
       collection,
       fleet},
      {"a load above the capacity, and so more leaf from its node than the collection's",
       planText(6, "1,1,1,600"),
       capacity,
       {{"E.TRA:6:1", "truck 1 carries 600, above its capacity of 500"},
        {"R.CSV:2:1", "node 1: the plan collects 600, the collection has 300"}},
       collection,
       fleet},
      {"a trip between two nodes that no link joins",
       planText(2, "1,1,3,0"),
       capacity,
       {{"E.TRA:2:1",
         "truck 1 goes from node 1 to node 3, which no link joins: it jumps there, a wait of "
         "one time point at node 3"}},
       collection,
       fleet},
      {"an arrival after time point 98, and the leaf that truck would have collected",
       planText(9, "2,10,4,0", true),
       capacity,
       {{"E.TRA:9:1",
         "truck 2 would arrive at node 4 at time point 99, after time point 98: it stops on its "
         "way there, and its later records are not played"},
        {"R.CSV:3:1", "node 2: the plan collects 0, the collection has 200"}},
       collection,
       fleet},
      {"leaf older than the limit: a wait put in with the load on board",
       planText(7, "1,1,1,300", true),
       capacity + " --max-age 50",
       {{"E.TRA:8:1",
         "truck 1 brings the leaf of node 1 to the factory at 08.25 (time point 12), 55 minutes "
         "after it is ready at 07.30: above the limit of 50 minutes"}},
       collection,
       fleet},
      {"more leaf at a node than the plan collects",
       planText(),
       " --collection R.CSV",
       {{"R.CSV:4:1", "node 3: the plan collects 400, the collection has 450"}},
       "node,amount,ready\n1,300,\n2,200,8.00\n3,450,\n",
       fleet},
      {"leaf collected at a node the collection does not list",
       planText(),
       " --collection R.CSV",
       {{"E.TRA:6:1", "node 1: the plan collects 300, the collection has none there"}},
       "node,amount,ready\n2,200,8.00\n3,400,\n",
       fleet},
      {"a truck back after its until clock",
       planText(7, "1,1,1,300", true),
       withFleet,
       {{"E.TRA:8:1",
         "truck 1 is back at the factory at 08.25 (time point 12), after its until clock in "
         "F.CSV, 08.20"}},
       collection,
       fleet},
      {"a truck that sets out before its from clock",
       planText(),
       withFleet,
       {{"E.TRA:9:1",
         "truck 2 sets out at 07.30 (time point 1), before its from clock in F.CSV, 07.35"}},
       collection,
       "truck,capacity,from,until\n1,500,7.30,8.20\n2,500,7.35,\n"},
      {"a truck the fleet does not have, and a fleet's own capacity",
       planText(),
       withFleet,
       {{"E.TRA:3:1", "truck 1 carries 400, above its capacity of 350"},
        {"E.TRA:9:1", "truck 2 is not in the fleet of F.CSV"}},
       collection,
       "truck,capacity\n1,350\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("E.TRA", c.traffic);
    dir.write("R.CSV", c.collection);
    dir.write("F.CSV", c.fleet);
    CommandResult result = qxrun("check R.NET E.TRA" + c.options);
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> told, expected;
    for (const std::string& line : linesOf(result.out)) {
      if (line.find(": error: ") != std::string::npos) told.push_back(line);
    }
    for (const Finding& finding : c.findings) {
      expected.push_back(finding.place + ": error: " + finding.message);
    }
    EXPECT_EQ(told, expected) << result.out;

    result = qxrun("stats R.NET E.TRA" + c.options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(summaryValue(result.out, "limits"),
              "broken: " + std::to_string(c.findings.size()) +
                  ", listed under warnings: the plan cannot be run as it stands");
    for (const Finding& finding : c.findings) {
      const std::string line = "\n    " + finding.place + ": " + finding.message + "\n";
      EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
  }
}

// Without --collection, check is what it was: the jump is the loader's warning. With it, the
// jump is the check's error in its place, in every form.
TEST_F(PlanLimitsTest, AJumpIsAWarningUnlessThePlanIsChecked) {
  dir.write("E.TRA", planText(2, "1,1,3,0"));
  CommandResult result = qxrun("check R.NET E.TRA --format json");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("\"severity\":\"warning\",\"message\":\"no link leads from node 1 to "
                            "node 3: the truck waits one time point at node 3\"}],\"errors\":0,"
                            "\"warnings\":1}"),
            std::string::npos)
      << result.out;
  result = qxrun("check R.NET E.TRA --format json --collection R.CSV");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "{\"files\":[{\"file\":\"R.NET\",\"summary\":\"10 nodes, 9 links, 0 outlines\"},"
            "{\"file\":\"E.TRA\",\"summary\":\"2 trucks from 07.30, distance timing\",\"timing\":"
            "\"distance\"},{\"file\":\"R.CSV\",\"summary\":\"900 of leaf at 3 nodes\"}],"
            "\"findings\":[{\"file\":\"E.TRA\",\"line\":2,\"column\":1,\"severity\":\"error\","
            "\"message\":\"truck 1 goes from node 1 to node 3, which no link joins: it jumps "
            "there, a wait of one time point at node 3\"}],\"errors\":1,\"warnings\":0}\n");
  result = qxrun("stats R.NET E.TRA --collection R.CSV --format json");
  EXPECT_NE(result.out.find(",\"brokenLimits\":[{\"file\":\"E.TRA\",\"line\":2,\"column\":1,"
                            "\"truck\":1,\"timePoint\":2,\"message\":\"truck 1 goes from"),
            std::string::npos)
      << result.out;
  result = qxrun("stats R.NET E.TRA --collection R.CSV --format csv");
  EXPECT_EQ(linesOf(result.out).at(1).substr(linesOf(result.out).at(1).rfind(',')), ",1");
  EXPECT_EQ(result.err,
            "qxrun: E.TRA:2:1: warning: truck 1 goes from node 1 to node 3, which no link joins: "
            "it jumps there, a wait of one time point at node 3\n");
}

// A collection or fleet that cannot be used is a finding of check (the plan is then checked
// as without them) and stats' failure line.
TEST_F(PlanLimitsTest, ALimitsFileThatCannotBeUsed) {
  dir.write("E.TRA", planText());
  dir.write("BAD.CSV", "truck,capacity\n1,-5\n");
  CommandResult result = qxrun("check R.NET E.TRA --collection R.CSV --fleet BAD.CSV");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "BAD.CSV:2:1: error: the capacity -5 is not above 0 and within single precision: the "
            "plan is not checked against its limits\n"
            "R.NET: 10 nodes, 9 links, 0 outlines: no problems\n"
            "E.TRA: 2 trucks from 07.30, distance timing: no problems\n");
  result = qxrun("stats R.NET E.TRA --collection R.CSV --fleet BAD.CSV");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "qxrun: BAD.CSV:2: the capacity -5 is not above 0 and within single precision\n");
}

// Whatever plan writes passes the check of what it was asked for: AFRICA's leaf, some of it
// ready late in the morning.
TEST_F(PlanLimitsTest, PlansThatPlanWritesPassTheCheck) {
  dir.write("A.CSV",
            "node,amount,ready\n2,1540,\n3,1250,9.00\n4,780,\n7,2020,8.15\n9,1730,10:30\n"
            "14,880,\n15,1320,9.45\n");
  const std::string net = (sampleData() / "AFRICA.NET").string();
  for (const char* objective : {"finish", "age"}) {
    SCOPED_TRACE(objective);
    CommandResult result = qxrun("plan " + net + " A.CSV --capacity 600 --objective " + objective +
                                 " --out A.TRA --format json");
    ASSERT_EQ(result.status, 0) << result.err;
    result = qxrun("check " + net + " A.TRA --collection A.CSV --capacity 600");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.find("error"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace qx::test
