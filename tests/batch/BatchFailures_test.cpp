// How the batch commands fail: one line on standard error naming the file, the place and the
// cause, and nothing on standard output.

#include "BatchSupport.h"

namespace qx::test {
namespace {

struct BatchFailure {
  const char* what;
  std::string arguments;
  std::string netFile, traFile;  // contents of B.NET and B.TRA (empty: not written)
  std::string place;             // "qxrun: FILE[:LINE:COLUMN]: " that the line starts with
};

TEST_F(BatchTest, FailuresPrintOneLineAndNothingOnStandardOutput) {
  const std::string twoNodes = "60,50,40,30,20\n1,10,10,1,A\n2,20,10,1,B\n";
  const std::string goodNet = "2,2,0\n" + twoNodes + "1,1,2,9,1\n2,3,4,2.9,1\n";
  const std::vector<BatchFailure> cases{
      {"no network file", "network NOPE.NET", "", "", "qxrun: NOPE.NET: "},
      {"truncated network", "network B.NET", "3,1,0\n" + twoNodes, "", "qxrun: B.NET:5:1: "},
      {"zero class speed", "network B.NET",
       "2,1,0\n60,0,40,30,20\n1,1,1,1,A\n2,2,2,1,B\n1,1,2,10,2\n", "", "qxrun: B.NET:5:1: "},
      {"speed class 9", "network B.NET", "2,1,0\n" + twoNodes + "1,1,2,10,9\n", "",
       "qxrun: B.NET:5:1: "},
      {"no traffic file", "schedule B.NET NOPE.TRA", goodNet, "", "qxrun: NOPE.TRA: "},
      {"bad network before the traffic", "schedule B.NET B.TRA", "2,1,0\n", "7.30,1,T\n99,0,0,0\n",
       "qxrun: B.NET:2:1: "},
      {"traffic without end of data", "schedule B.NET B.TRA", goodNet, "7.30,1,T\n1,1,2,5\n",
       "qxrun: B.TRA:3:1: "},
      {"trip over a 2.9 km link", "schedule B.NET B.TRA", goodNet,
       "7.30,1,T\n1,1,2,5\n1,3,4,5\n88,0,0,0\n99,0,0,0\n", "qxrun: B.TRA:3:1: "},
      {"render of a bad network", "render B.NET B.TRA --out frames", "2,1,0\n",
       "7.30,1,T\n99,0,0,0\n", "qxrun: B.NET:2:1: "},
  };
  for (const BatchFailure& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the screen font render stops before it loads anything.
    if (c.arguments.starts_with("render") && screenFont() == nullptr) continue;
    TempDirectory scratch;
    if (!c.netFile.empty()) scratch.write("B.NET", c.netFile);
    if (!c.traFile.empty()) scratch.write("B.TRA", c.traFile);
    const CommandResult result = runQxrun(c.arguments, scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_TRUE(lines[0].starts_with(c.place)) << lines[0];
    EXPECT_GT(lines[0].size(), c.place.size()) << "no reason given";
    EXPECT_EQ(result.err.back(), '\n');
  }
}

TEST_F(BatchTest, ATrafficFileGivenAsTheNetworkFileGetsAHint) {
  // By its name, or by its header, whose third item is a description.
  dir.write("TRIPS.TXT", tinyTraffic);
  const std::string hint = " (a traffic file? the network file, .NET, comes first)\n";
  EXPECT_EQ(qxrun("network TINY.TRA").err,
            "qxrun: TINY.TRA:8:1: unexpected end of file in node 4 of 7" + hint);
  EXPECT_EQ(qxrun("network TRIPS.TXT").err,
            "qxrun: TRIPS.TXT:8:1: unexpected end of file in node 4 of 7" + hint);
  EXPECT_EQ(qxrun("schedule TINY.NET TINY.NET").err,
            "qxrun: TINY.NET:10:1: unexpected end of file before the end-of-data record (99) (a "
            "network file? the traffic file, .TRA, "
            "comes second)\n");
}

// The reasons in the words a user reads them, numbers in their shortest forms.
TEST_F(BatchTest, FailureLinesNameTheCause) {
  const std::string speeds = "60,50,40,30,20\n", nodes = "1,10,10,1,A\n2,20,10,1,B\n";
  dir.write("S.NET", "3,1,0\n" + speeds + "1,10,10,1,A\n");
  dir.write("ZERO.NET", "2,1,0\n60,0,40,30,20\n" + nodes + "1,1,2,10,2\n");
  dir.write("CLASS.NET", "2,1,0\n" + speeds + nodes + "1,1,2,10,6.5\n");
  dir.write("HUGE.NET", "2,1,0\n" + speeds + nodes + "1,1,2,3E38,5\n");
  dir.write("BIG.NET", "2,1,0\n" + speeds + "1,10,10,1E39,A\n");
  dir.write("N.NET", "2,1,0\n" + speeds + nodes + "1,1,2,2.9,1\n");
  dir.write("N.TRA", "7.30,1,T\n1,1,2,5\n88,0,0,0\n99,0,0,0\n");
  fs::create_directory(dir.path() / "DIR.NET");
  const std::vector<std::pair<std::string, std::string>> cases{
      {"network NOPE.NET", "NOPE.NET: no such file"},
      {"network DIR.NET", "DIR.NET: is a directory"},
      {"network S.NET", "S.NET:4:1: unexpected end of file in node 2 of 3"},
      {"network ZERO.NET",
       "ZERO.NET:5:1: link 1 is in speed class 2, whose speed is 0: its travel time cannot be "
       "worked out"},
      {"network CLASS.NET", "CLASS.NET:5:1: link 1 names speed class 6.5, which does not exist"},
      {"network HUGE.NET",
       "HUGE.NET:5:1: the travel time of link 1 is too large to hold (3e+38 km at 20 km/h)"},
      {"network BIG.NET",
       "BIG.NET:3:9: the number 1E39 is too large (the largest is about 3.4E38)"},
      {"schedule N.NET N.TRA",
       "N.TRA:2:1: the trip from node 1 to node 2 drives a link of 2.9 km, shorter than the 3 "
       "km of one time point"},
  };
  for (const auto& [arguments, reason] : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(qxrun(arguments).err, std::string("qxrun: ").append(reason).append("\n"));
  }
}

}  // namespace
}  // namespace qx::test
