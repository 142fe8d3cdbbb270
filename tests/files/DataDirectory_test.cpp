#include "files/DataDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempDirectory.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectoryTest, LookupNameUpperCasesAndCuts) {
  EXPECT_EQ(DataDirectory::lookupName("africa.Net"), "AFRICA.NET");
  EXPECT_EQ(DataDirectory::lookupName("a\x84z/\x94-1_"), "A\x84Z/\x94-1_");  // only a to z
  EXPECT_EQ(DataDirectory::lookupName(std::string(300, 'x')), std::string(255, 'X'));
  EXPECT_EQ(DataDirectory::lookupName(""), "");
}

// Each component of the upper-cased name is matched without regard to case where it does
// not exist as written; the root is taken as given.
TEST(DataDirectoryTest, FindsFilesWhateverTheirCase) {
  test::TempDirectory dir;
  for (const char* file : {"africa.net", "Asia.Net", "OTHER.NET", "sub/Data.Tra", "twice/aBC",
                           "twice/Abc", "Mixed.Dir/inner/X.tra"}) {
    dir.write(file, "1\n");
  }
  const DataDirectory directory(dir.path());
  EXPECT_EQ(directory.root(), dir.path());

  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"AFRICA.NET", "africa.net"},
      {"africa.net", "africa.net"},
      {"Asia.net", "Asia.Net"},
      {"other.net", "OTHER.NET"},
      {"sub/data.tra", "sub/Data.Tra"},
      {"SUB/DATA.TRA", "sub/Data.Tra"},
      {"twice/abc", "twice/Abc"},  // the first of two matches in byte order
      {"mixed.dir/INNER/x.TRA", "Mixed.Dir/inner/X.tra"},
      {"sub", "sub"},
      {"missing.net", std::nullopt},
      {"sub/missing.tra", std::nullopt},
      {"africa.net/x", std::nullopt},  // a file is no directory
      {"", std::nullopt},
      {std::string("AFRICA.NET\0X", 12), std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    const std::optional<fs::path> found = directory.resolve(name);
    if (expected) {
      ASSERT_TRUE(found) << name;
      EXPECT_TRUE(fs::equivalent(*found, dir.path() / *expected)) << name << " -> " << *found;
      EXPECT_EQ(found->filename(), fs::path(*expected).filename()) << name;
    } else {
      EXPECT_FALSE(found) << name << " -> " << *found;
    }
  }
}

// A typed name may be absolute or climb out of the data directory; it is still upper-cased,
// so every component is found by its case-insensitive match.
TEST(DataDirectoryTest, AbsoluteAndParentNames) {
  test::TempDirectory dir;
  const fs::path file = dir.write("net/lower.net", "1\n");
  const DataDirectory directory(dir.path() / "net");

  const std::optional<fs::path> absolute = directory.resolve(file.string());
  ASSERT_TRUE(absolute);
  EXPECT_TRUE(fs::equivalent(*absolute, file));

  for (const std::string& parent :
       {std::string("../net/LOWER.NET"),
        "../../" + dir.path().filename().string() + "/net/./lower.net"}) {
    const std::optional<fs::path> climbed = directory.resolve(parent);
    ASSERT_TRUE(climbed) << parent;
    EXPECT_TRUE(fs::equivalent(*climbed, file)) << parent;
  }
}

TEST(DataDirectoryTest, NameIsCutTo255Characters) {
  test::TempDirectory dir;
  dir.write(std::string(255, 'a'), "1\n");
  const DataDirectory directory(dir.path());
  const std::optional<fs::path> found = directory.resolve(std::string(255, 'a') + "IGNORED");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename().string(), std::string(255, 'a'));
}

TEST(DataDirectoryTest, OddNamesNeverThrow) {
  test::TempDirectory dir;
  dir.write("a.net", "1\n");
  const DataDirectory directory(dir.path());
  const std::vector<std::string> names = {
      "/",
      ".",
      "..",
      "////",
      "\x01\x02\x7F",
      "a.net/",
      "./a.net",
      "a/./b",
      "\xFF\xFE\x80",
      std::string(10000, 'q'),
      "a.net/../..",
      "..\\a.net",
      "*",
      "?",
      std::string(1, '\0'),
      "/proc/self/fd/0/x",
      std::string(300, '/'),
  };
  for (const std::string& name : names) {
    EXPECT_NO_THROW((void)directory.resolve(name)) << name;
  }
  // A root that does not exist finds nothing.
  const DataDirectory nowhere(dir.path() / "no" / "such");
  EXPECT_FALSE(nowhere.resolve("A.NET"));
}

}  // namespace
}  // namespace qx
