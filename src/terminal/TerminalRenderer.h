#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/Display.h"

namespace qx {

// How colours reach the terminal: exact 24-bit values, or the 16 ANSI colours (whose
// shades the terminal's own palette decides).
enum class ColourDepth { ansi16, trueColour };

// The depth a terminal takes: 24-bit when $COLORTERM says truecolor or 24bit or the
// terminal description has 2^24 colours (`terminfoColours`, -1 when unknown).
ColourDepth colourDepthOf(const char* colorTerm, int terminfoColours);

// The ANSI colour number (0 to 7) of colour number 0 to 7 (the low three bits of any colour
// number): the two orders have blue and red, cyan and brown in swapped places.
int ansiOfColour(int colour);

// The SGR sequence that selects foreground `foreground` and background `background`
// (colour numbers 0 to 15).
std::string sgrOf(int foreground, int background, ColourDepth depth);

// One character cell of the terminal.
struct TerminalCell {
  char32_t character = U' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;

  bool operator==(const TerminalCell&) const = default;
};

// A whole terminal screen as it should look: cells row by row, and the cursor (rows and
// columns from 1) when it is shown.
struct TerminalFrame {
  int width = 0;
  int height = 0;
  std::vector<TerminalCell> cells;
  bool cursorVisible = false;
  int cursorRow = 1;
  int cursorColumn = 1;

  TerminalFrame() = default;
  TerminalFrame(int width, int height, TerminalCell fill = {})
      : width(width), height(height), cells(static_cast<std::size_t>(width) * height, fill) {}

  TerminalCell& at(int row, int column) {
    return cells[static_cast<std::size_t>(row - 1) * width + (column - 1)];
  }
  const TerminalCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row - 1) * width + (column - 1)];
  }
};

// The smallest terminal that shows the 80 x 25 screen.
inline constexpr int minimumTerminalWidth = 80;
inline constexpr int minimumTerminalHeight = 25;

// The frame that asks for a larger terminal, on one line.
TerminalFrame tooSmallFrame(int width, int height);

// The text screen centred in a terminal of at least 80 x 25 cells, the rest in the border
// colour, the cursor at the console's cursor.
TerminalFrame textFrame(const TextScreen& screen, const TextCursor& cursor, int width, int height);

// Writes `status` (UTF-8) in white on black on the row under the text screen that
// textFrame centred in `frame`, from the screen's first column, when there is such a row.
void putStatusLine(TerminalFrame& frame, std::string_view status);

// Shrinks the `sourceWidth` x `sourceHeight` rectangle at (`sourceX`, `sourceY`) of the
// 640 x 480 picture to `width` x `height` blocks. A block shows the most frequent lit
// (non-zero) colour among the pixels it covers, the higher colour number on a tie, and
// black only when all of them are black: so one-pixel lines and small markers stay visible
// at any size.
std::vector<std::uint8_t> downscalePicture(const GraphicsSurface::Picture& picture, int sourceX,
                                           int sourceY, int sourceWidth, int sourceHeight,
                                           int width, int height);

// What a text cell of the graphics screen shows, from the screen's record of its cells: the
// character and colour (background 0) of one the console wrote, a blank for a black cell or
// a character whose glyph shows nothing, or nullopt for a cell that holds a drawing (or lies
// outside the 80 x 25 grid).
std::optional<TextCell> graphicsTextCell(const GraphicsSurface& graphics, int row, int column);

// How the graphics screen is laid out in the terminal. Text columns `bandFirstColumn` to
// 80 of the graphics screen's text grid (a side panel of plain text on black) are shown as
// text, one terminal cell per text cell; the picture to their left is shrunk into
// `mapWidth` x `mapHeight` half-cell blocks. Without a text band the whole picture is
// shrunk (`bandFirstColumn` 0).
struct GraphicsLayout {
  int bandFirstColumn = 0;
  int mapWidth = 0;   // terminal columns
  int mapHeight = 0;  // half rows: two blocks per terminal row
  int left = 1;       // terminal column and row of the top left of it all
  int top = 1;
};

// The first text column from which every text cell to the right edge is blank or one
// glyph, and nothing is lit below the text grid; 0 when that band is narrower than
// `minimumBandColumns` or takes the whole screen.
int textBandStart(const GraphicsSurface& graphics);
inline constexpr int minimumBandColumns = 8;

GraphicsLayout graphicsLayout(int bandFirstColumn, int width, int height);

// The graphics screen in a terminal of at least 80 x 25 cells: the picture in upper half
// blocks (foreground the upper pixel, background the lower), the text band as characters,
// no cursor. Without `textBand` (as without a font) the whole picture is shrunk.
TerminalFrame graphicsFrame(const GraphicsSurface& graphics, bool textBand, int width, int height);

// The bytes that turn the terminal from showing `shown` into showing `wanted`: only the
// cells that differ, each run of neighbouring cells with one cursor move, a colour change
// only where the colours change; then the cursor. Every cell is written when `shown` is
// nullptr or of another size. Empty when nothing changes.
std::string frameUpdate(const TerminalFrame* shown, const TerminalFrame& wanted, ColourDepth depth);

// The picture the user sees, kept between updates so that each update writes only what
// changed.
class TerminalRenderer {
 public:
  explicit TerminalRenderer(ColourDepth depth) : depth_(depth) {}

  // The bytes that bring the terminal (`width` x `height`) up to date with `display`.
  std::string update(const Display& display, int width, int height);

  // The terminal has lost its contents (resized, or given back for a while): the next
  // update writes every cell.
  void invalidate() { shown_.reset(); }

  // A line (UTF-8) shown under the centred text screen where the terminal has a row to
  // spare; empty for none. The screen itself stays exactly as it is.
  void setStatus(std::string status) { status_ = std::move(status); }

  ColourDepth depth() const { return depth_; }

 private:
  TerminalFrame compose(const Display& display, int width, int height);

  ColourDepth depth_;
  std::string status_;
  std::optional<TerminalFrame> shown_;
};

}  // namespace qx
