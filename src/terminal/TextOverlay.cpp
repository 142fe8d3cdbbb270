/*
 * Lays console text over the shrunken picture in four steps. It finds the smallest rectangle that
 * holds all text cells left of the band, copies it into lines of terminal cells, trims those lines
 * to the room the map has, and writes them centred where the text stood on the picture. The middle
 * is taken before trimming, so cutting lines does not shift the target. The frame is decided after
 * trimming, because it needs two more rows and columns.
 */
#include "terminal/TextOverlay.h"

#include <algorithm>
#include <vector>

#include "base/CodePage437.h"

namespace qx {
namespace {

constexpr TerminalCell blankCell{U' ', 7, 0};

bool isBlank(const TerminalCell& cell) {
  return cell.character == U' ';
}

}  // namespace

void putTextOverlay(TerminalFrame& frame, const GraphicsSurface& graphics,
                    const GraphicsLayout& layout) {
  const int lastColumn =
      layout.bandFirstColumn > 0 ? layout.bandFirstColumn - 1 : GraphicsSurface::textColumns;
  // The bounds start inside out, so the first text cell sets all four; lastRow still 0 means none
  // was found.
  int firstRow = GraphicsSurface::cellRows + 1, lastRow = 0;
  int firstColumn = lastColumn + 1, endColumn = 0;
  for (int row = 1; row <= GraphicsSurface::cellRows; ++row) {
    for (int column = 1; column <= lastColumn; ++column) {
      if (graphics.cell(row, column).content != GraphicsCell::Content::text) continue;
      firstRow = std::min(firstRow, row);
      lastRow = std::max(lastRow, row);
      firstColumn = std::min(firstColumn, column);
      endColumn = std::max(endColumn, column);
    }
  }
  // Two half blocks make one terminal row and an odd one counts as a whole row: a mapHeight of 45
  // gives 23 rows, fewer where the frame ends sooner.
  const int mapRows = std::min((layout.mapHeight + 1) / 2, frame.height - layout.top + 1);
  if (lastRow == 0 || mapRows <= 0 || layout.mapWidth <= 0) return;

  // The text as lines of cells; what was drawn over it since shows as blank.
  const Font* font = graphics.font();
  std::vector<std::vector<TerminalCell>> lines;
  for (int row = firstRow; row <= lastRow; ++row) {
    std::vector<TerminalCell>& line = lines.emplace_back();
    for (int column = firstColumn; column <= endColumn; ++column) {
      const GraphicsCell& cell = graphics.cell(row, column);
      // Black text, glyphs without a lit pixel and drawn cells become blanks, as does everything
      // when there is no font.
      const bool shows = cell.content == GraphicsCell::Content::text && cell.colour != 0 &&
                         font != nullptr && font->glyph(cell.character) != Font::Glyph{};
      line.push_back(shows ? TerminalCell{unicodeOfCp437(cell.character), cell.colour, 0}
                           : blankCell);
    }
  }
  auto blankLine = [](const std::vector<TerminalCell>& line) {
    return std::all_of(line.begin(), line.end(), isBlank);
  };
  auto blankColumn = [&](std::size_t column) {
    return std::all_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return isBlank(line[column]); });
  };
  // Where the text's middle lies on the picture, in terminal cells.
  const int sourceWidth = layout.bandFirstColumn > 0
                              ? (layout.bandFirstColumn - 1) * Font::glyphWidth
                              : GraphicsSurface::width;
  // Columns 21 to 40 have their middle at (20 + 40) / 2 = 30 glyph widths from the left edge.
  const long middleX = static_cast<long>(firstColumn - 1 + endColumn) * Font::glyphWidth / 2;
  const long middleY = static_cast<long>(firstRow - 1 + lastRow) * Font::glyphHeight / 2;

  // The later tests override the earlier ones: a blank first line goes first, then a blank last
  // line, then the topmost blank inside, and failing these the last line. As mapRows is at least
  // 1, a line remains for front() below.
  while (static_cast<int>(lines.size()) > mapRows) {
    auto blank = std::find_if(lines.begin(), lines.end(), blankLine);
    if (blankLine(lines.back())) blank = lines.end() - 1;
    if (blankLine(lines.front())) blank = lines.begin();
    lines.erase(blank != lines.end() ? blank : lines.end() - 1);
  }
  std::size_t width = lines.front().size();
  std::size_t skip = 0;  // columns left out on the left
  while (static_cast<int>(width) > layout.mapWidth) {
    // Narrowing drops the right column unless it holds text while the left one is blank; then
    // `skip` moves the left edge instead. Blank columns inside stay.
    if (!blankColumn(skip + width - 1) && blankColumn(skip)) ++skip;
    --width;
  }
  const int rows = static_cast<int>(lines.size()), columns = static_cast<int>(width);
  const bool framed = rows + 2 <= mapRows && columns + 2 <= layout.mapWidth;
  const int outer = framed ? 1 : 0;

  const int centreColumn = layout.left + static_cast<int>(middleX * layout.mapWidth / sourceWidth);
  const int centreRow = layout.top + static_cast<int>(middleY * ((layout.mapHeight + 1) / 2) /
                                                      GraphicsSurface::height);
  // The trimmed size plus the frame fits the map, so the lower bound of each clamp never passes
  // the upper one, which std::clamp requires.
  const int left = std::clamp(centreColumn - columns / 2, layout.left + outer,
                              layout.left + layout.mapWidth - columns - outer);
  const int top =
      std::clamp(centreRow - rows / 2, layout.top + outer, layout.top + mapRows - rows - outer);
  auto put = [&](int row, int column, TerminalCell cell) {
    // TerminalFrame::at does not check its arguments, so cells outside the frame are left out
    // here.
    if (row >= 1 && row <= frame.height && column >= 1 && column <= frame.width) {
      frame.at(row, column) = cell;
    }
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      put(top + r, left + c,
          lines[static_cast<std::size_t>(r)][skip + static_cast<std::size_t>(c)]);
    }
  }
  if (framed) {
    // `right` and `bottom` are one past the text, where the frame's far sides go.
    const int right = left + columns, bottom = top + rows;
    for (int c = left; c < right; ++c) {
      put(top - 1, c, TerminalCell{U'─', 7, 0});
      put(bottom, c, TerminalCell{U'─', 7, 0});
    }
    for (int r = top; r < bottom; ++r) {
      put(r, left - 1, TerminalCell{U'│', 7, 0});
      put(r, right, TerminalCell{U'│', 7, 0});
    }
    put(top - 1, left - 1, TerminalCell{U'┌', 7, 0});
    put(top - 1, right, TerminalCell{U'┐', 7, 0});
    put(bottom, left - 1, TerminalCell{U'└', 7, 0});
    put(bottom, right, TerminalCell{U'┘', 7, 0});
  }
}

}  // namespace qx
