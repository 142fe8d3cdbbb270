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
#include "batch/Batch.h"
#include "screen/GraphicsSurface.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<std::string> filesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    names.insert(fs::relative(entry.path(), directory).string());
  }
  return names;
}

// Three nodes (one named in code page 437, one with a quote and a backslash), two links
// and two polygons; the second polygon's V = 3 holds one point.
constexpr const char* tinyNetwork =
    "3,2,2\n60,50,40,30,20\n"
    "7,10,20,2.5,ONE\n2,30.5,20,1,TW\"O\\2\n3,0.1,99.9,1,\x84\n"
    "1,1,2,12.45,1\n2,2,3,0.1,3\n"
    "1,4,1,2,3.25,4\n2,3,5,5,6,6,7\n";

// Truck 1 drives the 12.45 km link (four time points); truck 2 waits twice at node 7,
// which does not exist.
constexpr const char* tinyTraffic =
    "7.30,2,T\n1,1,2,5\n88,0,0,0\n2,1,7,3\n2,7,7,4\n88,0,0,0\n99,0,0,0\n";

class BatchTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("TINY.NET", tinyNetwork);
    dir.write("TINY.TRA", tinyTraffic);
  }
  CommandResult qxrun(const std::string& arguments) { return runQxrun(arguments, dir.path()); }

  TempDirectory dir;
};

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
            "\"links\":[{\"origin\":1,\"destination\":2,\"distanceKm\":12.45,\"speedKmh\":60,"
            "\"durationMin\":12.45},"
            "{\"origin\":2,\"destination\":3,\"distanceKm\":0.1,\"speedKmh\":40,"
            "\"durationMin\":0.14999999},"
            "{\"origin\":2,\"destination\":1,\"distanceKm\":12.45,\"speedKmh\":60,"
            "\"durationMin\":12.45},"
            "{\"origin\":3,\"destination\":2,\"distanceKm\":0.1,\"speedKmh\":40,"
            "\"durationMin\":0.14999999}],"
            "\"polygons\":[{\"number\":1,\"pointCount\":2,\"points\":[[1,2],[3.25,4]]},"
            "{\"number\":2,\"pointCount\":1,\"points\":[[5,5]]}]}\n");
}

TEST(ShortestForm, ReadsBackAsTheSameSinglePrecisionValue) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c :
       {Case{0.1f, "0.1"}, Case{12.45f, "12.45"}, Case{7.3f, "7.3"}, Case{100, "100"},
        Case{-0.5f, "-0.5"}, Case{0, "0"}, Case{16777216, "16777216"}, Case{1e30f, "1e+30"},
        Case{0.1f / 40 * 60, "0.14999999"}}) {
    EXPECT_EQ(shortestForm(c.value), c.text);
    EXPECT_EQ(std::stof(shortestForm(c.value)), c.value);
  }
}

TEST_F(BatchTest, NetworkCommandOnAnEmptyNetwork) {
  dir.write("EMPTY.NET", "0,0,0\n1,2,3,4,5\n");
  const CommandResult result = qxrun("network EMPTY.NET");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "{\"nodeCount\":0,\"linkCount\":0,\"polygonCount\":0,\"speedClasses\":[1,2,3,4,5],"
            "\"nodes\":[],\"links\":[],\"polygons\":[]}\n");
}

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
  for (const auto& [index, line] : expected) EXPECT_EQ(lines[index], line) << "line " << index;
}

TEST_F(BatchTest, ScheduleListsTrucksNamedNowhereAndBeyond99999OnlyTheTrucksHeld) {
  dir.write("FEW.TRA", "7.30,3,T\n2,1,2,5\n88,0,0,0\n99,0,0,0\n");
  const std::vector<std::string> few = linesOf(qxrun("schedule TINY.NET FEW.TRA").out);
  ASSERT_EQ(few.size(), 1u + 100 * 3);
  EXPECT_EQ(few[1], "1,1,0,0,0,0,,");
  EXPECT_EQ(few[4 + 2], "2,3,0,0,0,0,,");

  dir.write("MANY.TRA", "7.30,1E9,T\n2,1,2,5\n88,0,0,0\n500000,1,1,1\n88,0,0,0\n99,0,0,0\n");
  const CommandResult many = qxrun("schedule TINY.NET MANY.TRA");
  EXPECT_EQ(many.status, 0);
  const std::vector<std::string> lines = linesOf(many.out);
  ASSERT_EQ(lines.size(), 1u + 100 * 2);
  EXPECT_EQ(lines[3], "2,2,1,2,25,5,15.125,20");
  EXPECT_EQ(lines[4], "2,500000,1,1,0,1,10,20");
}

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

TEST_F(BatchTest, FailureLinesNameTheCause) {
  dir.write("S.NET", "3,1,0\n60,50,40,30,20\n1,10,10,1,A\n");
  EXPECT_EQ(qxrun("network S.NET").err, "qxrun: S.NET:4:1: unexpected end of file\n");
  EXPECT_EQ(qxrun("network NOPE.NET").err, "qxrun: NOPE.NET: file not found\n");
}

TEST_F(BatchTest, CheckPassesTheSampleRegionsSilently) {
  for (const char* arguments : {"check data/AFRICA.NET data/AFRICA.TRA",
                                "check data/ASIA.NET data/ASIA.TRA", "check data/AFRICA.NET"}) {
    SCOPED_TRACE(arguments);
    const CommandResult result = runQxrun(arguments);  // from the source directory
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(BatchTest, CheckListsEveryProblemAndTheFailure) {
  // A link to node 7, which does not exist; a truck beyond the header's count; and a traffic
  // file that ends without its end-of-data record.
  dir.write("BAD.NET", "2,2,0\n60,50,40,30,20\n1,10,10,1,A\n2,20,10,1,B\n1,1,7,9,1\n2,1,2,9,1\n");
  dir.write("BAD.TRA", "7.30,1,T\n1,1,2,5\n3,1,2,5\n88,0,0,0\n");
  const CommandResult result = qxrun("check BAD.NET BAD.TRA");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = linesOf(result.out);
  ASSERT_EQ(lines.size(), 3u) << result.out;
  EXPECT_TRUE(lines[0].starts_with("BAD.NET:5:1: ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("BAD.TRA:3:1: ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("BAD.TRA:5:1: ")) << lines[2];
  const std::regex form(R"([^:]+:[0-9]+:[0-9]+: .+)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, form)) << line;

  // A network that only breaks a stated maximum loads, and says so.
  std::string big = "100,0,0\n60,50,40,30,20\n";
  for (int k = 1; k <= 100; ++k) big += std::to_string(k) + ",1,1,1,N\n";
  dir.write("BIG.NET", big);
  const CommandResult bigResult = qxrun("check BIG.NET");
  EXPECT_EQ(bigResult.status, 1);
  EXPECT_EQ(linesOf(bigResult.out).size(), 1u) << bigResult.out;
  EXPECT_TRUE(bigResult.out.starts_with("BIG.NET:1:1: ")) << bigResult.out;
}

TEST_F(BatchTest, CheckOfAFileThatFailsToLoad) {
  dir.write("Z.NET", "2,1,0\n60,0,40,30,20\n1,1,1,1,A\n2,2,2,1,B\n1,1,2,10,2\n");
  const CommandResult result = qxrun("check Z.NET");
  EXPECT_EQ(result.status, 1);
  const std::vector<std::string> lines = linesOf(result.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Z.NET:5:1: ")) << lines[0];
}

TEST_F(BatchTest, RenderWritesAHundredIndexedFramesAndAGif) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  const fs::path data = sampleData();
  const CommandResult result =
      qxrun("render '" + (data / "AFRICA.NET").string() + "' '" + (data / "AFRICA.TRA").string() +
            "' --out frames --gif run.gif --label 'SPRING REGION AFRICA'");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  std::set<std::string> expected;
  for (int k = 1; k <= 100; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "tp%03d.png", k);
    expected.insert(name);
  }
  EXPECT_EQ(filesIn(dir.path() / "frames"), expected);
  for (const char* frame : {"tp001.png", "tp050.png", "tp100.png"}) {
    const PngPicture picture = readPng(dir.path() / "frames" / frame);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
  }
  EXPECT_TRUE(readFile(dir.path() / "run.gif").starts_with("GIF89a"));

  // The frames are the interactive display's time points, pixel for pixel.
  ScriptRun run = runScript("1\nxF{snap tp1}" + std::string(49, ' ') + "{snap tp50}");
  for (const auto& [snap, frame] :
       {std::pair{"tp1", "tp001.png"}, std::pair{"tp50", "tp050.png"}}) {
    const PngPicture shown = readPng(run[snap].png);
    const PngPicture rendered = readPng(dir.path() / "frames" / frame);
    ASSERT_EQ(shown.pixels.size(), rendered.pixels.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
      if (shown.pixels[i] != rendered.pixels[i] && differ++ == 0) {
        ADD_FAILURE() << frame << ": first pixel difference at x=" << i % 640 << ", y=" << i / 640;
      }
    }
    EXPECT_EQ(differ, 0u) << frame;
  }
}

TEST_F(BatchTest, RenderLabelDefaultsToTheNetworkFileName) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  const CommandResult result = qxrun("render TINY.NET TINY.TRA --out out");
  ASSERT_EQ(result.status, 0) << result.err;
  // The panel's first row, from text column 58: the label in white on black.
  const PngPicture frame = readPng(dir.path() / "out" / "tp001.png");
  GraphicsSurface label(screenFont());
  label.enterGraphicsMode();
  label.setTextColour(15);
  int column = 58;
  for (char c : std::string("TINY.NET              ")) {
    label.paintCell(1, column++, static_cast<std::uint8_t>(c));
  }
  for (int y = 0; y < 16; ++y) {
    for (int x = 57 * 8; x < 79 * 8; ++x) {
      ASSERT_EQ(frame.at(x, y), label.pixel(x, y)) << "x=" << x << ", y=" << y;
    }
  }
}

TEST(CommandLine, HelpAndVersion) {
  const CommandResult help = runQxrun("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: qxrun")) << help.out;
  for (const char* word : {"--keys", "--snap-dir", "--log", "network NETFILE", "schedule", "check",
                           "render", "--version"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(help.err, "");
  const CommandResult version = runQxrun("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("qxrun [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, UsageErrorsExitWithStatus2AndOneLine) {
  struct Case {
    const char* what;
    std::string arguments;
    std::string message;  // the line on standard error, between "qxrun: " and the hint
  };
  // Every scripted case asks for the log in events.log; snapshots would go to the current
  // directory.
  const std::vector<Case> cases{
      {"unknown option", "--log events.log --keys keys --bogus", "unknown option --bogus"},
      {"missing option value", "--log events.log --keys", "option --keys needs a value"},
      {"missing value after another option", "--log events.log --keys keys --mute --data",
       "option --data needs a value"},
      {"bad --ui", "--log events.log --ui sideways --keys keys",
       "--ui takes auto, window, terminal or headless"},
      {"bad --scale", "--log events.log --scale 0 --keys keys",
       "--scale takes a whole number from 1 to 16"},
      {"unreadable key script", "--log events.log --keys missing.keys",
       "cannot read the key script missing.keys"},
      {"key script that is a directory", "--log events.log --keys sub",
       "cannot read the key script sub: it is a directory"},
      {"unknown brace form", "--log events.log --keys bogus.keys",
       "key script bogus.keys: line 2: unknown key form '{Bogus}'"},
      {"unclosed brace", "--log events.log --keys open.keys",
       "key script open.keys: line 2: a '{' without its closing '}'"},
      {"bad snapshot name", "--log events.log --keys name.keys",
       "key script name.keys: line 2: snapshot name 'a.b' must be letters, digits, '-' and '_'"},
      {"character without a code page 437 form", "--log events.log --keys euro.keys",
       "key script euro.keys: line 2: the character '\u20AC' has no code page 437 form"},
      {"snapshot directory that does not exist", "--log events.log --keys keys --snap-dir nowhere",
       "the snapshot directory nowhere does not exist"},
      {"batch command without its file", "network",
       "network takes one file: qxrun network NETFILE"},
      {"batch command with too many files", "check A B C",
       "check takes NETFILE and optionally TRAFILE"},
      {"render without --out", "render A.NET A.TRA", "render needs --out DIR"},
      {"unknown render option", "render A.NET A.TRA --out x --fast",
       "unknown option --fast for render"},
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
    const std::set<std::string> before = filesIn(scratch.path());
    const CommandResult result = runQxrun(c.arguments, scratch.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("qxrun: ").append(c.message).append(" (see qxrun --help)\n"));
    // Nothing was shown: no snapshot, no log.
    EXPECT_EQ(filesIn(scratch.path()), before);
  }
}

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
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(linesOf(readFile(scratch.path() / "events.log")),
            (std::vector<std::string>{"beep", "beep", "snap loaded", "graphics", "text",
                                      "snap menu", "snap final", "end"}));
  EXPECT_EQ(
      filesIn(scratch.path() / "snaps"),
      (std::set<std::string>{"loaded.txt", "loaded.json", "loaded.png", "menu.txt", "menu.json",
                             "menu.png", "final.txt", "final.json", "final.png"}));

  const std::string text = readFile(scratch.path() / "snaps" / "loaded.txt");
  const std::vector<std::string> rows = linesOf(text);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(text.back(), '\n');
  for (const std::string& row : rows) EXPECT_EQ(row.size(), 80u) << row;  // ASCII only here
  EXPECT_EQ(rows[22].substr(0, 48), " TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K. ");
  EXPECT_EQ(rows[23].substr(0, 27), " PRESS ANY KEY TO CONTINUE ");

  const std::string json = readFile(scratch.path() / "snaps" / "loaded.json");
  std::string colours = "\\[";
  for (int row = 0; row < 25; ++row) colours += std::string(row ? "," : "") + "\"[0-9a-f]{80}\"";
  colours += "\\]";
  EXPECT_TRUE(std::regex_match(
      json, std::regex("\\{\"mode\":\"text\",\"cursor\":\\[24,28\\],\"border\":0,\"fg\":" +
                       colours + ",\"bg\":" + colours + "\\}\n?")))
      << json;
  EXPECT_NE(json.find(std::string("\"").append(27, '7').append(53, 'e').append("\"")),
            std::string::npos);

  const PngPicture picture = readPng(scratch.path() / "snaps" / "loaded.png");
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 400);
  // Row 24's first cell is a blank on red; the yellow-on-red screen has no black cell.
  EXPECT_EQ(picture.at(0, 23 * 16), 4);
  // The menu's exit clears the screen in red: the final snapshot is all red.
  const PngPicture last = readPng(scratch.path() / "snaps" / "final.png");
  EXPECT_EQ(std::set<unsigned char>(last.pixels.begin(), last.pixels.end()),
            (std::set<unsigned char>{4}));
}

TEST(CommandLine, EmptyScriptFromStandardInputEndsAtTheTitleScreen) {
  TempDirectory scratch;
  const CommandResult result = runQxrun("--keys - --log events.log --snap-dir .", scratch.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(linesOf(readFile(scratch.path() / "events.log")),
            (std::vector<std::string>{"snap final", "end"}));
  const std::vector<std::string> rows = linesOf(readFile(scratch.path() / "final.txt"));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_TRUE(rows[10].starts_with(" FILE INPUT SECTION")) << rows[10];
}

TEST(CommandLine, WithoutDisplayOrTerminalTheProgramStopsAtOnce) {
  // Standard input and output are no terminals here, and without DISPLAY no window can
  // open: both forms refuse with one line instead of waiting for keys nobody can type.
  TempDirectory scratch;
  for (const std::string ui : {"", "--ui window "}) {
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
