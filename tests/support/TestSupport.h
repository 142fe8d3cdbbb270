#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "screen/Font.h"
#include "screen/GraphicsSurface.h"

namespace qx::test {

std::filesystem::path sourceDirectory();
// The bundled sample regions.
std::filesystem::path sampleData();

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

// Runs the qxrun binary with `arguments` (shell-quoted by the caller) in `directory`;
// gives the exit status, standard output and standard error.
struct CommandResult {
  int status = -1;
  std::string out, err;
};
CommandResult runQxrun(const std::string& arguments,
                       const std::filesystem::path& directory = sourceDirectory());

std::string readFile(const std::filesystem::path& path);

// The picture of a PNG snapshot as colour numbers (8-bit indexed), width and height.
struct PngPicture {
  int width = 0, height = 0;
  int bitDepth = 0;  // 8, or 4 for two pixels a byte (pixels holds a byte a pixel either way)
  std::vector<unsigned char> pixels;
  unsigned char at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
PngPicture readPng(const std::filesystem::path& path);

// Whether the tests run under AddressSanitizer, whose memory and address space are no
// measure of the program's own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

}  // namespace qx::test

namespace qx::test {

// The screen font the program uses, or nullptr where it is not installed.
const Font* screenFont();

// Text cells of the graphics screen: their characters (UTF-8; a blank cell as a blank, a
// cell holding a drawing as '?') and colours ('-' for a blank cell, '*' for a drawing).
struct CellText {
  std::string text;
  std::string colours;  // one hex digit per cell
};

}  // namespace qx::test
