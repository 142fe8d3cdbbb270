// Running the whole program in-process from a key script, with the headless host, and
// reading its snapshots back. It needs the program and the headless host together, so only
// the tests of the app floor use it.

#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "screen/GraphicsSurface.h"

namespace qx::test {

// Text cells of the graphics screen: their characters (UTF-8; a blank cell as a blank, a
// cell holding a drawing as '?') and colours ('-' for a blank cell, '*' for a drawing).
struct CellText {
  std::string text;
  std::string colours;  // one hex digit per cell
};

// One snapshot of a scripted run, read back from the files the program wrote.
struct Snap {
  std::string mode;  // "text" or "graphics"
  int cursorRow = 0, cursorColumn = 0;
  int border = 0;
  std::vector<std::string> rows;  // text mode: 25 rows of 80 characters, UTF-8
  std::vector<std::string> fg;    // text mode: 25 rows of 80 hex digits
  std::vector<std::string> bg;
  std::filesystem::path png;
  // Graphics mode: the graphics screen's record of its cells, row by row.
  std::vector<GraphicsCell> cells;

  // Row `row` (from 1), with trailing blanks removed.
  std::string row(int row) const;
  char fgAt(int row, int column) const { return fg[row - 1][column - 1]; }
  char bgAt(int row, int column) const { return bg[row - 1][column - 1]; }
  // Graphics mode: `count` text cells from `row`, `column` as the screen recorded them.
  struct CellText cellText(int row, int column, int count) const;
};

// The outcome of running the whole program in-process from a key script, as `--keys`
// runs it: the snapshots by name (the final one as "final") and the event log.
struct ScriptRun {
  std::map<std::string, Snap> snaps;
  std::vector<std::string> log;
  std::shared_ptr<TempDirectory> files;  // where the snapshots are
  int beeps() const;
  const Snap& operator[](const std::string& name) const;
};

// `samples`: where the regions 1 and 2 come from when the data directory lacks them.
ScriptRun runScript(const std::string& script,
                    const std::filesystem::path& dataDirectory = sampleData(),
                    const std::optional<std::filesystem::path>& samples = std::nullopt);

}  // namespace qx::test
