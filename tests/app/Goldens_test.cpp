// A few screens kept as files under tests/goldens/, so that a change on screen shows as what
// changed: text screens and terminal cell pictures as text, compared line by line, and
// pictures as PNG, compared pixel by pixel. QXRUN_CAPTURE_GOLDENS=1 writes them afresh from
// the program instead of comparing (then `git diff tests/goldens` shows what changed).
//
// The text goldens (NAME.txt) are UTF-8, one line per row of cells:
//   - the rows of the screen, each cell's character (code page 437 as Unicode for a text
//     screen, the terminal's character for a cell picture);
//   - then, where the screen has colours, a line "-- foreground ..." and one line per row
//     with each cell's foreground colour number as one hex digit (0-f), and likewise a
//     line "-- background ..." and the background colours;
//   - for a text screen a last line "-- cursor at row R, column C; border colour B".
// A screen row has as many characters as the screen has columns; a "-- " line is shorter,
// so the two never mix.
//
// The picture goldens (NAME.png) are 8-bit indexed PNGs whose palette entry k is colour k,
// as the program writes its snapshots; only the colour numbers of the pixels are compared.
// On a difference the picture as it is now is written beside the expected one as
// NAME.actual.png (ignored by git).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptRun.h"
#include "TestSupport.h"
#include "base/CodePage437.h"
#include "console/TextConsole.h"
#include "headless/HeadlessHost.h"
#include "headless/KeyScript.h"
#include "program/Program.h"
#include "terminal/TerminalRenderer.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

fs::path goldenDirectory() {
  return sourceDirectory() / "tests" / "goldens";
}

bool capturing() {
  const char* value = std::getenv("QXRUN_CAPTURE_GOLDENS");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void writeWhole(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// How many characters of `text` (UTF-8) come before byte `bytes`.
std::size_t charactersBefore(const std::string& text, std::size_t bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
    count += (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80;
  }
  return count;
}

// Where each line stands in a text golden: "row 9" of the screen, "foreground row 9", or
// the "-- " line itself.
std::vector<std::string> placesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> places;
  std::string section;
  int row = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("-- foreground:") || line.starts_with("-- background:") ||
        line.starts_with("-- cursor ")) {
      section = line.substr(3, line.find_first_of(" :", 3) - 3) + " ";
      row = 0;
      places.push_back("line " + std::to_string(i + 1));
    } else {
      places.push_back(section + "row " + std::to_string(++row));
    }
  }
  return places;
}

// Compares `actual` with the golden text file `name`, line by line; a difference is told
// as the rows that differ, expected above actual, with the first differing column marked.
void expectGoldenText(const std::string& name, const std::string& actual) {
  const fs::path path = goldenDirectory() / name;
  if (capturing()) {
    writeWhole(path, actual);
    std::cout << "wrote " << path.string() << "\n";
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << path << " is missing; QXRUN_CAPTURE_GOLDENS=1 writes it";
  const std::vector<std::string> expected = linesOf(readFile(path));
  const std::vector<std::string> now = linesOf(actual);
  const std::vector<std::string> places = placesOf(expected.size() >= now.size() ? expected : now);
  const std::size_t lines = std::max(expected.size(), now.size());
  constexpr int shown = 8;
  std::ostringstream report;
  int differing = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string want = i < expected.size() ? expected[i] : "(no line)";
    const std::string got = i < now.size() ? now[i] : "(no line)";
    if (want == got) continue;
    if (++differing > shown) continue;
    std::size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    while (at > 0 && (static_cast<unsigned char>(want[at]) & 0xc0) == 0x80) --at;
    const std::size_t column = charactersBefore(want, at);
    report << "  " << places[i] << ", column " << column + 1 << ":\n"
           << "    expected |" << want << "|\n"
           << "    actual   |" << got << "|\n"
           << "              " << std::string(column, ' ') << "^\n";
  }
  if (differing == 0) return;
  ADD_FAILURE() << path.string() << ": " << differing << " of " << lines
                << " lines differ from the screen as it is now\n"
                << report.str()
                << (differing > shown
                        ? "  ... and " + std::to_string(differing - shown) + " more lines\n"
                        : std::string())
                << "QXRUN_CAPTURE_GOLDENS=1 writes the goldens afresh when the change is meant.";
}

// Compares the picture of the PNG file `actualFile` with the golden picture `name`.png,
// pixel by pixel; on a difference `name`.actual.png is that picture.
void expectGoldenPicture(const std::string& name, const fs::path& actualFile) {
  const fs::path path = goldenDirectory() / (name + ".png");
  const fs::path actualCopy = goldenDirectory() / (name + ".actual.png");
  std::error_code ignored;
  fs::remove(actualCopy, ignored);
  if (capturing()) {
    fs::copy_file(actualFile, path, fs::copy_options::overwrite_existing);
    std::cout << "wrote " << path.string() << "\n";
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << path << " is missing; QXRUN_CAPTURE_GOLDENS=1 writes it";
  const PngPicture expected = readPng(path);
  const PngPicture actual = readPng(actualFile);
  std::ostringstream report;
  if (expected.width != actual.width || expected.height != actual.height) {
    report << "the picture is " << actual.width << " x " << actual.height << " pixels, not "
           << expected.width << " x " << expected.height;
  } else {
    long differing = 0;
    int firstX = -1, firstY = -1, left = actual.width, right = -1, top = actual.height, bottom = -1;
    for (int y = 0; y < actual.height; ++y) {
      for (int x = 0; x < actual.width; ++x) {
        if (expected.at(x, y) == actual.at(x, y)) continue;
        if (differing++ == 0) firstX = x, firstY = y;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    if (differing == 0) return;
    report << differing << " of " << actual.width * actual.height << " pixels differ, all within x "
           << left << " to " << right << ", y " << top << " to " << bottom << "; the first at x "
           << firstX << ", y " << firstY << ": colour " << int{expected.at(firstX, firstY)}
           << " expected, " << int{actual.at(firstX, firstY)} << " now";
  }
  fs::copy_file(actualFile, actualCopy, fs::copy_options::overwrite_existing);
  ADD_FAILURE() << path.string() << ": " << report.str()
                << "\nthe picture as it is now: " << actualCopy.string()
                << "\nQXRUN_CAPTURE_GOLDENS=1 writes the goldens afresh when the change is meant.";
}

constexpr char hexDigits[] = "0123456789abcdef";

// A text screen of a snapshot in the text goldens' form.
std::string textScreen(const Snap& snap) {
  std::string text;
  for (const std::string& row : snap.rows) text += row + "\n";
  text += "-- foreground: each cell's colour number in hex\n";
  for (const std::string& row : snap.fg) text += row + "\n";
  text += "-- background: each cell's colour number in hex\n";
  for (const std::string& row : snap.bg) text += row + "\n";
  text += "-- cursor at row " + std::to_string(snap.cursorRow) + ", column " +
          std::to_string(snap.cursorColumn) + "; border colour " + std::to_string(snap.border) +
          "\n";
  return text;
}

// A terminal's cells in the text goldens' form.
std::string cellScreen(const TerminalFrame& frame) {
  std::string text;
  for (int row = 1; row <= frame.height; ++row) {
    for (int column = 1; column <= frame.width; ++column) {
      appendUtf8(text, frame.at(row, column).character);
    }
    text += '\n';
  }
  auto colours = [&](auto colourOf) {
    for (int row = 1; row <= frame.height; ++row) {
      for (int column = 1; column <= frame.width; ++column) {
        text += hexDigits[colourOf(frame.at(row, column)) & 15];
      }
      text += '\n';
    }
  };
  text += "-- foreground: each cell's colour number in hex\n";
  colours([](const TerminalCell& cell) { return cell.foreground; });
  text += "-- background: each cell's colour number in hex\n";
  colours([](const TerminalCell& cell) { return cell.background; });
  return text;
}

// The program run from a key script as `--keys` runs it, keeping at each snapshot the
// cells a terminal of 80 x 25 shows of the graphics screen; the snapshot files go to
// `snapDirectory`.
class TerminalCellsHost : public HeadlessHost {
 public:
  TerminalCellsHost(const KeyScript& script, const fs::path& snapDirectory)
      : HeadlessHost(script, snapDirectory.string(), ""), script_(script) {}

  KeyEvent takeKey(const Display& display, int timeoutMs) override {
    while (!script_.atEnd() && script_.peek().type == ScriptStep::Type::snap) {
      frames[script_.take().text] =
          graphicsFrame(display.graphics, true, 80, 25, BlockSet::quadrants);
    }
    if (!script_.atEnd()) script_.take();
    return HeadlessHost::takeKey(display, timeoutMs);
  }

  std::map<std::string, TerminalFrame> frames;

 private:
  KeyScript script_;
};

TEST(Goldens, TextScreensOfTheProgram) {
  // The options menu of AFRICA, and the link listing's second page, which has scrolled the
  // first one up and ends the table.
  const ScriptRun run = runScript("1\nx{snap menu}L {snap links}");
  expectGoldenText("africa-menu.txt", textScreen(run["menu"]));
  expectGoldenText("africa-links-page2.txt", textScreen(run["links"]));
}

TEST(Goldens, TrafficDisplayInTheTerminalAndInPixels) {
  const Font* font = screenFont();
  if (font == nullptr) GTEST_SKIP() << "the screen font is not installed";
  // AFRICA's traffic display at time point 41: the map in the terminal's block characters
  // beside the panel as text, and the whole screen as a picture.
  TempDirectory snaps;
  const KeyScript script("1\nxF" + std::string(40, ' ') + "{snap map}");
  std::map<std::string, TerminalFrame> frames;
  {
    TerminalCellsHost host(script, snaps.path());
    auto display = std::make_unique<Display>();
    display->graphics.setFont(font);
    TextConsole console(*display, host);
    Program program(console, DataDirectory(sampleData()));
    program.run();
    host.finish(*display);
    frames = std::move(host.frames);
  }
  ASSERT_EQ(frames.count("map"), 1u);
  expectGoldenText("africa-tp41-cells.txt", cellScreen(frames["map"]));
  expectGoldenPicture("africa-tp41", snaps.path() / "map.png");
}

TEST(Goldens, ViewerAtATimePointWithATruckSelected) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  // ASIA in the viewer at time point 30 with truck 2 selected: its row marked in the list,
  // its route drawn on the map.
  TempDirectory snaps;
  const fs::path keys = snaps.write("view.keys", "30\n{Tab}{Tab}{snap asia}");
  const CommandResult result =
      runQxrun("view '" + (sampleData() / "ASIA.NET").string() + "' '" +
               (sampleData() / "ASIA.TRA").string() + "' --keys '" + keys.string() +
               "' --snap-dir '" + snaps.path().string() + "'");
  ASSERT_EQ(result.status, 0) << result.err;
  expectGoldenText("asia-viewer-tp30.txt", readFile(snaps.path() / "asia.txt"));
  expectGoldenPicture("asia-viewer-tp30", snaps.path() / "asia.png");
}

}  // namespace
}  // namespace qx::test
