// Text from outside (file names, key scripts, arguments) that holds terminal controls must
// reach standard error and the text outputs escaped, and the JSON outputs as valid UTF-8.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TinyRegion.h"
#include "base/Printable.h"

namespace qx {
namespace {

using test::runQxrun;
using test::TempDirectory;

// Every hostile form: OSC 52 (the clipboard) ended by BEL, OSC 0 (the title) ended by ST,
// CSI as a C1 character in UTF-8 and as a raw byte, DEL.
const std::vector<std::string> hostileNames = {
    "N\x1b]52;C;RKLMRQ==\a",
    "T\x1b]0;OWNED\x1b\\",
    "C\xc2\x9b"
    "31M",
    "R\x9b"
    "31M",
    "D\x7f",
};

// The shell-quoted form of `text`: single quotes let every byte but NUL through.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// True when `text` holds no terminal control: every byte is printable or a line feed and
// the whole is valid UTF-8 without C1 characters.
bool terminalSafe(const std::string& text) {
  std::string lines = text;
  for (char& c : lines) c = c == '\n' ? ' ' : c;
  return printable(lines) == lines;
}

TEST(HostileText, NeverReachesTheTerminalRaw) {
  for (const std::string& hostile : hostileNames) {
    SCOPED_TRACE(printable(hostile));
    TempDirectory dir;
    dir.write(hostile + ".NET", test::tinyNetwork);
    dir.write(hostile + ".TRA", test::tinyTraffic);
    dir.write("BAD.KEYS", "1\n{x" + hostile + "}");
    const std::string net = quoted(hostile + ".NET"), tra = quoted(hostile + ".TRA");
    const std::string missing = quoted(hostile + "MISSING.NET");
    struct Run {
      std::string arguments;
      bool toStandardOutput;  // where the name shows; else standard error
    };
    const Run runs[] = {
        {"network " + missing, false},
        {"schedule " + net + " " + missing, false},
        {"report " + missing + " " + tra + " --out page.html", false},
        {"render " + missing + " " + tra + " --out frames", false},
        {"view " + missing + " " + tra + " --keys BAD.KEYS", false},
        {"check " + net + " " + tra, true},    // findings and the summary
        {"check " + missing, true},            // the failure as a finding
        {"--keys BAD.KEYS", false},            // the key script's error
        {"--bogus" + quoted(hostile), false},  // usage errors
        {"report " + net + " " + tra + " --out " + quoted(hostile + "/NO/page.html"), false},
    };
    for (const Run& run : runs) {
      SCOPED_TRACE(printable(run.arguments));
      const test::CommandResult result = runQxrun(run.arguments, dir.path());
      const std::string& shown = run.toStandardOutput ? result.out : result.err;
      EXPECT_NE(shown.find("\\x"), std::string::npos) << printable(shown);
      EXPECT_TRUE(terminalSafe(result.out)) << printable(result.out);
      EXPECT_TRUE(terminalSafe(result.err)) << printable(result.err);
    }
    // JSON escapes as JSON does: controls as \u00XX, a byte that is not UTF-8 as U+FFFD.
    for (const std::string& file : {net + " " + tra, missing}) {
      const test::CommandResult json = runQxrun("check --format json " + file, dir.path());
      EXPECT_TRUE(terminalSafe(json.out)) << printable(json.out);
      EXPECT_EQ(json.out.find("\\x"), std::string::npos) << printable(json.out);
    }
  }
}

TEST(HostileText, ALabelFromAFileNameShowsWhatCodePage437LacksAsAQuestionMark) {
  TempDirectory dir;
  const std::string name = "T\xc5\x8cKY\xc5\x8c\xff";  // Ō is not in code page 437
  dir.write(name + ".NET", test::tinyNetwork);
  dir.write(name + ".TRA", test::tinyTraffic);
  const std::string files = quoted(name + ".NET") + " " + quoted(name + ".TRA");
  const test::CommandResult report = runQxrun("report " + files + " --out page.html", dir.path());
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(test::readFile(dir.path() / "page.html").find("\"T?KY??.NET\""), std::string::npos);
  const test::CommandResult render = runQxrun("render " + files + " --out frames", dir.path());
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "frames" / "tp100.png"));
  // A label given on the command line is the user's own text: it must be code page 437.
  const test::CommandResult given =
      runQxrun("report " + files + " --out given.html --label " + quoted(name), dir.path());
  EXPECT_EQ(given.status, 2);
  EXPECT_EQ(given.err, "qxrun: the label has a character that code page 437 does not have\n");
}

TEST(HostileText, JsonFileNamesAreValidUtf8) {
  TempDirectory dir;
  dir.write("N\xff\x9b.NET", test::tinyNetwork);
  const test::CommandResult json = runQxrun("check --format json 'N\xff\x9b.NET'", dir.path());
  EXPECT_NE(json.out.find("\"file\":\"N\xef\xbf\xbd\xef\xbf\xbd.NET\""), std::string::npos)
      << json.out;
  const test::CommandResult c1 =
      runQxrun("check --format json 'N\xc2\x9b\x1b\x7f.NET'", dir.path());
  EXPECT_NE(c1.out.find("\"file\":\"N\\u009b\\u001b\\u007f.NET\""), std::string::npos) << c1.out;
}

}  // namespace
}  // namespace qx
