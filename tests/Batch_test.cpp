// The qxrun command line as scripts and users meet it: the batch commands, scripted runs and
// their snapshots, and the exit statuses and messages of its errors.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TinyRegion.h"
#include "batch/Batch.h"
#include "screen/GraphicsSurface.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines, and empty text
// gives none. Tests that care about the last newline must look at the text itself.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Lists directories as well as files, at every depth, by their path relative to `directory`.
// Comparing two of these sets therefore also shows a subdirectory that a run has made.
std::set<std::string> filesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    names.insert(fs::relative(entry.path(), directory).string());
  }
  return names;
}

// Gives each test its own directory holding the TINY region and runs the program there, so tests
// name files without a path and cannot see each other's output. Tests that need another working
// directory call runQxrun themselves.
class BatchTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("TINY.NET", tinyNetwork);
    dir.write("TINY.TRA", tinyTraffic);
  }
  CommandResult qxrun(const std::string& arguments) { return runQxrun(arguments, dir.path()); }

  TempDirectory dir;
};

// Pins the whole document, so key order and number forms count too. The two links of the file come
// back as four, since each gets a return link with origin and destination swapped: link 3 returns
// link 1 and link 4 returns link 2. A speed class counts from 1 into speedClasses, so class 3 is
// 40 km/h. The second node's name holds a quote and a backslash to exercise JSON escaping.
TEST_F(BatchTest, NetworkCommandWritesTheNetworkAsOneJsonObject) {
  const CommandResult result = qxrun("network TINY.NET");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Shortest forms that read back as the same single-precision value: 12.45 and 0.1 as
  // written, 0.1 / 40 * 60 as the single-precision value it is.
  EXPECT_EQ(result.out,
            "{\"nodeCount\":3,\"linkCount\":4,\"polygonCount\":2,"
            "\"speedClasses\":[60,50,40,30,20],"
            "\"nodes\":[{\"fileNumber\":7,\"x\":10,\"y\":20,\"diameter\":2.5,\"name\":\"ONE\"},"
            "{\"fileNumber\":2,\"x\":30.5,\"y\":20,\"diameter\":1,\"name\":\"TW\\\"O\\\\2\"},"
            "{\"fileNumber\":3,\"x\":0.1,\"y\":99.9,\"diameter\":1,\"name\":\"\xC3\xA4\"}],"
            // Each link also carries its number, its speed class and, for a return link, the
            // link it returns.
            "\"links\":[{\"origin\":1,\"destination\":2,\"distanceKm\":12.45,\"speedKmh\":60,"
            "\"durationMin\":12.45,\"number\":1,\"speedClass\":1},"
            "{\"origin\":2,\"destination\":3,\"distanceKm\":0.1,\"speedKmh\":40,"
            "\"durationMin\":0.14999999,\"number\":2,\"speedClass\":3},"
            "{\"origin\":2,\"destination\":1,\"distanceKm\":12.45,\"speedKmh\":60,"
            "\"durationMin\":12.45,\"number\":3,\"speedClass\":1,\"returnOf\":1},"
            "{\"origin\":3,\"destination\":2,\"distanceKm\":0.1,\"speedKmh\":40,"
            "\"durationMin\":0.14999999,\"number\":4,\"speedClass\":3,\"returnOf\":2}],"
            "\"polygons\":[{\"number\":1,\"pointCount\":2,\"points\":[[1,2],[3.25,4]]},"
            "{\"number\":2,\"pointCount\":1,\"points\":[[5,5]]}]}\n");
}

// Calls the formatter directly, without running the program. Its output must be short enough for a
// reader and still exact, which the two checks below test separately.
TEST(ShortestForm, ReadsBackAsTheSameSinglePrecisionValue) {
  struct Case {
    float value;
    const char* text;
  };
  // The last case is computed in single precision, as a travel time is: 0.1 / 40 * 60 lands just
  // below 0.15, so printing 0.15 would name a different value. 16777216 is 2 to the 24th, up to
  // which single precision holds every whole number.
  for (const Case& c :
       {Case{0.1f, "0.1"}, Case{12.45f, "12.45"}, Case{7.3f, "7.3"}, Case{100, "100"},
        Case{-0.5f, "-0.5"}, Case{0, "0"}, Case{16777216, "16777216"}, Case{1e30f, "1e+30"},
        Case{0.1f / 40 * 60, "0.14999999"}}) {
    EXPECT_EQ(shortestForm(c.value), c.text);
    // Exact equality is meant here: a text that reads back as a neighbouring value has lost
    // precision.
    EXPECT_EQ(std::stof(shortestForm(c.value)), c.value);
  }
}

// With counts of zero the lists must still be there as empty arrays, so that a reader of the JSON
// can loop over them without testing for a missing key. The speed classes are read regardless of
// the counts.
TEST_F(BatchTest, NetworkCommandOnAnEmptyNetwork) {
  dir.write("EMPTY.NET", "0,0,0\n1,2,3,4,5\n");
  const CommandResult result = qxrun("network EMPTY.NET");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "{\"nodeCount\":0,\"linkCount\":0,\"polygonCount\":0,\"speedClasses\":[1,2,3,4,5],"
            "\"nodes\":[],\"links\":[],\"polygons\":[]}\n");
}

// Follows two trucks through the schedule. Truck 1 drives from node 1 at x = 10 to node 2 at x =
// 30.5 in steps of 25 percent, so time point 2 finds it at 10 + 0.25 * 20.5 = 15.125. It arrives
// at time point 5 still loaded and shows load 0 from time point 6. Truck 2 is at node 7, which is
// no place in a network of three nodes, although the first node carries the file number 7.
TEST_F(BatchTest, ScheduleCommandWritesEveryTimePointAndTruck) {
  const CommandResult result = qxrun("schedule TINY.NET TINY.TRA");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = linesOf(result.out);
  ASSERT_EQ(lines.size(), 1u + 100 * 2);
  EXPECT_EQ(lines[0], "timepoint,truck,currentNode,nextNode,progressPercent,load,x,y");
  // Line 2 (k - 1) + n is truck n at time point k.
  const std::vector<std::pair<std::size_t, std::string>> expected{
      {1, "1,1,0,0,0,0,,"},         {2, "1,2,0,0,0,0,,"},          {3, "2,1,1,2,25,5,15.125,20"},
      {4, "2,2,7,7,0,3,,"},  // waits at a node that does not exist: no marker
      {5, "3,1,1,2,50,5,20.25,20"}, {7, "4,1,1,2,75,5,25.375,20"}, {8, "4,2,7,7,0,0,,"},
      {9, "5,1,2,2,0,5,30.5,20"},   {11, "6,1,2,2,0,0,30.5,20"},   {199, "100,1,2,2,0,0,30.5,20"},
      {200, "100,2,7,7,0,0,,"},
  };
  // Index 9 is 2 * (5 - 1) + 1, truck 1 at time point 5. The rows chosen cover the start, the
  // drive, the arrival, the unloading and the last time point.
  for (const auto& [index, line] : expected) EXPECT_EQ(lines[index], line) << "line " << index;
}

// Covers two ways of choosing the rows. A modest count in the header lists every truck up to it,
// even those that no trip names; a huge count lists only the trucks that trips name, as 1E9 trucks
// would otherwise mean 100 thousand million rows.
TEST_F(BatchTest, ScheduleListsTrucksNamedNowhereAndBeyond99999OnlyTheTrucksHeld) {
  dir.write("FEW.TRA", "7.30,3,T\n2,1,2,5\n88,0,0,0\n99,0,0,0\n");
  const std::vector<std::string> few = linesOf(qxrun("schedule TINY.NET FEW.TRA").out);
  // Only truck 2 has a trip, yet three trucks are listed at each time point.
  ASSERT_EQ(few.size(), 1u + 100 * 3);
  EXPECT_EQ(few[1], "1,1,0,0,0,0,,");
  // Rows 4 to 6 are time point 2 with three trucks, so 4 + 2 is truck 3, which has no trip and
  // stays empty.
  EXPECT_EQ(few[4 + 2], "2,3,0,0,0,0,,");

  dir.write("MANY.TRA", "7.30,1E9,T\n2,1,2,5\n88,0,0,0\n500000,1,1,1\n88,0,0,0\n99,0,0,0\n");
  const CommandResult many = qxrun("schedule TINY.NET MANY.TRA");
  EXPECT_EQ(many.status, 0);
  const std::vector<std::string> lines = linesOf(many.out);
  // The two trucks held are 2 and 500000, so each time point takes two rows, in rising order of
  // truck number.
  ASSERT_EQ(lines.size(), 1u + 100 * 2);
  EXPECT_EQ(lines[3], "2,2,1,2,25,5,15.125,20");
  EXPECT_EQ(lines[4], "2,500000,1,1,0,1,10,20");
}

// The network has three nodes, two file links and two outlines, which give seven features. The
// second outline has a single point, too few for a line, so its geometry is null while its
// properties are still written. Coordinates are the map's own units as they stand in the file.
TEST_F(BatchTest, NetworkAsGeoJsonInMapUnits) {
  const CommandResult result = qxrun("network TINY.NET --format geojson");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Nodes as points, the file's links as lines (the return links are the same roads), the
  // outlines as lines: neither ends where it begins.
  EXPECT_EQ(result.out,
            "{\"type\":\"FeatureCollection\",\"features\":["
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[10,20]},"
            "\"properties\":{\"kind\":\"node\",\"number\":1,\"fileNumber\":7,\"name\":\"ONE\","
            "\"diameter\":2.5}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[30.5,20]},"
            "\"properties\":{\"kind\":\"node\",\"number\":2,\"fileNumber\":2,"
            "\"name\":\"TW\\\"O\\\\2\",\"diameter\":1}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[0.1,99.9]},"
            "\"properties\":{\"kind\":\"node\",\"number\":3,\"fileNumber\":3,\"name\":\"\xC3\xA4\","
            "\"diameter\":1}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\","
            "\"coordinates\":[[10,20],[30.5,20]]},\"properties\":{\"kind\":\"link\",\"number\":1,"
            "\"origin\":1,\"destination\":2,\"distanceKm\":12.45,\"speedClass\":1,"
            "\"speedKmh\":60,\"durationMin\":12.45}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\","
            "\"coordinates\":[[30.5,20],[0.1,99.9]]},\"properties\":{\"kind\":\"link\","
            "\"number\":2,\"origin\":2,\"destination\":3,\"distanceKm\":0.1,\"speedClass\":3,"
            "\"speedKmh\":40,\"durationMin\":0.14999999}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\","
            "\"coordinates\":[[1,2],[3.25,4]]},\"properties\":{\"kind\":\"outline\",\"number\":1,"
            "\"pointCount\":2}},"
            "{\"type\":\"Feature\",\"geometry\":null,\"properties\":{\"kind\":\"outline\","
            "\"number\":2,\"pointCount\":1}}]}\n");

  // An outline that ends where it begins is a polygon.
  dir.write("RING.NET", "0,0,1\n60,50,40,30,20\n1,8,1,1,5,1,5,5,1,1\n");
  // The outline counts 8 values, which make 4 points, the last equal to the first. GeoJSON wants
  // that closing point repeated, so pointCount stays 4 and the coordinates gain nothing. The
  // option is given here with an equals sign, the other accepted form.
  EXPECT_EQ(qxrun("network RING.NET --format=geojson").out,
            "{\"type\":\"FeatureCollection\",\"features\":["
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\","
            "\"coordinates\":[[[1,1],[5,1],[5,5],[1,1]]]},\"properties\":{\"kind\":\"outline\","
            "\"number\":1,\"pointCount\":4}}]}\n");
}

TEST_F(BatchTest, ScheduleAsGeoJsonAndWithClockAndNames) {
  // One point a truck a time point where the playback draws its marker.
  const CommandResult geojson = qxrun("schedule TINY.NET TINY.TRA --format geojson");
  // The status comes first, so that a run that failed is told apart from a run that wrote the
  // wrong document.
  EXPECT_EQ(geojson.status, 0);
  const std::string prefix = "{\"type\":\"FeatureCollection\",\"features\":[";
  // Must stop the test on failure: the substr below starts at prefix.size() and would throw on a
  // shorter output.
  ASSERT_TRUE(geojson.out.starts_with(prefix)) << geojson.out;
  EXPECT_TRUE(geojson.out.ends_with("}}]}\n"));
  // Time point 2 is one step of five minutes after the 07.30 start, hence 07.35 on the clock. The
  // position matches the CSV row for the same truck and time point.
  const std::string first =
      "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[15.125,20]},"
      "\"properties\":{\"kind\":\"truck\",\"timePoint\":2,\"clock\":\"07.35\","
      "\"time\":\"2000-01-01T07:35:00\",\"truck\":1,\"load\":5,\"progressPercent\":25,"
      "\"currentNode\":1,\"nextNode\":2}}";
  EXPECT_EQ(geojson.out.substr(prefix.size(), first.size()), first);
  // Truck 2 waits at a node that does not exist: truck 1 alone, at time points 2 to 100.
  std::size_t features = 0;
  // Each pass starts one character after the last hit, so an occurrence is counted once and the
  // search ends.
  for (std::size_t at = 0; (at = geojson.out.find("\"kind\":\"truck\"", at)) != std::string::npos;
       ++at) {
    ++features;
  }
  // Truck 1 has no place at time point 1, where its node is 0, which leaves 100 - 1 = 99 points.
  EXPECT_EQ(features, 99u);
  // Time point 100 is 99 steps of 5 minutes after the start: 495 minutes, or 8 hours 15, added to
  // 07.30 gives 15.45.
  EXPECT_NE(
      geojson.out.find("\"timePoint\":100,\"clock\":\"15.45\",\"time\":\"2000-01-01T15:45:00\""),
      std::string::npos);

  // The added columns go at the end; without them the CSV stays as it was.
  const std::vector<std::string> lines =
      linesOf(qxrun("schedule TINY.NET TINY.TRA --clock --names").out);
  ASSERT_EQ(lines.size(), 1u + 100 * 2);
  // With both options the clock column comes before the names, whatever is switched on, and the
  // eight plain columns keep their places for scripts that count columns.
  EXPECT_EQ(lines[0],
            "timepoint,truck,currentNode,nextNode,progressPercent,load,x,y,clock,currentName,"
            "nextName");
  EXPECT_EQ(lines[1], "1,1,0,0,0,0,,,07.30,,");
  // The name holds a quote, so CSV wraps the field in quotes and doubles the inner one. The
  // backslash stays single, unlike in the JSON form.
  EXPECT_EQ(lines[3], "2,1,1,2,25,5,15.125,20,07.35,ONE,\"TW\"\"O\\2\"");
  // Node 7 has no place in the network, so its names are empty, just as its coordinates are.
  EXPECT_EQ(lines[4], "2,2,7,7,0,3,,,07.35,,");
  EXPECT_EQ(linesOf(qxrun("schedule TINY.NET TINY.TRA --clock").out)[3],
            "2,1,1,2,25,5,15.125,20,07.35");
  // An option may also stand before the files. Without --clock the names follow y directly.
  EXPECT_EQ(linesOf(qxrun("schedule --names TINY.NET TINY.TRA").out)[0],
            "timepoint,truck,currentNode,nextNode,progressPercent,load,x,y,currentName,nextName");
}

// Two sources can name the font: the environment variable and --font. The option wins when both
// are given, and the message then mentions only the file; when the variable is used, the message
// says so, as the user may have forgotten it is set.
TEST(CommandLine, AMissingScreenFontIsNamedWithWhereItsNameCameFrom) {
  TempDirectory scratch;
  scratch.write("run.keys", "4");
  const std::vector<std::pair<std::string, std::string>> cases{
      {"QXRUN_FONT=nofont.psf '" QXRUN_BINARY "' --keys run.keys",
       "qxrun: the font that QXRUN_FONT names: nofont.psf: cannot open: No such file or "
       "directory\n"},
      {"QXRUN_FONT=nofont.psf '" QXRUN_BINARY "' --keys run.keys --font other.psf",
       "qxrun: other.psf: cannot open: No such file or directory\n"},
  };
  for (const auto& [command, message] : cases) {
    SCOPED_TRACE(command);
    // Changing directory first makes the font names relative to the scratch directory and puts the
    // captured messages there. The assignment in front of the program sets the variable for that
    // one run.
    const std::string line = "cd '" + scratch.path().string() + "' && " + command + " 2>err";
    const int status = std::system(line.c_str());
    // WEXITSTATUS has a meaning only for a process that exited normally, so this has to hold
    // before the next check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(readFile(scratch.path() / "err"), message);
  }
}

// One failing command. `place` fixes only the start of the message, the file and position; the
// wording that follows is pinned by FailureLinesNameTheCause.
struct BatchFailure {
  const char* what;
  std::string arguments;
  std::string netFile, traFile;  // contents of B.NET and B.TRA (empty: not written)
  std::string place;             // "qxrun: FILE[:LINE:COLUMN]: " that the line starts with
};

// Scripts rely on this contract: a command that fails on its input exits with 1, writes nothing to
// standard output and explains itself in a single line. Usage mistakes are told apart by status 2.
TEST_F(BatchTest, FailuresPrintOneLineAndNothingOnStandardOutput) {
  const std::string twoNodes = "60,50,40,30,20\n1,10,10,1,A\n2,20,10,1,B\n";
  // Link 2 joins nodes 3 and 4, which the file does not hold, and is 2.9 km long. The network
  // loads with it; a trip that names the same numbers then fails in the traffic file.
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
    // An empty string means that the file is not made, so a case about an existing but empty file
    // cannot be written in this table.
    if (!c.traFile.empty()) scratch.write("B.TRA", c.traFile);
    const CommandResult result = runQxrun(c.arguments, scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = linesOf(result.err);
    // Stops the test on any other count, since the checks below take the first line and the last
    // character.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_TRUE(lines[0].starts_with(c.place)) << lines[0];
    // starts_with alone would accept a line that ends right after the position, with no
    // explanation.
    EXPECT_GT(lines[0].size(), c.place.size()) << "no reason given";
    EXPECT_EQ(result.err.back(), '\n');
  }
}

// Giving the two files in the wrong order is answered with the ordinary failure plus a guess at
// the mistake. The failure itself looks odd because the header is read as the other kind: a start
// time such as 7.30 taken as a node count asks for 7 nodes.
TEST_F(BatchTest, ATrafficFileGivenAsTheNetworkFileGetsAHint) {
  // By its name, or by its header, whose third item is a description.
  dir.write("TRIPS.TXT", tinyTraffic);
  // The leading blank joins the hint to the end of the reason, on the same line.
  const std::string hint = " (a traffic file? the network file, .NET, comes first)\n";
  EXPECT_EQ(qxrun("network TINY.TRA").err,
            "qxrun: TINY.TRA:8:1: unexpected end of file in node 4 of 7" + hint);
  EXPECT_EQ(qxrun("network TRIPS.TXT").err,
            "qxrun: TRIPS.TXT:8:1: unexpected end of file in node 4 of 7" + hint);
  // The other way round: a network read as traffic runs to its end without an end-of-data record,
  // and the hint names the network file instead.
  EXPECT_EQ(qxrun("schedule TINY.NET TINY.NET").err,
            "qxrun: TINY.NET:10:1: unexpected end of file before the end-of-data record (99) (a "
            "network file? the traffic file, .TRA, "
            "comes second)\n");
}

// The reasons in the words a user reads them, numbers in their shortest forms.
TEST_F(BatchTest, FailureLinesNameTheCause) {
  // Shared by the files below, so that each differs from a sound network in one respect.
  const std::string speeds = "60,50,40,30,20\n", nodes = "1,10,10,1,A\n2,20,10,1,B\n";
  dir.write("S.NET", "3,1,0\n" + speeds + "1,10,10,1,A\n");
  dir.write("ZERO.NET", "2,1,0\n60,0,40,30,20\n" + nodes + "1,1,2,10,2\n");
  dir.write("CLASS.NET", "2,1,0\n" + speeds + nodes + "1,1,2,10,6.5\n");
  // The distance itself fits a single-precision number, but 3E38 km at 20 km/h takes 9E38 minutes,
  // above the limit of about 3.4E38. The next file goes over the limit in the item as written, and
  // so fails earlier, while it is read.
  dir.write("HUGE.NET", "2,1,0\n" + speeds + nodes + "1,1,2,3E38,5\n");
  dir.write("BIG.NET", "2,1,0\n" + speeds + "1,10,10,1E39,A\n");
  dir.write("N.NET", "2,1,0\n" + speeds + nodes + "1,1,2,2.9,1\n");
  dir.write("N.TRA", "7.30,1,T\n1,1,2,5\n88,0,0,0\n99,0,0,0\n");
  // A directory can often be opened like a file and fails only on reading, so it gets its own case
  // and its own message.
  fs::create_directory(dir.path() / "DIR.NET");
  // A failure about a whole record points at column 1 of its line, while one about a single item
  // points at that item: in 1,10,10,1E39,A the fourth item starts at column 9.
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
    // The whole of standard error is compared, so a second line or a missing newline fails too.
    EXPECT_EQ(qxrun(arguments).err, std::string("qxrun: ").append(reason).append("\n"));
  }
}

// A summary replaces findings when there are none, so a silent success cannot be mistaken for a
// check that did not run. The file is named just as it was given on the command line, directory
// included.
TEST_F(BatchTest, CheckGivesACleanFileAOneLineSummary) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"check data/AFRICA.NET data/AFRICA.TRA",
       "data/AFRICA.NET: 18 nodes, 28 links, 3 outlines: no problems\n"
       "data/AFRICA.TRA: 12 trucks from 07.30: no problems\n"},
      {"check data/ASIA.NET --strict",
       "data/ASIA.NET: 14 nodes, 22 links, 4 outlines: no problems\n"},
      {"check data/AFRICA.NET --format=json",
       "{\"files\":[{\"file\":\"data/AFRICA.NET\",\"summary\":\"18 nodes, 28 links, 3 outlines\"}],"
       "\"findings\":[],\"errors\":0,\"warnings\":0}\n"},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(arguments);
    const CommandResult result = runQxrun(arguments);  // from the source directory
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
  }
}

// What check says of each kind of finding, exactly, and the exit statuses with and without
// --strict.
TEST_F(BatchTest, CheckTellsErrorsFromWarnings) {
  const std::string speeds = "60,50,40,30,20\n";
  const std::string nodes = "1,10,10,1,A\n2,20,10,1,B\n";
  // One set of files with the text that check must print for them, word for word.
  struct Case {
    const char* what;
    std::string netFile, traFile;  // B.NET and B.TRA; traFile empty: only B.NET is checked
    std::string out;
    // Warnings alone give 0, and 1 under --strict; an error gives 1 either way; a clean file gives
    // 0 both times.
    int status, strictStatus;
  };
  // A sound network for the cases that are about the traffic file, so that its summary is the only
  // thing printed for it.
  const std::string good = "2,1,0\n" + speeds + nodes + "1,1,2,9,1\n";
  // Several cases show a slip that spreads. The tab glues two numbers into one item, so each later
  // item moves up a place: the names land where numbers belong, and link 1 lacks its last item at
  // the end of the file. The empty item reads as 0, which puts node 1 at 10,0, off a map that
  // starts at 1. The odd count of 3 values makes one point and leaves the last value over, at
  // column 9, where it is found as surplus.
  const std::vector<Case> cases{
      {"an item such as 3O read as 3", "2,1,0\n" + speeds + "1,10,10,1,A\n2,2O,10,1,B\n1,1,2,9,1\n",
       "", "B.NET:4:3: warning: the item \"2O\" is not a plain number: it is read as 2\n", 0, 1},
      {"a tab gluing two numbers", "2,1,0\n" + speeds + "1,10\t10,1,A\n2,20,10,1,B\n1,1,2,9,1\n",
       "",
       "B.NET:3:3: warning: the item \"10\\t10\" holds a tab, which is no separator: it is read "
       "as 10\n"
       "B.NET:3:11: warning: the text \"A\" stands where a number belongs: it is read as 0\n"
       "B.NET:4:11: warning: the text \"B\" stands where a number belongs: it is read as 0\n"
       "B.NET:6:1: error: unexpected end of file in link 1 of 1: the load fails here and the "
       "program shows its error report\n",
       1, 1},
      {"a tab inside a name", good, "7.30,1,T\tU\n1,1,2,5\n88,0,0,0\n99,0,0,0\n",
       "B.TRA:1:8: warning: the text \"T\\tU\" holds a tab, which is no separator: it is read as "
       "one text\nB.NET: 2 nodes, 1 link, 0 outlines: no problems\n",
       0, 1},
      {"a word read as 0", "2,1,0\n" + speeds + nodes + "1,1,2,9,fast\n", "",
       "B.NET:5:9: warning: the text \"fast\" stands where a number belongs: it is read as 0\n"
       "B.NET:5:1: error: link 1 names speed class 0, which does not exist: the load fails "
       "here and the program shows its error report\n",
       1, 1},
      {"an empty item", "2,1,0\n" + speeds + "1,10,,1,A\n2,20,10,1,B\n1,1,2,9,1\n", "",
       "B.NET:3:6: warning: an empty item (an empty line, or two commas in a row) is read as 0\n"
       "B.NET:3:1: warning: node 1 lies at 10,0, outside the map square 1 to 100: the map "
       "clips it\n",
       0, 1},
      {"duplicate node numbers", "2,1,0\n" + speeds + "1,10,10,1,A\n1,20,10,1,B\n1,1,2,9,1\n", "",
       "B.NET:4:1: warning: node 2 carries the number 1 of node 1: links name nodes by their "
       "place in the file, so it is node 2\n",
       0, 1},
      {"node numbers that rise, then come again, -0 as 0",
       "5,1,0\n" + speeds +
           "-0,10,10,1,A\n5,20,10,1,B\n7,30,10,1,C\n5,40,10,1,D\n0,50,10,1,E\n1,1,2,9,1\n",
       "",
       "B.NET:6:1: warning: node 4 carries the number 5 of node 2: links name nodes by their "
       "place in the file, so it is node 4\n"
       "B.NET:7:1: warning: node 5 carries the number 0 of node 1: links name nodes by their "
       "place in the file, so it is node 5\n",
       0, 1},
      {"more records than the counts", good + "2,2,1,9,1\n", "",
       "B.NET:6:1: warning: the file goes on after the records its header counts: the rest is "
       "not read\n",
       0, 1},
      {"a node off the map", "2,1,0\n" + speeds + "1,10,10,1,A\n2,13.4,140,1,B\n1,1,2,9,1\n", "",
       "B.NET:4:1: warning: node 2 lies at 13.4,140, outside the map square 1 to 100: the map "
       "clips it\n",
       0, 1},
      {"an odd value count", "2,1,1\n" + speeds + nodes + "1,1,2,9,1\n1,3,1,1,1\n", "",
       "B.NET:6:1: warning: polygon 1 counts 3 values, which is no whole number of points: the "
       "last value is read as the start of what follows\n"
       "B.NET:6:9: warning: the file goes on after the records its header counts: the rest is "
       "not read\n",
       0, 1},
      {"a start time carried into the hour", good, "7.75,1,T\n1,1,2,5\n88,0,0,0\n99,0,0,0\n",
       "B.TRA:1:1: warning: the start time 7.75 has 60 minutes or more: they are carried into "
       "the hour\nB.NET: 2 nodes, 1 link, 0 outlines: no problems\n",
       0, 1},
      // Trips back along a file link and waits at one node are meant; 1 to 3 has no link.
      {"a trip with no link", "3,1,0\n" + speeds + nodes + "3,30,10,1,C\n1,1,2,9,1\n",
       "7.30,1,T\n1,1,2,5\n1,2,1,5\n1,1,1,5\n1,1,3,5\n88,0,0,0\n99,0,0,0\n",
       "B.TRA:5:1: warning: no link leads from node 1 to node 3: the truck waits one time point "
       "at node 3\nB.NET: 3 nodes, 1 link, 0 outlines: no problems\n",
       0, 1},
      {"a clean region", good, "7.30,1,T\n1,1,2,5\n88,0,0,0\n99,0,0,0\n",
       "B.NET: 2 nodes, 1 link, 0 outlines: no problems\nB.TRA: 1 truck from 07.30: no "
       "problems\n",
       0, 0},
      {"fewer trucks than counted", good, "7.30,3,T\n1,1,2,5\n88,0,0,0\n99,0,0,0\n",
       "B.TRA:1:6: warning: the header counts 3 trucks, but trip records name only 1 of them: "
       "the others stay empty\nB.NET: 2 nodes, 1 link, 0 outlines: no problems\n",
       0, 1},
      // What reading it as a network finds is moot: the guess comes alone.
      {"a traffic file given first", "7.30,1,T\n99,0,0,0\n", "",
       "B.NET:3:1: error: unexpected end of file in the header (a traffic file? the network "
       "file, .NET, comes first): the load fails here and the program shows its error report\n",
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory scratch;
    scratch.write("B.NET", c.netFile);
    if (!c.traFile.empty()) scratch.write("B.TRA", c.traFile);
    // The traffic file goes on the command line only when the case has one, so both forms of the
    // command are used.
    const std::string files = c.traFile.empty() ? "B.NET" : "B.NET B.TRA";
    const CommandResult result = runQxrun("check " + files, scratch.path());
    // Comparing the full text also fixes the order, findings before the summaries, and fails on a
    // finding that nobody expected.
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.status);
    // Findings are the command's result and go to standard output, even when one of them is an
    // error.
    EXPECT_EQ(result.err, "");
    // Only the status is compared under --strict; the report has been checked in the run before.
    EXPECT_EQ(runQxrun("check --strict " + files, scratch.path()).status, c.strictStatus);
  }
}

// One run must report problems from both files and carry on past the warnings up to the point
// where the load fails. The error decides the status; the two warnings alone would give 0.
TEST_F(BatchTest, CheckListsEveryProblemAndTheFailure) {
  // A link to node 7, which does not exist; a truck beyond the header's count; and a traffic
  // file that ends without its end-of-data record.
  dir.write("BAD.NET", "2,2,0\n60,50,40,30,20\n1,10,10,1,A\n2,20,10,1,B\n1,1,7,9,1\n2,1,2,9,1\n");
  dir.write("BAD.TRA", "7.30,1,T\n1,1,2,5\n3,1,2,5\n88,0,0,0\n");
  const CommandResult result = qxrun("check BAD.NET BAD.TRA");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "BAD.NET:5:1: warning: link 1 joins 1 and 7, which are not both nodes of the "
            "network: it is listed without a name, never drawn, and driven only by trips that "
            "name the same numbers\n"
            "BAD.TRA:3:1: warning: truck 3 is not one of the trucks 1 to 1: its trips take time "
            "points but are not kept\n"
            "BAD.TRA:5:1: error: unexpected end of file before the end-of-data record (99): the "
            "load fails here and the program shows its error report\n");

  // For editors and CI: the same as one JSON object.
  EXPECT_EQ(qxrun("check BAD.NET BAD.TRA --format json").out,
            "{\"files\":[],\"findings\":["
            "{\"file\":\"BAD.NET\",\"line\":5,\"column\":1,\"severity\":\"warning\","
            "\"message\":\"link 1 joins 1 and 7, which are not both nodes of the network: it is "
            "listed without a name, never drawn, and driven only by trips that name the same "
            "numbers\"},"
            "{\"file\":\"BAD.TRA\",\"line\":3,\"column\":1,\"severity\":\"warning\","
            "\"message\":\"truck 3 is not one of the trucks 1 to 1: its trips take time points "
            "but are not kept\"},"
            "{\"file\":\"BAD.TRA\",\"line\":5,\"column\":1,\"severity\":\"error\","
            "\"message\":\"unexpected end of file before the end-of-data record (99): the load "
            "fails here and the program shows its error report\"}],\"errors\":1,\"warnings\":2}\n");

  // A network that only breaks a stated maximum loads, and says so; a missing file has no
  // place to name.
  std::string big = "100,0,0\n60,50,40,30,20\n";
  // A hundred nodes are one more than the stated maximum. They have different numbers and lie at
  // 1,1, inside the map, so that the count is the only thing to report.
  for (int k = 1; k <= 100; ++k) big += std::to_string(k) + ",1,1,1,N\n";
  dir.write("BIG.NET", big);
  const CommandResult bigResult = qxrun("check BIG.NET");
  EXPECT_EQ(bigResult.status, 0);
  EXPECT_EQ(bigResult.out,
            "BIG.NET:1:1: warning: more nodes than the maximum of 99: loaded all the same\n");
  // Breaking the maximum is a warning, so the same file fails only under --strict.
  EXPECT_EQ(qxrun("check --strict BIG.NET").status, 1);
  // Neither a line nor a column is given, because nothing was read.
  EXPECT_EQ(qxrun("check NOPE.NET").out, "NOPE.NET: error: no such file\n");
}

// More findings than a JSON report holds while the files load: the files are read again and
// the findings written as they come, in the same document, each once.
TEST_F(BatchTest, CheckWritesManyFindingsAsTheSameJsonDocument) {
  std::string empties;
  // Each line is four empty items, so 20,000 lines give 80,000 findings. Read as zeros, a line is
  // also a trip of truck 0, which the header's single truck does not cover.
  for (int n = 0; n < 20000; ++n) empties += ",,,\n";
  const std::string emptyItem =
      "\"severity\":\"warning\",\"message\":\"an empty item (an empty line, or two commas in a "
      "row) is read as 0\"}";
  const std::string lastTruck =
      "\"severity\":\"warning\",\"message\":\"truck 0 is not one of the trucks 1 to 1: its "
      "trips take time points but are not kept\"}";
  // The document is too long to spell out, at over 14 million bytes. Its start, its end and its
  // exact size are pinned instead, and the findings in it are counted.
  struct Case {
    const char* what;
    std::string traffic, start, end;
    std::size_t size;
    int status;
  };
  const std::vector<Case> cases{
      {"files that load", "7.30,1,T\n1,1,2,5\n" + empties + "88,0,0,0\n99,0,0,0\n",
       "{\"files\":[{\"file\":\"TINY.NET\",\"summary\":\"3 nodes, 2 links, 2 outlines\"},"
       "{\"file\":\"MANY.TRA\",\"summary\":\"1 truck from 07.30\"}],\"findings\":["
       "{\"file\":\"TINY.NET\",\"line\":5,\"column\":1,",
       "{\"file\":\"MANY.TRA\",\"line\":20002,\"column\":4," + emptyItem +
           ",{\"file\":\"MANY.TRA\",\"line\":20002,\"column\":1," + lastTruck +
           "],\"errors\":0,\"warnings\":100097}\n",
       14720381, 0},
      {"a load that fails at the end", "7.30,1,T\n1,1,2,5\n" + empties + "88,0,0,0\n",
       "{\"files\":[],\"findings\":[{\"file\":\"TINY.NET\",\"line\":5,\"column\":1,",
       "{\"file\":\"MANY.TRA\",\"line\":20002,\"column\":1," + lastTruck +
           ",{\"file\":\"MANY.TRA\",\"line\":20004,\"column\":1,\"severity\":\"error\","
           "\"message\":\"unexpected end of file before the end-of-data record (99): the load "
           "fails here and the program shows its error report\"}],\"errors\":1,\"warnings\":"
           "100097}\n",
       14720463, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("MANY.TRA", c.traffic);
    const CommandResult result = qxrun("check TINY.NET MANY.TRA --format json");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "");
    // The exact size catches a finding written twice or dropped somewhere in the middle, where
    // neither the start nor the end would show it.
    EXPECT_EQ(result.out.size(), c.size);
    EXPECT_EQ(result.out.substr(0, c.start.size()), c.start);
    // Without this the subtraction in the next line would wrap round on a short output and substr
    // would throw.
    ASSERT_GE(result.out.size(), c.end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - c.end.size()), c.end);
    // Counted by a key that each finding carries once, which ties the list to the totals given at
    // its end.
    std::size_t findings = 0;
    for (std::size_t at = 0; (at = result.out.find("\"severity\"", at)) != std::string::npos;
         ++at) {
      ++findings;
    }
    // The case that fails has status 1 and exactly one error on top of the 100,097 warnings, so
    // the status doubles as the number of errors.
    EXPECT_EQ(findings, 100097u + static_cast<unsigned>(c.status));
  }
}

// Checks the files that render writes and then holds them against the interactive program, so that
// the two ways of drawing a time point cannot drift apart unnoticed.
TEST_F(BatchTest, RenderWritesAHundredIndexedFramesAndAGif) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  const fs::path data = sampleData();
  // The paths are in single quotes because the sample directory may hold blanks. The label has to
  // be the one that the interactive display shows for this region, or the pixel comparison below
  // would fail in the panel.
  const CommandResult result =
      qxrun("render '" + (data / "AFRICA.NET").string() + "' '" + (data / "AFRICA.TRA").string() +
            "' --out frames --gif run.gif --label 'SPRING REGION AFRICA'");
  // The rest reads files that exist only after a successful run, so a failure stops the test and
  // shows the message.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  std::set<std::string> expected;
  for (int k = 1; k <= 100; ++k) {
    char name[16];
    // Three digits with leading zeros keep the frames in time order when a tool sorts them by
    // name.
    std::snprintf(name, sizeof name, "tp%03d.png", k);
    expected.insert(name);
  }
  // Equality of the sets also rejects a surplus file, such as a frame 0 or 101.
  EXPECT_EQ(filesIn(dir.path() / "frames"), expected);
  for (const char* frame : {"tp001.png", "tp050.png", "tp100.png"}) {
    const PngPicture picture = readPng(dir.path() / "frames" / frame);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.bitDepth, 4);  // 16 colours, two pixels a byte
  }
  EXPECT_TRUE(readFile(dir.path() / "run.gif").starts_with("GIF89a"));

  // The frames are the interactive display's time points, pixel for pixel.
  ScriptRun run = runScript("1\nxF{snap tp1}" + std::string(49, ' ') + "{snap tp50}");
  for (const auto& [snap, frame] :
       {std::pair{"tp1", "tp001.png"}, std::pair{"tp50", "tp050.png"}}) {
    const PngPicture shown = readPng(run[snap].png);
    EXPECT_EQ(shown.bitDepth, 8);  // snapshots keep their 8-bit form
    const PngPicture rendered = readPng(dir.path() / "frames" / frame);
    // The loop indexes both pictures by the same number and needs them to be equally long. Pixels
    // are compared as decoded values, so the different bit depths of the two files do not matter.
    ASSERT_EQ(shown.pixels.size(), rendered.pixels.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
      // The increment sits in the condition so that the first difference is reported with its
      // place and later ones are only counted. A shifted picture would otherwise print hundreds of
      // thousands of lines.
      if (shown.pixels[i] != rendered.pixels[i] && differ++ == 0) {
        ADD_FAILURE() << frame << ": first pixel difference at x=" << i % 640 << ", y=" << i / 640;
      }
    }
    EXPECT_EQ(differ, 0u) << frame;
  }
}

// Draws the expected label on a surface of its own with the same font and compares it with the
// frame pixel by pixel, as a picture holds no text to read back.
TEST_F(BatchTest, RenderLabelDefaultsToTheNetworkFileName) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  const CommandResult result = qxrun("render TINY.NET TINY.TRA --out out");
  ASSERT_EQ(result.status, 0) << result.err;
  // The panel's first row, from text column 58: the label in white on black.
  const PngPicture frame = readPng(dir.path() / "out" / "tp001.png");
  GraphicsSurface label(screenFont());
  // The reference surface is put into graphics mode before anything is painted on it.
  label.enterGraphicsMode();
  label.setTextColour(15);
  int column = 58;
  // The name is padded with blanks to 22 characters, which covers columns 58 to 79. The blanks
  // check that nothing else is drawn in the rest of the label's field.
  for (char c : std::string("TINY.NET              ")) {
    label.paintCell(1, column++, static_cast<std::uint8_t>(c));
  }
  for (int y = 0; y < 16; ++y) {
    // Text column c covers pixels (c - 1) * 8 to c * 8 - 1, so columns 58 to 79 are x = 456 to
    // 631.
    for (int x = 57 * 8; x < 79 * 8; ++x) {
      ASSERT_EQ(frame.at(x, y), label.pixel(x, y)) << "x=" << x << ", y=" << y;
    }
  }
}

TEST_F(BatchTest, RenderFrameTimeSetsEveryGifFrameDelay) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  // GIF counts delays in hundredths of a second. The default of 50 is half a second a frame, 250
  // ms is 25, and 15 ms, which is 1.5, is rounded up to 2.
  for (const auto& [option, delayCs] :
       {std::pair{"", 50}, std::pair{" --frame-ms 250", 25}, std::pair{" --frame-ms 15", 2}}) {
    const CommandResult result =
        qxrun(std::string("render TINY.NET TINY.TRA --out out --gif run.gif") + option);
    ASSERT_EQ(result.status, 0) << result.err;
    // Every graphic control extension (21 F9 04, flags, delay low, delay high).
    const std::string gif = readFile(dir.path() / "run.gif");
    int frames = 0;
    for (std::size_t at = gif.find("\x21\xF9\x04"); at != std::string::npos;
         at = gif.find("\x21\xF9\x04", at + 1)) {
      ++frames;
      // The delay is stored low byte first. The casts to unsigned char keep a byte above 127 from
      // turning negative where char is signed.
      const int delay =
          static_cast<unsigned char>(gif[at + 4]) | static_cast<unsigned char>(gif[at + 5]) << 8;
      EXPECT_EQ(delay, delayCs) << option;
    }
    // Also guards the loop above, which would check nothing if no extension were found.
    EXPECT_EQ(frames, 100) << option;
  }
}

// Help and version must work however the rest of the command line looks, since users reach for
// them when they have it wrong.
TEST(CommandLine, HelpAndVersion) {
  // In the last form a wrong option stands before -h, and help still wins: the status is 0 and
  // there is no complaint on standard error.
  for (const char* form : {"--help", "-h", "--mute --help", "--bogus -h"}) {
    SCOPED_TRACE(form);
    const CommandResult help = runQxrun(form);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: qxrun [--ui auto|window|terminal|headless]"))
        << help.out;
    EXPECT_EQ(help.err, "");
  }
  const std::string help = runQxrun("--help").out;
  // Looks for what must be documented without fixing the wording. The last entry is the line that
  // explains exit status 2, found by its indentation.
  for (const char* word : {"--keys", "--snap-dir", "--log", "--strict", "network NETFILE",
                           "schedule", "check", "render", "--version", "COMMAND --help",
                           // the keys and what each exit status means
                           "F L E", "Ctrl+Break", "PrintScreen", "Exit status:", "\n  2 "}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // Keeps the text readable in a terminal of 80 columns; a longer line would wrap and break the
  // layout.
  for (const std::string& line : linesOf(help)) EXPECT_LE(line.size(), 80u) << line;

  for (const char* form : {"--version", "-V", "--mute -V"}) {
    const CommandResult version = runQxrun(form);
    EXPECT_EQ(version.status, 0);
    // regex_match has to cover the whole output, so it is one line with a number of three parts
    // and nothing before or after it.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("qxrun [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(version.err, "");
  }
}

// Help for a command is given before its arguments are checked: render is asked here without its
// two files and network without its one, and neither is an error.
TEST(CommandLine, EachCommandTellsItsOwnUsage) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"view --help", "usage: qxrun view NETFILE TRAFILE [the program's options]\n"},
      {"network --help", "usage: qxrun network NETFILE [--format json|geojson]\n"},
      {"schedule -h",
       "usage: qxrun schedule NETFILE TRAFILE [--format csv|geojson] [--clock] "
       "[--names]\n"},
      {"check A.NET --help",
       "usage: qxrun check NETFILE [TRAFILE] [--strict] "
       "[--format text|json]\n"},
      {"render --out x -h",
       "usage: qxrun render NETFILE TRAFILE --out DIR [--gif FILE] "
       "[--frame-ms N]\n"},
  };
  for (const auto& [arguments, first] : cases) {
    SCOPED_TRACE(arguments);
    const CommandResult result = runQxrun(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with(first)) << result.out;
    // The usage of view refers to the program's own options, so it is not required to have a list
    // of its own.
    if (!arguments.starts_with("view")) {
      EXPECT_NE(result.out.find("Options:\n  --"), std::string::npos) << result.out;
    }
    EXPECT_EQ(result.err, "");
  }
}

// A mistake on the command line is found before anything runs. Each case must leave the directory
// as it was, exit with 2, which sets it apart from the 1 of a bad data file, and point to the help
// that fits: the command's own where a command was recognised, the general one otherwise.
TEST(CommandLine, UsageErrorsExitWithStatus2AndOneLine) {
  struct Case {
    const char* what;
    std::string arguments;
    std::string message;  // after "qxrun: "
  };
  // Every scripted case asks for the log in events.log; snapshots would go to the current
  // directory.
  const std::string see = " (see qxrun --help)";
  // The cases go from the options to the key script and then to the commands. A directory under
  // keys/ cannot be made because keys is a file. A mistyped command is compared without regard to
  // case, so CHEK still suggests check. The largest frame time, 655350 ms, is the largest delay
  // that fits the two bytes of a GIF, 65535 hundredths.
  const std::vector<Case> cases{
      {"unknown option", "--log events.log --keys keys --bogus", "unknown option --bogus" + see},
      {"missing option value", "--log events.log --keys", "option --keys needs a value" + see},
      {"missing value after another option", "--log events.log --keys keys --mute --data",
       "option --data needs a value" + see},
      {"value given to a switch", "--log events.log --keys keys --mute=yes",
       "option --mute takes no value" + see},
      {"bad --ui", "--log events.log --ui sideways --keys keys",
       "--ui takes auto, window, terminal or headless" + see},
      {"bad --scale", "--log events.log --scale=0 --keys keys",
       "--scale takes a whole number from 1 to 16" + see},
      {"headless without a key script", "--log events.log --ui headless",
       "--ui headless needs --keys FILE, the key script to run" + see},
      {"key script with the window", "--log events.log --keys keys --ui window",
       "--keys runs without a screen: it cannot go with --ui window" + see},
      {"key script with the terminal", "--log events.log --ui=terminal --keys=keys",
       "--keys runs without a screen: it cannot go with --ui terminal" + see},
      {"stray argument", "--log events.log --keys keys extra", "unexpected argument extra" + see},
      {"mistyped command", "netwrok A.NET --format json",
       "unknown command netwrok: did you mean network?" + see},
      {"mistyped command in capitals", "CHEK A.NET",
       "unknown command CHEK: did you mean check?" + see},
      {"unreadable key script", "--log events.log --keys missing.keys",
       "cannot read the key script missing.keys" + see},
      {"key script that is a directory", "--log events.log --keys sub",
       "cannot read the key script sub: it is a directory" + see},
      {"unknown brace form", "--log events.log --keys bogus.keys",
       "key script bogus.keys: line 2: unknown key form '{Bogus}'" + see},
      {"unclosed brace", "--log events.log --keys open.keys",
       "key script open.keys: line 2: a '{' without its closing '}'" + see},
      {"bad snapshot name", "--log events.log --keys name.keys",
       "key script name.keys: line 2: snapshot name 'a.b' must be letters, digits, '-' and '_'" +
           see},
      {"character without a code page 437 form", "--log events.log --keys euro.keys",
       "key script euro.keys: line 2: the character '\xE2\x82\xAC' has no code page 437 form" +
           see},
      {"snapshot directory that cannot be made", "--log events.log --keys keys --snap-dir keys/x",
       "cannot make the snapshot directory keys/x" + see},
      {"batch command without its file", "network",
       "network needs more files: qxrun network NETFILE [--format json|geojson] [--origin "
       "LON,LAT [--km-per-unit K]] (see qxrun "
       "network --help)"},
      {"batch command with too many files", "check A B C",
       "check takes fewer files: qxrun check NETFILE [TRAFILE] [--strict] [--format text|json] "
       "(see qxrun check --help)"},
      {"unknown format", "network A.NET --format=xml",
       "--format takes json or geojson (see qxrun network --help)"},
      {"render without --out", "render A.NET A.TRA",
       "render needs --out DIR (see qxrun render --help)"},
      {"unknown render option", "render A.NET A.TRA --out x --fast",
       "unknown option --fast for render (see qxrun render --help)"},
      {"GIF frame time below 10 ms", "render A.NET A.TRA --out x --frame-ms 9",
       "--frame-ms takes a whole number from 10 to 655350 (see qxrun render --help)"},
      {"GIF frame time that is no whole number", "render A.NET A.TRA --out x --frame-ms 0.5",
       "--frame-ms takes a whole number from 10 to 655350 (see qxrun render --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory scratch;
    scratch.write("keys", "1\n{snap never}");
    scratch.write("bogus.keys", "1\n{snap early}{Bogus}");
    scratch.write("open.keys", "1\n{snap early}{Enter");
    scratch.write("name.keys", "1\n{snap early}{snap a.b}");
    scratch.write("euro.keys", "1\n{snap early}\xE2\x82\xAC");
    fs::create_directory(scratch.path() / "sub");
    // Taken after the scripts are written and before the program runs, so any difference comes
    // from the program.
    const std::set<std::string> before = filesIn(scratch.path());
    const CommandResult result = runQxrun(c.arguments, scratch.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("qxrun: ").append(c.message).append("\n"));
    // Nothing was shown: no snapshot, no log.
    EXPECT_EQ(filesIn(scratch.path()), before);
  }
}

// Two options are given with an equals sign and one with a blank, and the snapshot directory is
// missing at two levels. Both must simply work.
TEST(CommandLine, MissingSnapshotDirectoryIsMadeAndOptionsTakeEitherForm) {
  TempDirectory scratch;
  scratch.write("run.keys", "{snap title}4");
  const CommandResult result =
      runQxrun("--keys=run.keys --snap-dir=new/snaps --log events.log", scratch.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "new" / "snaps" / "title.txt"));
  // The script asks only for the title; the final snapshot is added by the program when the run
  // ends.
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "new" / "snaps" / "final.txt"));
  EXPECT_EQ(linesOf(readFile(scratch.path() / "events.log")),
            (std::vector<std::string>{"snap title", "snap final", "end"}));
}

// Runs the same three failing loads with and without --strict. The messages and the log must be
// the same in both runs; just the exit status differs.
TEST(CommandLine, ScriptedRunTellsEachFailureAndStrictEndsWithStatus1) {
  TempDirectory scratch;
  scratch.write("B.NET", "2,1,0\n60,50,40,30,20\n1,10,10,1,A\n2,20,10,1,B\n1,1,2,13.4,9\n");
  scratch.write("B.TRA", "7.30,1,T\n99,0,0,0\n");
  // Key 3 asks for file names. The first pair does not exist, the second has a link in speed class
  // 9, and the third gives the two files the wrong way round. Key 4 then leaves the program.
  scratch.write("run.keys", "3\nnope.net\nNOPE.TRA\n3\nB.NET\nB.TRA\n3\nB.TRA\nB.NET\n4");
  for (const std::string strict : {"", " --strict"}) {
    SCOPED_TRACE(strict);
    const CommandResult result =
        runQxrun("--keys run.keys --log events.log" + strict, scratch.path());
    EXPECT_EQ(result.status, strict.empty() ? 0 : 1);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> err = linesOf(result.err);
    ASSERT_EQ(err.size(), 3u) << result.err;
    // The name as typed; the program looked for it in upper case.
    EXPECT_EQ(err[0], "qxrun: nope.net: no such file");
    EXPECT_EQ(err[1], "qxrun: B.NET:5:1: link 1 names speed class 9, which does not exist");
    // A traffic file given as the network file: the reason says so.
    EXPECT_EQ(err[2],
              "qxrun: B.TRA:3:1: unexpected end of file in the header (a traffic file? the network "
              "file, .NET, comes first)");
    const std::vector<std::string> log = linesOf(readFile(scratch.path() / "events.log"));
    // Three failures with two beeps each make nine lines, and the final snapshot and the end make
    // eleven. The second run expects eleven again, so a run starts its log afresh instead of
    // adding to the old one.
    ASSERT_EQ(log.size(), 11u) << readFile(scratch.path() / "events.log");
    EXPECT_EQ(log[0], "failure nope.net: no such file");
    EXPECT_EQ(log[1], "beep");
    EXPECT_EQ(log[2], "beep");
    EXPECT_EQ(log[3], "failure B.NET:5:1: link 1 names speed class 9, which does not exist");
    // The log holds the reason as printed, without the "qxrun: " in front, which is seven
    // characters long.
    EXPECT_EQ(log[6], "failure " + err[2].substr(7));
  }
  // A run without failures ends with 0 under --strict as well.
  scratch.write("ok.keys", "4");
  EXPECT_EQ(runQxrun("--keys ok.keys --strict", scratch.path()).status, 0);
}

// A full session from a failed load to the exit, checked from outside: the messages, the order of
// events in the log, and what each form of snapshot holds.
TEST(CommandLine, ScriptedRunWritesSnapshotsTheFinalOneAndTheLog) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  TempDirectory scratch;
  fs::create_directory(scratch.path() / "snaps");
  // A failed load (two beeps), then AFRICA, its traffic display and the menu's exit.
  scratch.write("run.keys", "3\nNOPE.NET\nNOPE.TRA\n1\n{snap loaded}xF" + std::string(100, ' ') +
                                "E{snap menu}E");
  const CommandResult result = runQxrun(
      "--keys run.keys --snap-dir snaps --log events.log --data '" + sampleData().string() + "'",
      scratch.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "qxrun: NOPE.NET: no such file\n");
  // The order matters as much as the entries: the beeps follow their failure, and the change to
  // graphics and back lies between the two snapshots that were asked for.
  EXPECT_EQ(
      linesOf(readFile(scratch.path() / "events.log")),
      (std::vector<std::string>{"failure NOPE.NET: no such file", "beep", "beep", "snap loaded",
                                "graphics", "text", "snap menu", "snap final", "end"}));
  // Each snapshot is written in three forms: the characters as text, the colours and cursor as
  // JSON, and the picture.
  EXPECT_EQ(
      filesIn(scratch.path() / "snaps"),
      (std::set<std::string>{"loaded.txt", "loaded.json", "loaded.png", "menu.txt", "menu.json",
                             "menu.png", "final.txt", "final.json", "final.png"}));

  const std::string text = readFile(scratch.path() / "snaps" / "loaded.txt");
  const std::vector<std::string> rows = linesOf(text);
  ASSERT_EQ(rows.size(), 25u);
  // linesOf gives the same rows with or without a final newline, so it is checked on the raw text.
  EXPECT_EQ(text.back(), '\n');
  for (const std::string& row : rows) EXPECT_EQ(row.size(), 80u) << row;  // ASCII only here
  EXPECT_EQ(rows[22].substr(0, 48), " TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K. ");
  EXPECT_EQ(rows[23].substr(0, 27), " PRESS ANY KEY TO CONTINUE ");

  const std::string json = readFile(scratch.path() / "snaps" / "loaded.json");
  // Builds the pattern for 25 strings of 80 hexadecimal digits, one digit for the colour of each
  // cell. It serves for the foreground and the background alike.
  std::string colours = "\\[";
  for (int row = 0; row < 25; ++row) colours += std::string(row ? "," : "") + "\"[0-9a-f]{80}\"";
  colours += "\\]";
  EXPECT_TRUE(std::regex_match(
      json, std::regex("\\{\"mode\":\"text\",\"cursor\":\\[24,28\\],\"border\":0,\"fg\":" +
                       colours + ",\"bg\":" + colours + "\\}\n?")))
      << json;
  // One row has 27 cells in colour 7, the length of the prompt, and the remaining 53 in colour 14,
  // which make up the 80 columns.
  EXPECT_NE(json.find(std::string("\"").append(27, '7').append(53, 'e').append("\"")),
            std::string::npos);

  const PngPicture picture = readPng(scratch.path() / "snaps" / "loaded.png");
  EXPECT_EQ(picture.width, 640);
  // A snapshot of the text screen is 25 rows of 16 pixels, without the bands that the window adds
  // to reach 480.
  EXPECT_EQ(picture.height, 400);
  // Row 24's first cell is a blank on red; the yellow-on-red screen has no black cell.
  EXPECT_EQ(picture.at(0, 23 * 16), 4);
  // The menu's exit clears the screen in red: the final snapshot is all red.
  const PngPicture last = readPng(scratch.path() / "snaps" / "final.png");
  // Gathering the pixels into a set reduces the picture to the colours it uses, so a single stray
  // pixel would show as a second member.
  EXPECT_EQ(std::set<unsigned char>(last.pixels.begin(), last.pixels.end()),
            (std::set<unsigned char>{4}));
}

// The name - stands for standard input. A script without keys is valid: the program shows its
// first screen, takes the final snapshot and ends with 0 instead of waiting for input.
TEST(CommandLine, EmptyScriptFromStandardInputEndsAtTheTitleScreen) {
  TempDirectory scratch;
  const CommandResult result = runQxrun("--keys - --log events.log --snap-dir .", scratch.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(linesOf(readFile(scratch.path() / "events.log")),
            (std::vector<std::string>{"snap final", "end"}));
  const std::vector<std::string> rows = linesOf(readFile(scratch.path() / "final.txt"));
  // Row 10 is read next, so a short or missing snapshot has to stop the test here.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_TRUE(rows[10].starts_with(" FILE INPUT SECTION")) << rows[10];
}

TEST(CommandLine, WithoutDisplayOrTerminalTheProgramStopsAtOnce) {
  // Standard input and output are no terminals here, and without DISPLAY no window can
  // open: both forms refuse with one line instead of waiting for keys nobody can type.
  TempDirectory scratch;
  // The empty choice leaves the program to pick a display itself, while the other insists on the
  // window. Neither may hang or end in success.
  for (const std::string ui : {"", "--ui window "}) {
    // Clears both variables through which a display could be found. timeout ends a program that
    // waits after all; its own status, 124, then fails the check for 2.
    const std::string command = "cd '" + scratch.path().string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 '" QXRUN_BINARY
                                "' " +
                                ui + "--mute </dev/null >out 2>err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << ui;
    const std::vector<std::string> lines = linesOf(readFile(scratch.path() / "err"));
    ASSERT_EQ(lines.size(), 1u) << ui;
    EXPECT_TRUE(lines[0].starts_with("qxrun: ")) << lines[0];
  }
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// The libraries the dynamic loader reports loading while qxrun runs with `arguments`.
std::string librariesLoaded(const std::string& arguments, const fs::path& directory) {
  // The report goes to a directory of its own, so the working directory given by the caller gains
  // no file from it.
  TempDirectory scratch;
  const fs::path log = scratch.path() / "libs";
  // LD_DEBUG=libs makes the dynamic loader describe its searches on standard error. The program's
  // own messages go to the same file, so callers should look for library names and not compare the
  // whole text.
  const std::string command = "cd '" + directory.string() +
                              "' && LD_DEBUG=libs '" QXRUN_BINARY "' " + arguments +
                              " </dev/null >/dev/null 2>'" + log.string() + "'";
  // The status is left aside, because a run that refuses to start has still loaded its libraries,
  // and one of the callers relies on that.
  std::system(command.c_str());
  return readFile(log);
}

// The display code lives in modules loaded on demand, so that batch commands and scripted runs
// also work on a machine without SDL or a terminal library. Linking one of these directly, or
// loading a module too early, would break that and shows up here.
TEST(HostModules, BatchCommandsAndScriptedRunsLoadNeitherTheWindowNorTheTerminal) {
  TempDirectory dir;
  dir.write("empty.keys", "");
  fs::copy_file(sampleData() / "AFRICA.NET", dir.path() / "AFRICA.NET");
  fs::copy_file(sampleData() / "AFRICA.TRA", dir.path() / "AFRICA.TRA");
  // Covers the ways of running without a display: information, the batch commands, and key scripts
  // alone, with --ui headless and through view.
  for (const char* arguments :
       {"--version", "--help", "network AFRICA.NET", "schedule AFRICA.NET AFRICA.TRA",
        "check AFRICA.NET AFRICA.TRA", "--keys empty.keys --snap-dir .",
        "--data . --keys empty.keys --snap-dir . --ui headless",
        "view AFRICA.NET AFRICA.TRA --keys empty.keys --snap-dir ."}) {
    const std::string loaded = librariesLoaded(arguments, dir.path());
    // Without a loader report the searches below would find nothing and pass for the wrong reason.
    // The C library has to appear in a real one.
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << arguments << ": no loader report";
    // Names both modules and the libraries that they or SDL could bring in, so a direct link to
    // one of those is noticed even when the module itself stays out.
    for (const char* library : {"qxrun-window", "qxrun-terminal", "libSDL2", "libtinfo",
                                "libncurses", "libX11", "libasound"}) {
      EXPECT_EQ(loaded.find(library), std::string::npos) << arguments << " loads " << library;
    }
  }
  // The terminal, asked for, is loaded (and refuses: standard input is no terminal).
  const std::string terminal = librariesLoaded("--ui terminal --mute", dir.path());
  // The counterpart of the checks above: a module that is loaded does appear in the report under
  // this name. Asking for the terminal must still leave the window module alone.
  EXPECT_NE(terminal.find("qxrun-terminal.so"), std::string::npos);
  EXPECT_EQ(terminal.find("qxrun-window"), std::string::npos);
}

}  // namespace
}  // namespace qx::test
