// No output may replace a file the same run reads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "TinyRegion.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runQxrun;

// Runs the qxrun program on command lines where a file to be written is also a file to be read,
// and checks that it refuses. Each case gets a directory of its own, holding inputs under several
// names, some of them hard links to one file. The command must fail with one line naming the
// output and the input, and afterwards the directory must hold the same files with the same
// contents.
TEST(OutputOverInput, EveryWriterRefusesToReplaceAnInput) {
  struct Case {
    std::string arguments;
    std::string refusal;  // the start of the one line on standard error
  };
  // Both names in a refusal are spelled as the command gave them, so r.net and R.NET can meet in
  // one line though they are the same file here.
  const Case cases[] = {
      {"--keys k.keys --log k.keys", "qxrun: k.keys: would overwrite the input k.keys"},
      {"--keys k.keys --log linked.log", "qxrun: linked.log: would overwrite the input k.keys"},
      {"--keys k.keys --log ASIA.TRA", "qxrun: ASIA.TRA: would overwrite the input ASIA.TRA"},
      {"--keys shot.txt", "qxrun: ./shot.txt: would overwrite the input shot.txt"},
      {"--keys k.keys --snap-dir sub --font sub/final.png",
       "qxrun: sub/final.png: would overwrite the input sub/final.png"},
      {"view r.net R.TRA --keys k.keys --log R.NET",
       "qxrun: R.NET: would overwrite the input r.net"},
      {"view R.NET R.TRA --keys k.keys --log l.log --font sub/final.png",
       "qxrun: l.log: would overwrite the input sub/final.png"},
      {"render r.net r.tra --out frames --gif R.NET",
       "qxrun: R.NET: would overwrite the input r.net"},
      {"render R.NET tp007.png --out .", "qxrun: ./tp007.png: would overwrite the input tp007.png"},
      {"render R.NET R.TRA --out frames --gif font.psf --font font.psf",
       "qxrun: font.psf: would overwrite the input font.psf"},
      {"report R.NET r.tra --out R.TRA", "qxrun: R.TRA: would overwrite the input r.tra"},
      {"report R.NET R.TRA --out hard.html", "qxrun: hard.html: would overwrite the input R.NET"},
      {"report R.NET R.TRA tp007.png --out tp007.png",
       "qxrun: tp007.png: would overwrite the input tp007.png"},
      {"import hard.html --out R.NET", "qxrun: R.NET: would overwrite the input hard.html"},
      {"plan R.NET tp007.png --capacity 9 --out hard.html",
       "qxrun: hard.html: would overwrite the input R.NET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Made anew for each case, so a file damaged by one command can't change the result of the
    // next.
    test::TempDirectory dir;
    // The snap is named shot, so a run writes shot.txt; the case that uses shot.txt as its key
    // script therefore collides with itself.
    const std::string keys = "{snap shot}1\n";
    dir.write("R.NET", test::tinyNetwork);
    dir.write("R.TRA", test::tinyTraffic);
    dir.write("k.keys", keys);
    dir.write("shot.txt", keys);
    // Traffic data under the name of a rendered frame: with "--out ." the frame tp007.png would
    // land on it.
    dir.write("tp007.png", test::tinyTraffic);
    dir.write("font.psf", "not a font");
    // The program reads its font before it looks at its outputs: these two are real fonts.
    const std::string font = readFile("/usr/share/consolefonts/default8x16.psf.gz");
    dir.write("sub/final.png", font);
    dir.write("l.log", "a log");
    // A hard link shares no part of its name with the input, so comparing paths alone would not
    // find these collisions.
    ASSERT_EQ(::link((dir.path() / "k.keys").c_str(), (dir.path() / "linked.log").c_str()), 0);
    ASSERT_EQ(::link((dir.path() / "R.NET").c_str(), (dir.path() / "hard.html").c_str()), 0);
    ASSERT_EQ(::link((dir.path() / "R.TRA").c_str(), (dir.path() / "ASIA.TRA").c_str()), 0);
    ASSERT_EQ(::link((dir.path() / "sub/final.png").c_str(), (dir.path() / "l.log.x").c_str()), 0);
    // link() fails when the new name exists, so the link is made as l.log.x and then renamed over
    // l.log.
    fs::rename(dir.path() / "l.log.x", dir.path() / "l.log");  // l.log is now the font
    const test::CommandResult result = runQxrun(c.arguments, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with(c.refusal)) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // Nothing was written: every input is as it was and no output or temporary appeared.
    EXPECT_EQ(readFile(dir.path() / "R.NET"), test::tinyNetwork);
    EXPECT_EQ(readFile(dir.path() / "R.TRA"), test::tinyTraffic);
    EXPECT_EQ(readFile(dir.path() / "k.keys"), keys);
    EXPECT_EQ(readFile(dir.path() / "shot.txt"), keys);
    EXPECT_EQ(readFile(dir.path() / "tp007.png"), test::tinyTraffic);
    EXPECT_EQ(readFile(dir.path() / "font.psf"), "not a font");
    EXPECT_EQ(readFile(dir.path() / "sub/final.png"), font);
    EXPECT_FALSE(fs::exists(dir.path() / "frames"));
    // Counts the top level only: six plain inputs, l.log, the three links linked.log, hard.html
    // and ASIA.TRA, and the directory sub make 11. A leftover temporary would make it 12.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) entries += entry.exists();
    EXPECT_EQ(entries, 11);
  }
}

}  // namespace
}  // namespace qx
