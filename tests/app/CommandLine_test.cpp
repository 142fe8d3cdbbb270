// The qxrun command line as scripts and users meet it: help and usage, scripted runs and
// their snapshots, and the exit statuses and messages of its errors.

#include <sys/wait.h>

#include <cstdlib>

#include <regex>

#include "BatchSupport.h"

namespace qx::test {
namespace {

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
    const std::string line = "cd '" + scratch.path().string() + "' && " + command + " 2>err";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(readFile(scratch.path() / "err"), message);
  }
}

TEST(CommandLine, HelpAndVersion) {
  for (const char* form : {"--help", "-h", "--mute --help", "--bogus -h"}) {
    SCOPED_TRACE(form);
    const CommandResult help = runQxrun(form);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: qxrun [--ui auto|window|terminal|headless]"))
        << help.out;
    EXPECT_EQ(help.err, "");
  }
  const std::string help = runQxrun("--help").out;
  for (const char* word : {"--keys", "--snap-dir", "--log", "--strict", "network NETFILE",
                           "schedule", "check", "render", "--version", "COMMAND --help",
                           // the keys and what each exit status means
                           "F L E", "Ctrl+Break", "PrintScreen", "Exit status:", "\n  2 "}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  for (const std::string& line : linesOf(help)) EXPECT_LE(line.size(), 80u) << line;

  for (const char* form : {"--version", "-V", "--mute -V"}) {
    const CommandResult version = runQxrun(form);
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("qxrun [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(version.err, "");
  }
}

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
    if (!arguments.starts_with("view")) {
      EXPECT_NE(result.out.find("Options:\n  --"), std::string::npos) << result.out;
    }
    EXPECT_EQ(result.err, "");
  }
}

TEST(CommandLine, UsageErrorsExitWithStatus2AndOneLine) {
  struct Case {
    const char* what;
    std::string arguments;
    std::string message;  // after "qxrun: "
  };
  // Every scripted case asks for the log in events.log; snapshots would go to the current
  // directory.
  const std::string see = " (see qxrun --help)";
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
    const std::set<std::string> before = filesIn(scratch.path());
    const CommandResult result = runQxrun(c.arguments, scratch.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("qxrun: ").append(c.message).append("\n"));
    // Nothing was shown: no snapshot, no log.
    EXPECT_EQ(filesIn(scratch.path()), before);
  }
}

TEST(CommandLine, MissingSnapshotDirectoryIsMadeAndOptionsTakeEitherForm) {
  TempDirectory scratch;
  scratch.write("run.keys", "{snap title}4");
  const CommandResult result =
      runQxrun("--keys=run.keys --snap-dir=new/snaps --log events.log", scratch.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "new" / "snaps" / "title.txt"));
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "new" / "snaps" / "final.txt"));
  EXPECT_EQ(linesOf(readFile(scratch.path() / "events.log")),
            (std::vector<std::string>{"snap title", "snap final", "end"}));
}

TEST(CommandLine, ScriptedRunTellsEachFailureAndStrictEndsWithStatus1) {
  TempDirectory scratch;
  scratch.write("B.NET", "2,1,0\n60,50,40,30,20\n1,10,10,1,A\n2,20,10,1,B\n1,1,2,13.4,9\n");
  scratch.write("B.TRA", "7.30,1,T\n99,0,0,0\n");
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
    ASSERT_EQ(log.size(), 11u) << readFile(scratch.path() / "events.log");
    EXPECT_EQ(log[0], "failure nope.net: no such file");
    EXPECT_EQ(log[1], "beep");
    EXPECT_EQ(log[2], "beep");
    EXPECT_EQ(log[3], "failure B.NET:5:1: link 1 names speed class 9, which does not exist");
    EXPECT_EQ(log[6], "failure " + err[2].substr(7));
  }
  // A run without failures ends with 0 under --strict as well.
  scratch.write("ok.keys", "4");
  EXPECT_EQ(runQxrun("--keys ok.keys --strict", scratch.path()).status, 0);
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
  EXPECT_EQ(result.err, "qxrun: NOPE.NET: no such file\n");
  EXPECT_EQ(
      linesOf(readFile(scratch.path() / "events.log")),
      (std::vector<std::string>{"failure NOPE.NET: no such file", "beep", "beep", "snap loaded",
                                "graphics", "text", "snap menu", "snap final", "end"}));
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
