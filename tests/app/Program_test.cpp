// The program as a user meets it: title screen, region choice, loading, menu, recovery.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "TestSupport.h"
#include "console/TextConsole.h"
#include "files/DataDirectory.h"
#include "headless/HeadlessHost.h"
#include "headless/KeyScript.h"
#include "headless/Snapshot.h"
#include "program/Program.h"

namespace qx::test {
namespace {

TEST(TitleScreen, ShowsBannerAndPromptInYellowOnRed) {
  ScriptRun run = runScript("");
  const Snap& screen = run["final"];
  EXPECT_EQ(screen.row(1), "");
  EXPECT_EQ(screen.row(2), "        ╔════════════════════════════════════════════════════════╗");
  EXPECT_EQ(screen.row(4), "        ║   QX                  VORANTIS                         ║");
  EXPECT_EQ(screen.row(7), "        ║                       (MAXIMUM: NODES=99, LINKS=150)   ║");
  EXPECT_EQ(screen.row(9), "        ╚════════════════════════════════════════════════════════╝");
  EXPECT_EQ(screen.row(11), " FILE INPUT SECTION");
  EXPECT_EQ(screen.row(13),
            " SPRING REGION AFRICA (1)   SPRING REGION ASIA (2)   OTHER (3)   END(4) ?");
  EXPECT_EQ(screen.cursorRow, 13);
  EXPECT_EQ(screen.cursorColumn, 75);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen.fg[row - 1], std::string(80, 'e')) << "row " << row;
    EXPECT_EQ(screen.bg[row - 1], std::string(80, '4')) << "row " << row;
  }
  EXPECT_EQ(screen.border, 0);
}

TEST(TitleScreen, VersionRowKeepsTheBoxShape) {
  ScriptRun run = runScript("");
  const std::string row = run["final"].rows[7];  // row 8 of the screen
  EXPECT_TRUE(row.starts_with("        ║"));
  // 8 blanks, the side, 56 characters, the side: the side characters take 3 bytes each.
  EXPECT_EQ(row.substr(8 + 3 + 56, 3), "║");
}

// Keeps what the text screen showed at each tone: the error report is cleared by the
// restart right after its two beeps.
class ToneWatchingHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  const Display* display = nullptr;
  std::vector<std::string> screensAtTones;
  void queueTone(double frequencyHz, double durationS) override {
    EXPECT_DOUBLE_EQ(frequencyHz, 799.7);
    EXPECT_DOUBLE_EQ(durationS, 0.247);
    screensAtTones.push_back(textSnapshot(display->text));
  }
};

// A region small enough that its loading lines stay on the screen.
constexpr const char* tinyNetwork =
    "2,1,0\n60,50,40,30,20\n1,10,10,1,ONE\n2,20,10,1,TWO 2\n1,1,2,12,1\n";
constexpr const char* tinyTraffic = "7.30,1,TINY\n1,1,2,5\n88,0,0,0\n99,0,0,0\n";

// Runs `script` and gives the rows of the text screen as they stood at the first tone
// (rows from 1; trailing blanks removed), or no rows when there was no tone.
std::vector<std::string> screenAtFirstTone(const std::string& script,
                                           const std::filesystem::path& data) {
  ToneWatchingHost host(KeyScript(script), data.string(), "");
  auto display = std::make_unique<Display>();
  host.display = display.get();
  TextConsole console(*display, host);
  Program(console, DataDirectory(data)).run();
  std::vector<std::string> rows;
  if (host.screensAtTones.empty()) return rows;
  std::istringstream lines(host.screensAtTones.front());
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return rows;
}

struct RegionAnswer {
  const char* typed;
  const char* outcome;  // the files line, "ends", or "asks again"
};
void PrintTo(const RegionAnswer& answer, std::ostream* out) {
  *out << '"' << answer.typed << '"';
}

class RegionPrompt : public testing::TestWithParam<RegionAnswer> {};

TEST_P(RegionPrompt, LastCharacterOfTheAnswerChooses) {
  const RegionAnswer& answer = GetParam();
  const std::string outcome = answer.outcome;
  if (outcome == "ends") {
    ScriptRun run = runScript(std::string(answer.typed) + "\n{snap after}");
    EXPECT_EQ(run.snaps.count("after"), 0u);
    EXPECT_EQ(run.beeps(), 0);
    EXPECT_EQ(run["final"].row(14), "");
  } else if (outcome == "asks again") {
    ScriptRun run = runScript(std::string(answer.typed) + "\n{snap after}");
    EXPECT_EQ(run["after"].row(14),
              " SPRING REGION AFRICA (1)   SPRING REGION ASIA (2)   OTHER (3)   END(4) ?");
    EXPECT_EQ(run["after"].cursorRow, 14);
  } else {
    // Regions whose traffic files end in their header: the error's tone comes while the
    // files line still stands where it was printed.
    TempDirectory data;
    for (const char* region : {"AFRICA", "ASIA"}) {
      data.write(std::string(region) + ".NET", tinyNetwork);
      data.write(std::string(region) + ".TRA", "7.30\n");
    }
    const auto rows = screenAtFirstTone(std::string(answer.typed) + "\n", data.path());
    ASSERT_GE(rows.size(), 14u);
    EXPECT_EQ(rows[13], outcome);
    EXPECT_EQ(rows[14], "");
    EXPECT_EQ(rows[15], " NUMBER OF NODES LINKS POLYGONS :   2   1   0");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RegionPrompt,
    testing::Values(RegionAnswer{"1", " SPRING REGION AFRICA FILES: AFRICA.NET AFRICA.TRA"},
                    RegionAnswer{"x1", " SPRING REGION AFRICA FILES: AFRICA.NET AFRICA.TRA"},
                    RegionAnswer{"41", " SPRING REGION AFRICA FILES: AFRICA.NET AFRICA.TRA"},
                    RegionAnswer{"   1", " SPRING REGION AFRICA FILES: AFRICA.NET AFRICA.TRA"},
                    RegionAnswer{"2", " SPRING REGION   ASIA FILES: ASIA.NET ASIA.TRA"},
                    RegionAnswer{"14", "ends"}, RegionAnswer{"4", "ends"},
                    RegionAnswer{"1 ", "asks again"}, RegionAnswer{"", "asks again"},
                    RegionAnswer{"5", "asks again"}, RegionAnswer{"\"1,\"", "asks again"}));

TEST(RegionPrompt, CommaEndsTheAnswer) {
  // "3,1": the answer is "3", so OTHER asks for the two file names.
  ScriptRun run = runScript("3,1\n{snap names}");
  EXPECT_EQ(run["names"].row(14), " NETWORK DATA   FILE NAME (with .net extension):?");
}

TEST(RegionPrompt, AnswerFourLeavesTheTitleScreenStanding) {
  ScriptRun run = runScript("4\n");
  const Snap& screen = run["final"];
  EXPECT_EQ(screen.row(13),
            " SPRING REGION AFRICA (1)   SPRING REGION ASIA (2)   OTHER (3)   END(4) ? 4");
  EXPECT_EQ(run.log.back(), "end");
}

TEST(OtherRegion, SameNameTwiceBeepsOnceAndEndsAfterTheFilesLine) {
  ScriptRun run = runScript("3\nX.NET\nX.NET\n");
  const Snap& screen = run["final"];
  EXPECT_EQ(screen.row(14), " NETWORK DATA   FILE NAME (with .net extension):? X.NET");
  EXPECT_EQ(screen.row(15), " TRAFFIC MATRIX FILE NAME (with .tra extension):? X.NET");
  EXPECT_EQ(screen.row(16), "        REGION  OTHER FILES: X.NET X.NET");
  EXPECT_EQ(run.beeps(), 1);
  EXPECT_EQ(screen.cursorRow, 18);
}

TEST(OtherRegion, LongNamesMoveWholePiecesToTheNextLine) {
  const std::string longName(60, 'A');
  TempDirectory data;
  data.write(longName, tinyNetwork);
  data.write("B", tinyTraffic);
  ScriptRun run = runScript("3\n" + longName + "\nb\n{snap loaded}", data.path());
  const Snap& screen = run["loaded"];
  // The 60-character name does not fit after " ...FILES: " and starts a new row; the
  // screen has scrolled by five rows since (the typed name took two rows of its prompt).
  EXPECT_EQ(screen.row(11), "        REGION  OTHER FILES:");
  EXPECT_EQ(screen.row(12), longName + " b");
  EXPECT_EQ(screen.row(13), "");
  EXPECT_EQ(screen.row(14), " NUMBER OF NODES LINKS POLYGONS :   2   1   0");
}

TEST(OtherRegion, NamesThatDifferInCaseReadTheSameFileAndPassTheGuard) {
  TempDirectory data;
  data.write("R.NET", tinyNetwork);
  ScriptRun run = runScript("3\nr.net\nR.NET\n", data.path());
  // Both loaders look the name up in upper case: the traffic loader reads the network
  // file, which is no traffic file, and the error report follows (two beeps, not the
  // guard's one).
  EXPECT_EQ(run.beeps(), 2);
  EXPECT_EQ(run["final"].row(13),
            " SPRING REGION AFRICA (1)   SPRING REGION ASIA (2)   OTHER (3)   END(4) ?");
}

TEST(Recovery, MissingFileReportsErrorBeepsTwiceAndRestarts) {
  TempDirectory data;
  data.write("ASIA.NET", readFile(sampleData() / "ASIA.NET"));
  data.write("ASIA.TRA", readFile(sampleData() / "ASIA.TRA"));
  ScriptRun run = runScript("1\n{snap restarted}2\n{snap asia}", data.path());
  EXPECT_EQ(run.beeps(), 2);
  const Snap& screen = run["restarted"];
  EXPECT_EQ(screen.row(2), "        ╔════════════════════════════════════════════════════════╗");
  EXPECT_EQ(screen.row(13),
            " SPRING REGION AFRICA (1)   SPRING REGION ASIA (2)   OTHER (3)   END(4) ?");
  EXPECT_EQ(screen.row(14), "");
  EXPECT_EQ(screen.cursorRow, 13);
  EXPECT_EQ(run["asia"].row(23), " TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K.");
}

TEST(SampleRegions, Regions1And2ComeFromTheSamplesWhenTheDataDirectoryHasNeitherFile) {
  TempDirectory empty;
  ScriptRun fromSamples = runScript("2\n{snap asia}", empty.path(), sampleData());
  EXPECT_EQ(fromSamples.beeps(), 0);
  EXPECT_EQ(fromSamples["asia"].row(23), " TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K.");

  // A directory that holds one of the two files is the region's: the other is missing.
  TempDirectory half;
  half.write("ASIA.NET", readFile(sampleData() / "ASIA.NET"));
  EXPECT_EQ(runScript("2\n4", half.path(), sampleData()).beeps(), 2);
  // Typed names stay relative to the data directory.
  EXPECT_EQ(runScript("3\nASIA.NET\nASIA.TRA\n4", empty.path(), sampleData()).beeps(), 2);
}

TEST(Recovery, ErrorReportStandsBelowTheLinesPrintedSoFar) {
  TempDirectory data;
  data.write("AFRICA.NET", tinyNetwork);
  data.write("AFRICA.TRA", "7.30,1,TINY\n1,1,2,5\n");  // ends before its end-of-data record
  const auto rows = screenAtFirstTone("1\n", data.path());
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[21], " STARTTIME:  7.30   NUMBER OF TRUCKS:  1  TEXT: TINY");
  // The report goes at the cursor: right after the trace group of the record it failed in.
  EXPECT_EQ(rows[22], "  1***** ERROR *****");
  EXPECT_EQ(rows[23], "");
}

TEST(Recovery, ManyFailedLoadsLeaveNoFileOpenAndAGoodRegionStillLoads) {
  TempDirectory data;
  data.write("SHORT.NET", "3,2,0\n60,50,40,30,20\n1,10,10,1,A\n");
  data.write("AFRICA.NET", readFile(sampleData() / "AFRICA.NET"));
  data.write("AFRICA.TRA", readFile(sampleData() / "AFRICA.TRA"));
  auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  std::string script;
  for (int i = 0; i < 1000; ++i) script += "3\nSHORT.NET\nX.TRA\n";
  script += "1\n{snap loaded}";
  const auto before = openFiles();
  ScriptRun run = runScript(script, data.path());
  EXPECT_EQ(openFiles(), before);
  EXPECT_EQ(run.beeps(), 2000);
  EXPECT_EQ(run["loaded"].row(23), " TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K.");
}

TEST(Loading, AfricaShowsEveryLoadingLineAndTheKeyPrompt) {
  ScriptRun run = runScript("1\n{snap loaded}");
  const Snap& screen = run["loaded"];
  // The trace has scrolled the top of the screen away; the last lines stand at the bottom.
  EXPECT_EQ(screen.row(21), " 12 12 12 12 12 12 12 88 TIMESTEPS: 82");
  EXPECT_EQ(screen.row(22), " 99");
  EXPECT_EQ(screen.row(23), " TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K.");
  EXPECT_EQ(screen.row(24), " PRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(screen.fg[23].substr(0, 28), std::string(27, '7') + "e");
  EXPECT_EQ(screen.cursorRow, 24);
  EXPECT_EQ(screen.cursorColumn, 28);
}

TEST(Loading, TinyRegionShowsEveryLineInOrder) {
  TempDirectory data;
  data.write("AFRICA.NET", tinyNetwork);
  data.write("AFRICA.TRA", tinyTraffic);
  ScriptRun run = runScript("1\n{snap loaded}", data.path());
  const Snap& screen = run["loaded"];
  const std::vector<std::string> expected{
      " SPRING REGION AFRICA FILES: AFRICA.NET AFRICA.TRA",
      "",
      " NUMBER OF NODES LINKS POLYGONS :   2   1   0",
      " NODES O.K.",
      " LINKS O.K.",
      " CREATE RETURN TRIPS",
      " RETURN TRIPS O.K.",
      "",
      " STARTTIME:  7.30   NUMBER OF TRUCKS:  1  TEXT: TINY",
      "  1 88 TIMESTEPS:  5",
      " 99",
      " TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K.",
      " PRESS ANY KEY TO CONTINUE",
  };
  // The last line stands on row 24: the screen has scrolled by as much as it needed.
  const int first = 24 - static_cast<int>(expected.size()) + 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(screen.row(first + static_cast<int>(i)), expected[i]) << "row " << first + i;
  }
  // The header's text field is 27 characters wide: "TINY" and 23 blanks.
  EXPECT_EQ(screen.rows[static_cast<std::size_t>(first + 7)].substr(48),
            "TINY" + std::string(28, ' '));
}

TEST(Menu, DrawsLabelTitleAndBoxAfterAKey) {
  ScriptRun run = runScript("1\nx{snap menu}");
  const Snap& menu = run["menu"];
  EXPECT_EQ(menu.row(1), "");
  EXPECT_EQ(menu.row(2), " SPRING REGION AFRICA");
  EXPECT_EQ(menu.row(4), " TRAFFIC SIMULATION OPTIONS");
  EXPECT_EQ(menu.row(7), " ╔════════════════════════════════════════════╗");
  EXPECT_EQ(menu.row(9), " ║  DISPLAY TRAFFIC IN NETWORK           <F>  ║");
  EXPECT_EQ(menu.row(12), " ║  LIST NETWORK DATA ON SCREEN          <L>  ║");
  EXPECT_EQ(menu.row(14), " ║  EXIT PROGRAMME                       <E>  ║");
  EXPECT_EQ(menu.row(16), " ╚════════════════════════════════════════════╝");
  EXPECT_EQ(menu.cursorRow, 17);
  EXPECT_EQ(menu.cursorColumn, 1);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(menu.bg[row - 1], std::string(80, '4'));
}

TEST(Menu, OtherKeysOnlyRedrawIt) {
  ScriptRun run = runScript("1\nx{snap menu}{Up}{F1}q7{snap again}");
  EXPECT_EQ(run["menu"].rows, run["again"].rows);
  EXPECT_EQ(run["menu"].cursorRow, run["again"].cursorRow);
}

TEST(Menu, ListingInEitherCaseThenTheMenuIsFreshlyDrawn) {
  ScriptRun run = runScript("1\nx{snap menu}l  {snap back}L{snap listed}");
  EXPECT_EQ(run["back"].rows, run["menu"].rows);
  EXPECT_EQ(run["listed"].row(1), " T A B L E   O F   L I N K S     SPRING REGION AFRICA");
}

TEST(Menu, ExitLeavesAnAllRedScreen) {
  ScriptRun run = runScript("1\nxe");
  const Snap& screen = run["final"];
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen.row(row), "");
    EXPECT_EQ(screen.bg[row - 1], std::string(80, '4'));
  }
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.cursorColumn, 1);
  EXPECT_EQ(run.log.back(), "end");
}

// A host whose user answers "1" and Enter, then types "x" and "E" while the program is
// busy loading (the program notices them only at its next look at the keyboard).
class TypingDuringLoading : public Host {
 public:
  KeyEvent takeKey(const Display& display, int) override {
    if (keys_.empty()) return KeyEvent::breakKey();
    std::string key = keys_.front();
    keys_.pop_front();
    screens.push_back(textSnapshot(display.text));
    return KeyEvent::key(key);
  }
  bool breakPending() override {
    if (keys_.empty() && !typed_) {
      typed_ = true;
      keys_ = {"x", "E"};
    }
    return false;
  }
  void queueTone(double, double) override {}
  double clockSeconds() override { return 0; }
  void waitUntil(const Display&, double) override {}
  void finish(const Display&) override {}

  std::vector<std::string> screens;  // as each key was taken

 private:
  std::deque<std::string> keys_{"1", "\r"};
  bool typed_ = false;
};

TEST(Menu, KeyTypedDuringLoadingIsTakenByTheCompletionWait) {
  auto display = std::make_unique<Display>();
  TypingDuringLoading host;
  TextConsole console(*display, host);
  Program program(console, DataDirectory(QXRUN_SOURCE_DIR "/data"));
  program.run();
  // "x" ended the wait after loading, so "E" reached the menu and ended the program.
  ASSERT_EQ(host.screens.size(), 4u);
  EXPECT_NE(host.screens[2].find(" TRAFFIC INPUT AND TRAFFIC MATRIX CREATION O.K. "),
            std::string::npos);
  EXPECT_EQ(host.screens[3].substr(0, host.screens[3].find('\n')), std::string(80, ' '));
  EXPECT_NE(host.screens[3].find(" SPRING REGION AFRICA"), std::string::npos);
}

TEST(Menu, AfterTheTrafficDisplayTheMenuIsYellowOnRedAgain) {
  std::string steps(100, ' ');
  ScriptRun run = runScript("1\nxF" + steps + "xE{snap menu}");
  const Snap& menu = run["menu"];
  EXPECT_EQ(menu.mode, "text");
  EXPECT_EQ(menu.row(9), " ║  DISPLAY TRAFFIC IN NETWORK           <F>  ║");
  EXPECT_EQ(menu.fgAt(9, 5), 'e');
  EXPECT_EQ(menu.bgAt(9, 5), '4');
  std::vector<std::string> modes;
  for (const std::string& event : run.log) {
    if (event == "graphics" || event == "text") modes.push_back(event);
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"graphics", "text"}));
}

TEST(Break, EndsTheProgramAtOnceDuringALineEntry) {
  ScriptRun run = runScript("12{Break}1\n");
  EXPECT_EQ(run["final"].row(13),
            " SPRING REGION AFRICA (1)   SPRING REGION ASIA (2)   OTHER (3)   END(4) ? 12");
  EXPECT_EQ(run.log, (std::vector<std::string>{"snap final", "end"}));
}

}  // namespace
}  // namespace qx::test
