#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/Display.h"
#include "terminal/CellPicture.h"
#include "terminal/PixelPicture.h"
#include "terminal/TerminalCell.h"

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

// The smallest terminal that shows the 80 x 25 screen: at 24 rows it goes without the row
// it can best spare (spareRow).
inline constexpr int minimumTerminalWidth = 80;
inline constexpr int minimumTerminalHeight = 24;

// In a terminal one row short of the screen's 25, the screen row that is not shown, so
// that no text is lost: row 25 when it is blank (`blank(row)`), else row 1 when that is
// blank, else the lowest blank row between them; the rows below it are shown one row up.
// Where every row holds text, row 24 gives way: row 25 is shown in its place.
template <typename Blank>
int spareRow(Blank blank) {
  if (blank(25)) return 25;
  if (blank(1)) return 1;
  for (int row = 24; row > 1; --row) {
    if (blank(row)) return row;
  }
  return 24;
}
// The terminal row (from 1) that shows screen row `row` when `spare` is not shown; 0 for
// `spare` itself. Without a spare row (0) every row is its own.
int foldedRow(int row, int spare);

// The frame that asks for a larger terminal, on one line.
TerminalFrame tooSmallFrame(int width, int height);

// The text screen centred in a terminal of at least 80 x 25 cells, the rest in the border
// colour, the cursor at the console's cursor.
TerminalFrame textFrame(const TextScreen& screen, const TextCursor& cursor, int width, int height);

// Writes `status` (UTF-8) in white on black on the row under the text screen that
// textFrame centred in `frame`, from the screen's first column, when there is such a row;
// where there is none and `overLastRow`, over the screen's last row shown instead (its 80
// columns black behind the text).
void putStatusLine(TerminalFrame& frame, std::string_view status, bool overLastRow = false);

// The text screen in a terminal of 24 rows: as textFrame would centre it in 25, without
// the row spareRow picks (a row is blank when it shows no character, whatever its colours,
// and holds no cursor).
TerminalFrame foldedTextFrame(const TextScreen& screen, const TextCursor& cursor, int width);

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
  int spareBandRow = 0;  // in a terminal of 24 rows, the text band's row not shown
};

// The first text column from which every text cell to the right edge is blank or one
// glyph, and nothing is lit below the text grid; 0 when that band is narrower than
// `minimumBandColumns` or takes the whole screen.
int textBandStart(const GraphicsSurface& graphics);
inline constexpr int minimumBandColumns = 8;

GraphicsLayout graphicsLayout(int bandFirstColumn, int width, int height);
// graphicsLayout for `graphics`, with the text band's spare row where the terminal is one
// row short of it.
GraphicsLayout graphicsLayoutOf(const GraphicsSurface& graphics, int bandFirstColumn, int width,
                                int height);

// The graphics screen in a terminal of at least 80 x 25 cells: the picture in block
// characters (cellPicture), the text band as characters, no cursor. Without `textBand` (as
// without a font) the whole picture is shrunk.
TerminalFrame graphicsFrame(const GraphicsSurface& graphics, bool textBand, int width, int height,
                            BlockSet blocks = BlockSet::quadrants);

// The bytes that turn the terminal from showing `shown` into showing `wanted`: only the
// cells that differ, each run of neighbouring cells with one cursor move, a colour change
// only where the colours change; then the cursor. Every cell is written when `shown` is
// nullptr or of another size. Empty when nothing changes.
std::string frameUpdate(const TerminalFrame* shown, const TerminalFrame& wanted, ColourDepth depth);

// The picture the user sees, kept between updates so that each update writes only what
// changed.
class TerminalRenderer {
 public:
  explicit TerminalRenderer(ColourDepth depth, BlockSet blocks = BlockSet::quadrants)
      : depth_(depth), blocks_(blocks) {}

  // The bytes that bring the terminal (`width` x `height`) up to date with `display`.
  std::string update(const Display& display, int width, int height);

  // From now on the graphics screen goes out in pixels (kitty or sixel) with the given
  // cell size in pixels (0 when unknown), or in cells (GraphicsProtocol::blocks).
  // `passthrough`: the kitty commands go out wrapped for tmux (tmuxPassthrough).
  void usePixels(GraphicsProtocol protocol, int cellWidth, int cellHeight, bool patches = true,
                 bool passthrough = false);
  void setCellSize(int cellWidth, int cellHeight) {
    if (pixels_) pixels_->setCellSize(cellWidth, cellHeight);
  }
  GraphicsProtocol protocol() const {
    return pixels_ ? pixels_->protocol() : GraphicsProtocol::blocks;
  }

  // The terminal has lost its contents (resized, or given back for a while): the next
  // update writes every cell and the whole picture.
  void invalidate() {
    shown_.reset();
    if (pixels_) pixels_->invalidate();
  }

  // A line (UTF-8) shown under the centred text screen where the terminal has a row to
  // spare; empty for none. The screen itself stays exactly as it is.
  void setStatus(std::string status) { status_ = std::move(status); }
  // Where the terminal has no row to spare under the screen (80 x 25 or 24 rows), the status
  // stands over the screen's last row shown while this is on.
  void showStatusOverLastRow(bool shown) { statusOverLastRow_ = shown; }
  bool statusOverLastRow() const { return statusOverLastRow_; }

  ColourDepth depth() const { return depth_; }

  // The pixel of the 640 x 480 graphics screen that terminal cell (`column`, `row`, from 1)
  // shows as the graphics screen was last drawn: the centre of what the cell covers, held to
  // the screen's edges. nullopt while no graphics screen is shown in a large enough terminal.
  std::optional<std::pair<int, int>> screenPixelOf(int column, int row) const;

 private:
  TerminalFrame compose(const Display& display, int width, int height);

  ColourDepth depth_;
  BlockSet blocks_;
  std::string status_;
  bool statusOverLastRow_ = false;
  std::optional<TerminalFrame> shown_;
  std::optional<PixelPicture> pixels_;
  bool passthrough_ = false;
  bool pixelsShown_ = false;   // the terminal shows the graphics screen in pixels
  GraphicsLayout cellLayout_;  // of the graphics screen last drawn in cells
  bool graphicsShown_ = false;
};

}  // namespace qx
