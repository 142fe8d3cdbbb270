// Every way of reading a file gives what reading it item by item gives: the same values and
// texts, the same places, the same findings and failures, whatever the file holds and
// wherever its blocks end.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ReadingWays.h"
#include "TempDirectory.h"

namespace qx {
namespace {

class ReadingWaysTest : public ::testing::Test {
 protected:
  // Reads `content` every way, as `kinds` asks, and holds each to the plainest way.
  void expectTheSameEveryWay(const std::string& content, const std::string& kinds,
                             const std::string& what) {
    dir_.write("FILE.DAT", content);
    const DataDirectory directory(dir_.path());
    const std::size_t most = kinds.size();
    const std::vector<std::string> reference =
        test::readingTrace(directory, "FILE.DAT", test::itemByItem(), kinds, most);
    struct Way {
      const char* name;
      ItemReader::Way way;
    } ways[] = {
        {"plain runs ahead", test::plainRunsAhead()},
        {"blocks of 256 bytes on other cores", test::blocksOnOtherCores(256)},
        {"blocks of 1000 bytes on other cores", test::blocksOnOtherCores(1000)},
        {"blocks of 4 KiB on other cores", test::blocksOnOtherCores(4096)},
        {"blocks of 64 KiB on other cores", test::blocksOnOtherCores(65536)},
        {"the usual way", ItemReader::Way()},
    };
    for (const Way& way : ways) {
      const std::vector<std::string> trace =
          test::readingTrace(directory, "FILE.DAT", way.way, kinds, most);
      std::size_t same = 0;
      while (same < trace.size() && same < reference.size() && trace[same] == reference[same]) {
        ++same;
      }
      if (same == trace.size() && same == reference.size()) continue;
      ADD_FAILURE() << what << ", " << way.name << ": step " << same << " of " << reference.size()
                    << " is\n  " << (same < trace.size() ? trace[same] : "(missing)")
                    << "\nwhere one by one\n  "
                    << (same < reference.size() ? reference[same] : "(missing)");
    }
  }

  test::TempDirectory dir_;
};

// A line end of the file's kind, now and then another.
std::string lineEnd(std::mt19937& random, const std::string& usual, int oddOneIn) {
  if (oddOneIn == 0 || random() % static_cast<unsigned>(oddOneIn) != 0) return usual;
  const char* others[] = {"\n", "\r\n", "\r", "\n\r", "\n\n", "\r\n\r\n", " \n", "\t\n", ",\n"};
  return others[random() % std::size(others)];
}

// A number as files hold it, and now and then one that is not plain.
std::string number(std::mt19937& random, int oddOneIn) {
  if (oddOneIn != 0 && random() % static_cast<unsigned>(oddOneIn) == 0) {
    const char* odd[] = {"",
                         " 7",
                         "7 ",
                         "\t7",
                         "7\t8",
                         "1E3",
                         "+4",
                         "-",
                         ".",
                         "2.5.1",
                         "&H1F",
                         "WORD",
                         "\"9\"",
                         "12AB",
                         "1e40",
                         "-0",
                         "1234567890123456789",
                         "9007199254740993",
                         "5.",
                         ".25",
                         "-.5",
                         "\x1A"};
    return odd[random() % std::size(odd)];
  }
  switch (random() % 4) {
    case 0:
      return std::to_string(random() % 100);
    case 1:
      return std::to_string(random() % 1000000);
    case 2:
      return std::to_string(random() % 1000) + "." + std::to_string(random() % 10);
    default: {
      std::string text = "-";
      text += std::to_string(random() % 100000);
      text += '.';
      text += std::to_string(random() % 1000);
      return text;
    }
  }
}

TEST_F(ReadingWaysTest, TrafficFiles) {
  std::mt19937 random(35);
  for (const std::string usual : {"\n", "\r\n"}) {
    for (const int oddOneIn : {0, 400, 40}) {
      std::string content = "7.30,866,A DAY" + usual;
      std::string kinds = "NNT";
      for (int record = 0; record < 6000; ++record) {
        for (int item = 0; item < 4; ++item) {
          content += number(random, oddOneIn);
          content += item < 3 ? "," : lineEnd(random, usual, oddOneIn);
        }
        kinds += "NNNN";
      }
      content += "99,0,0,0" + usual;
      expectTheSameEveryWay(content, kinds + "NNNN",
                            "traffic file, odd one in " + std::to_string(oddOneIn));
    }
  }
}

// A file large enough to be read on other cores the usual way, in the usual blocks.
TEST_F(ReadingWaysTest, LargeTrafficFile) {
  std::mt19937 random(38);
  std::string content = "7.30,8665,A LONG DAY\r\n";
  std::string kinds = "NNT";
  while (content.size() < (ItemReader::Way().otherCoresFrom * 3) / 2) {
    for (int item = 0; item < 4; ++item) {
      content += number(random, 20000);
      content += item < 3 ? "," : lineEnd(random, "\r\n", 20000);
    }
    kinds += "NNNN";
  }
  expectTheSameEveryWay(content, kinds, "large traffic file");
}

TEST_F(ReadingWaysTest, NetworkFiles) {
  std::mt19937 random(36);
  for (const std::string usual : {"\r\n", "\n"}) {
    for (const int oddOneIn : {0, 300, 30}) {
      const int nodes = 2000, links = 3000;
      std::string content = std::to_string(nodes) + "," + std::to_string(links) + ",1" + usual +
                            "60,50,40,30,20" + usual;
      std::string kinds = "NNNNNNNN";
      for (int k = 1; k <= nodes; ++k) {
        content += std::to_string(k) + "," + number(random, oddOneIn) + "," +
                   number(random, oddOneIn) + "," + number(random, oddOneIn) + ",";
        // Names end at a comma or a line end; some are quoted, some hold blanks.
        const int form = static_cast<int>(random() % 8);
        content += form == 0   ? "\"QUOTED, " + std::to_string(k) + "\""
                   : form == 1 ? " NEW TOWN   "
                               : "FARM " + std::to_string(k);
        content += lineEnd(random, usual, oddOneIn);
        kinds += "NNNNT";
      }
      for (int k = 1; k <= links; ++k) {
        content += std::to_string(k) + "," + std::to_string(1 + random() % nodes) + "," +
                   std::to_string(1 + random() % nodes) + "," + number(random, oddOneIn) + "," +
                   std::to_string(1 + random() % 5) + lineEnd(random, usual, oddOneIn);
        kinds += "NNNNN";
      }
      content += "1,6,10,10,20,20,30,30" + usual + "trailing words" + usual;
      expectTheSameEveryWay(content, kinds + "NNNNNNNN",
                            "network file, odd one in " + std::to_string(oddOneIn));
    }
  }
}

// Files of anything the reader meets, asked for numbers and texts at random: separators of
// every kind, quotes, long items, Ctrl-Z, and files that end in the middle of an item.
TEST_F(ReadingWaysTest, HostileFiles) {
  std::mt19937 random(37);
  const std::vector<std::string> pieces = {"1",
                                           "23",
                                           "456789",
                                           "-7",
                                           "0.5",
                                           "12.25",
                                           ".5",
                                           "5.",
                                           "-0",
                                           ",",
                                           ",",
                                           ",",
                                           "\n",
                                           "\r\n",
                                           "\r",
                                           " ",
                                           "  ",
                                           "\t",
                                           "\"",
                                           "\"A,B\"",
                                           "TEXT",
                                           "NEW TOWN",
                                           "1E5",
                                           "&HFF",
                                           "\x1A",
                                           std::string(300, '7'),
                                           std::string(260, 'X'),
                                           "9007199254740993",
                                           "1234567890123456789",
                                           std::string("\0", 1)};
  for (int file = 0; file < 60; ++file) {
    std::string content;
    const int length = 200 + static_cast<int>(random() % 20000);
    const bool withCtrlZ = file % 10 == 0;
    while (static_cast<int>(content.size()) < length) {
      // Mostly plain numbers, so that runs are long and end at every kind of thing.
      const std::string& piece =
          random() % 3 == 0 ? pieces[random() % pieces.size()] : pieces[random() % 6];
      if (piece == "\x1A" && !withCtrlZ) continue;
      content += piece;
      if (random() % 2 == 0) content += ",";
    }
    std::string kinds;
    for (int i = 0; i < 20000; ++i) kinds += random() % 7 == 0 ? 'T' : 'N';
    expectTheSameEveryWay(content, kinds, "hostile file " + std::to_string(file));
  }
}

}  // namespace
}  // namespace qx
