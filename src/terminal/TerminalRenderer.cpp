#include "terminal/TerminalRenderer.h"

#include <algorithm>
#include <string_view>

#include "base/CodePage437.h"
#include "screen/Palette.h"
#include "terminal/TerminalQuery.h"
#include "terminal/TextOverlay.h"

namespace qx {
namespace {

constexpr int pictureWidth = GraphicsSurface::width;
constexpr int pictureHeight = GraphicsSurface::height;
constexpr int cellWidth = Font::glyphWidth;
constexpr int textRows = GraphicsSurface::textRows;
constexpr int textColumns = GraphicsSurface::textColumns;

// a * b / c to the nearest whole number, for the small non-negative sizes of a layout.
int scaled(int a, int b, int c) {
  return static_cast<int>((static_cast<long>(a) * b + c / 2) / c);
}

void appendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

void putText(TerminalFrame& frame, int row, std::string_view text) {
  int column = 1;
  for (char c : text) {
    if (column > frame.width) break;
    frame.at(row, column++) = TerminalCell{static_cast<unsigned char>(c), 7, 0};
  }
}

}  // namespace

ColourDepth colourDepthOf(const char* colorTerm, int terminfoColours) {
  if (colorTerm != nullptr) {
    std::string_view value(colorTerm);
    if (value == "truecolor" || value == "24bit") return ColourDepth::trueColour;
  }
  if (terminfoColours >= (1 << 24)) return ColourDepth::trueColour;
  return ColourDepth::ansi16;
}

int ansiOfColour(int colour) {
  static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi[colour & 7];
}

std::string sgrOf(int foreground, int background, ColourDepth depth) {
  foreground &= 15;
  background &= 15;
  if (depth == ColourDepth::trueColour) {
    const Rgb& f = standardPalette[foreground];
    const Rgb& b = standardPalette[background];
    return "\x1b[38;2;" + std::to_string(f.red) + ';' + std::to_string(f.green) + ';' +
           std::to_string(f.blue) + ";48;2;" + std::to_string(b.red) + ';' +
           std::to_string(b.green) + ';' + std::to_string(b.blue) + 'm';
  }
  // 30-37 and 40-47 are the dark colours, 90-97 and 100-107 the bright ones.
  int fg = (foreground < 8 ? 30 : 90) + ansiOfColour(foreground);
  int bg = (background < 8 ? 40 : 100) + ansiOfColour(background);
  return "\x1b[" + std::to_string(fg) + ';' + std::to_string(bg) + 'm';
}

TerminalFrame tooSmallFrame(int width, int height) {
  TerminalFrame frame(std::max(width, 0), std::max(height, 0));
  if (frame.width == 0 || frame.height == 0) return frame;
  std::string size = std::to_string(width) + " x " + std::to_string(height);
  std::string message = "Please enlarge the terminal to at least " +
                        std::to_string(minimumTerminalWidth) + " x " +
                        std::to_string(minimumTerminalHeight) + " (it is " + size + ").";
  if (static_cast<int>(message.size()) > width) {
    message = "Enlarge to " + std::to_string(minimumTerminalWidth) + "x" +
              std::to_string(minimumTerminalHeight) + " (now " + std::to_string(width) + "x" +
              std::to_string(height) + ")";
  }
  putText(frame, 1, message);
  return frame;
}

int foldedRow(int row, int spare) {
  if (spare == 0 || row < spare) return row;
  return row == spare ? 0 : row - 1;
}

void putStatusLine(TerminalFrame& frame, std::string_view status, bool overLastRow) {
  int row = 1 + (frame.height - TextScreen::rows) / 2 + TextScreen::rows;
  if (status.empty() || frame.height <= 0) return;
  int column = 1 + std::max(frame.width - TextScreen::columns, 0) / 2;
  if (frame.height <= TextScreen::rows || row > frame.height) {
    if (!overLastRow) return;
    row = std::min(frame.height,
                   1 + std::max(frame.height - TextScreen::rows, 0) / 2 + TextScreen::rows - 1);
    for (int c = column; c < column + TextScreen::columns && c <= frame.width; ++c) {
      frame.at(row, c) = TerminalCell{U' ', 15, 0};
    }
  }
  // UTF-8 to code points; a malformed byte shows as U+FFFD.
  for (std::size_t i = 0; i < status.size() && column <= frame.width;) {
    const auto lead = static_cast<unsigned char>(status[i]);
    const std::size_t length = lead < 0x80       ? 1
                               : lead >> 5 == 6  ? 2
                               : lead >> 4 == 14 ? 3
                               : lead >> 3 == 30 ? 4
                                                 : 0;
    char32_t code = U'\uFFFD';
    if (length != 0 && i + length <= status.size()) {
      code = length == 1 ? lead : lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(status[i + k]);
        if (next >> 6 != 2) {
          code = U'\uFFFD';
          break;
        }
        code = code << 6 | (next & 0x3F);
      }
    }
    if (code < 0x20) code = U'\uFFFD';
    frame.at(row, column++) = TerminalCell{code, 15, 0};
    i += length != 0 ? length : 1;
  }
}

TerminalFrame textFrame(const TextScreen& screen, const TextCursor& cursor, int width, int height) {
  const auto border = static_cast<std::uint8_t>(screen.border & 15);
  TerminalFrame frame(width, height, TerminalCell{U' ', border, border});
  const int left = 1 + (width - TextScreen::columns) / 2;
  const int top = 1 + (height - TextScreen::rows) / 2;
  for (int row = 1; row <= TextScreen::rows; ++row) {
    for (int column = 1; column <= TextScreen::columns; ++column) {
      const TextCell& cell = screen.cell(row, column);
      frame.at(top + row - 1, left + column - 1) = TerminalCell{
          unicodeOfCp437(cell.character), static_cast<std::uint8_t>(cell.foreground & 15),
          static_cast<std::uint8_t>(cell.background & 15)};
    }
  }
  frame.cursorVisible = true;
  frame.cursorRow = top + std::clamp(cursor.row, 1, TextScreen::rows) - 1;
  frame.cursorColumn = left + std::clamp(cursor.column, 1, TextScreen::columns) - 1;
  return frame;
}

TerminalFrame foldedTextFrame(const TextScreen& screen, const TextCursor& cursor, int width) {
  const TerminalFrame full = textFrame(screen, cursor, width, TextScreen::rows);
  const int left = 1 + (width - TextScreen::columns) / 2;
  const int spare = spareRow([&](int row) {
    if (full.cursorVisible && full.cursorRow == row) return false;
    for (int column = left; column < left + TextScreen::columns; ++column) {
      const char32_t c = full.at(row, column).character;
      if (c != U' ' && c != U'\u00A0' && c >= 0x20) return false;
    }
    return true;
  });
  TerminalFrame frame(width, TextScreen::rows - 1);
  for (int row = 1; row <= TextScreen::rows; ++row) {
    const int to = foldedRow(row, spare);
    if (to == 0) continue;
    std::copy_n(&full.at(row, 1), width, &frame.at(to, 1));
  }
  frame.cursorVisible = full.cursorVisible;
  frame.cursorRow = std::max(foldedRow(full.cursorRow, spare), 1);
  frame.cursorColumn = full.cursorColumn;
  return frame;
}

std::optional<TextCell> graphicsTextCell(const GraphicsSurface& graphics, int row, int column) {
  if (row < 1 || row > textRows || column < 1 || column > textColumns) return std::nullopt;
  const GraphicsCell& cell = graphics.cell(row, column);
  if (cell.content == GraphicsCell::Content::drawing) return std::nullopt;
  const Font* font = graphics.font();
  if (cell.content == GraphicsCell::Content::blank || cell.colour == 0 || font == nullptr ||
      font->glyph(cell.character) == Font::Glyph{}) {
    return TextCell{' ', 7, 0};
  }
  return TextCell{cell.character, cell.colour, 0};
}

int textBandStart(const GraphicsSurface& graphics) {
  auto columnIsText = [&](int column) {
    for (int row = 1; row <= GraphicsSurface::cellRows; ++row) {
      if (graphics.cell(row, column).content == GraphicsCell::Content::drawing) return false;
    }
    return true;
  };
  int start = textColumns + 1;
  while (start > 1 && columnIsText(start - 1)) --start;
  return textColumns + 1 - start >= minimumBandColumns ? start : 0;
}

GraphicsLayout graphicsLayoutOf(const GraphicsSurface& graphics, int bandFirstColumn, int width,
                                int height) {
  GraphicsLayout layout = graphicsLayout(bandFirstColumn, width, height);
  if (bandFirstColumn > 0 && height - layout.top + 1 == textRows - 1) {
    layout.spareBandRow = spareRow([&](int row) {
      for (int column = bandFirstColumn; column <= textColumns; ++column) {
        const std::optional<TextCell> cell = graphicsTextCell(graphics, row, column);
        if (cell && cell->character != ' ') return false;
      }
      return true;
    });
  }
  return layout;
}

GraphicsLayout graphicsLayout(int bandFirstColumn, int width, int height) {
  GraphicsLayout layout;
  layout.bandFirstColumn = bandFirstColumn;
  const int bandColumns = bandFirstColumn > 0 ? textColumns + 1 - bandFirstColumn : 0;
  const int sourceWidth = bandFirstColumn > 0 ? (bandFirstColumn - 1) * cellWidth : pictureWidth;
  const int availableWidth = std::max(width - bandColumns, 0);
  const int availableHeight = 2 * std::max(height, 0);  // half rows
  if (sourceWidth > 0 && availableWidth > 0 && availableHeight > 0) {
    // Terminal cells are about twice as high as wide, so a half cell is about square: keep
    // the picture's proportions in half cells.
    if (static_cast<long>(sourceWidth) * availableHeight >=
        static_cast<long>(pictureHeight) * availableWidth) {
      layout.mapWidth = availableWidth;
      layout.mapHeight =
          std::min(availableHeight, scaled(pictureHeight, availableWidth, sourceWidth));
    } else {
      layout.mapHeight = availableHeight;
      layout.mapWidth =
          std::min(availableWidth, scaled(sourceWidth, availableHeight, pictureHeight));
    }
    if (layout.mapWidth > sourceWidth) {  // never larger than one block per pixel
      layout.mapWidth = sourceWidth;
      layout.mapHeight = pictureHeight;
    }
    layout.mapWidth = std::max(layout.mapWidth, 1);
    layout.mapHeight = std::max(layout.mapHeight, 1);
  }
  const int contentWidth = layout.mapWidth + bandColumns;
  const int contentHeight = std::max((layout.mapHeight + 1) / 2, bandColumns > 0 ? textRows : 0);
  layout.left = 1 + std::max(width - contentWidth, 0) / 2;
  layout.top = 1 + std::max(height - contentHeight, 0) / 2;
  return layout;
}

TerminalFrame graphicsFrame(const GraphicsSurface& graphics, bool textBand, int width, int height,
                            BlockSet blocks) {
  TerminalFrame frame(width, height, TerminalCell{U' ', 0, 0});
  const GraphicsSurface::Picture& picture = graphics.picture();
  const int band = textBand ? textBandStart(graphics) : 0;
  const GraphicsLayout layout = graphicsLayoutOf(graphics, band, width, height);
  const int sourceWidth = band > 0 ? (band - 1) * cellWidth : pictureWidth;

  const int mapRows = (layout.mapHeight + 1) / 2;
  std::vector<TerminalCell> map =
      cellPicture(picture, graphics.layers(), 0, 0, sourceWidth, pictureHeight, layout.mapWidth,
                  mapRows, blocks, &graphics.labels());
  for (int y = 0; y < mapRows; ++y) {
    for (int x = 0; x < layout.mapWidth; ++x) {
      int row = layout.top + y, column = layout.left + x;
      if (row > height || column > width) continue;
      frame.at(row, column) = map[static_cast<std::size_t>(y) * layout.mapWidth + x];
    }
  }
  if (band > 0) {
    putTextOverlay(frame, graphics, layout);
    for (int row = 1; row <= textRows; ++row) {
      const int shownRow = foldedRow(row, layout.spareBandRow);
      if (shownRow == 0) continue;
      for (int column = band; column <= textColumns; ++column) {
        std::optional<TextCell> cell = graphicsTextCell(graphics, row, column);
        int terminalRow = layout.top + shownRow - 1;
        int terminalColumn = layout.left + layout.mapWidth + column - band;
        if (!cell || terminalRow > height || terminalColumn > width) continue;
        frame.at(terminalRow, terminalColumn) =
            TerminalCell{unicodeOfCp437(cell->character), cell->foreground, 0};
      }
    }
  }
  return frame;
}

std::string frameUpdate(const TerminalFrame* shown, const TerminalFrame& wanted,
                        ColourDepth depth) {
  const bool full =
      shown == nullptr || shown->width != wanted.width || shown->height != wanted.height;
  std::string out;
  bool drawing = false;
  int cursorRow = -1, cursorColumn = -1;  // where the terminal's cursor stands; -1 unknown
  int foreground = -1, background = -1;
  for (int row = 1; row <= wanted.height; ++row) {
    for (int column = 1; column <= wanted.width; ++column) {
      const TerminalCell& cell = wanted.at(row, column);
      if (!full && shown->at(row, column) == cell) continue;
      if (!drawing) {
        out += "\x1b[?25l";  // no cursor flickering over the cells being drawn
        if (full) out += "\x1b[0m";
        drawing = true;
      }
      if (row != cursorRow || column != cursorColumn) appendCursorMove(out, row, column);
      if (cell.foreground != foreground || cell.background != background) {
        out += sgrOf(cell.foreground, cell.background, depth);
        foreground = cell.foreground;
        background = cell.background;
      }
      char32_t character = cell.character;
      if (character < 0x20 || (character >= 0x7f && character < 0xa0)) character = U' ';
      appendUtf8(out, character);
      cursorRow = row;
      // After the last column the cursor waits at the edge: its place is not known.
      cursorColumn = column < wanted.width ? column + 1 : -1;
    }
  }
  const bool cursorChanged = full || shown->cursorVisible != wanted.cursorVisible ||
                             (wanted.cursorVisible && (shown->cursorRow != wanted.cursorRow ||
                                                       shown->cursorColumn != wanted.cursorColumn));
  if (drawing || cursorChanged) {
    if (wanted.cursorVisible && wanted.width > 0 && wanted.height > 0) {
      appendCursorMove(out, std::clamp(wanted.cursorRow, 1, wanted.height),
                       std::clamp(wanted.cursorColumn, 1, wanted.width));
      out += "\x1b[?25h";
    } else if (!drawing) {
      out += "\x1b[?25l";
    }
  }
  return out;
}

TerminalFrame TerminalRenderer::compose(const Display& display, int width, int height) {
  if (width < minimumTerminalWidth || height < minimumTerminalHeight) {
    return tooSmallFrame(width, height);
  }
  if (!display.graphicsShowing()) {
    TerminalFrame frame = height < TextScreen::rows
                              ? foldedTextFrame(display.text, display.textCursor, width)
                              : textFrame(display.text, display.textCursor, width, height);
    putStatusLine(frame, status_, statusOverLastRow_);
    return frame;
  }
  const bool textBand = display.font() != nullptr;
  cellLayout_ = graphicsLayoutOf(display.graphics, textBand ? textBandStart(display.graphics) : 0,
                                 width, height);
  return graphicsFrame(display.graphics, textBand, width, height, blocks_);
}

std::optional<std::pair<int, int>> TerminalRenderer::screenPixelOf(int column, int row) const {
  if (!graphicsShown_ || !shown_ || shown_->width < minimumTerminalWidth ||
      shown_->height < minimumTerminalHeight) {
    return std::nullopt;
  }
  long x = 0, y = 0;
  if (pixelsShown_) {
    // The cell's centre in the picture's pixels, back to the screen's.
    const PixelLayout& layout = pixels_->layout();
    if (layout.pixelWidth <= 0 || layout.pixelHeight <= 0) return std::nullopt;
    const long cellX = (column - layout.left) * 2L + 1, cellY = (row - layout.top) * 2L + 1;
    x = cellX * pixels_->cellWidth() * pictureWidth / (2L * layout.pixelWidth);
    y = cellY * pixels_->cellHeight() * pictureHeight / (2L * layout.pixelHeight);
  } else {
    const GraphicsLayout& layout = cellLayout_;
    const int mapRows = (layout.mapHeight + 1) / 2;
    const int sourceWidth =
        layout.bandFirstColumn > 0 ? (layout.bandFirstColumn - 1) * cellWidth : pictureWidth;
    if (column < layout.left + layout.mapWidth || layout.bandFirstColumn == 0) {
      if (layout.mapWidth <= 0 || mapRows <= 0) return std::nullopt;
      x = ((column - layout.left) * 2L + 1) * sourceWidth / (2L * layout.mapWidth);
      y = ((row - layout.top) * 2L + 1) * pictureHeight / (2L * mapRows);
    } else {
      // The text band: one terminal cell for each text cell of the screen.
      const long textColumn = layout.bandFirstColumn + (column - layout.left - layout.mapWidth);
      x = (textColumn - 1) * cellWidth + cellWidth / 2;
      // The screen row shown there, where a terminal of 24 rows leaves one out.
      long shownRow = row - layout.top + 1;
      if (layout.spareBandRow > 0 && shownRow >= layout.spareBandRow) ++shownRow;
      y = (shownRow - 1) * Font::glyphHeight + Font::glyphHeight / 2;
    }
  }
  return std::pair{static_cast<int>(std::clamp(x, 0L, pictureWidth - 1L)),
                   static_cast<int>(std::clamp(y, 0L, pictureHeight - 1L))};
}

void TerminalRenderer::usePixels(GraphicsProtocol protocol, int cellWidth, int cellHeight,
                                 bool patches, bool passthrough) {
  passthrough_ = passthrough && protocol == GraphicsProtocol::kitty;
  if (protocol == GraphicsProtocol::blocks) {
    pixels_.reset();
  } else {
    pixels_.emplace(protocol, cellWidth, cellHeight, patches);
  }
  invalidate();
}

std::string TerminalRenderer::update(const Display& display, int width, int height) {
  std::string out;
  graphicsShown_ = display.graphicsShowing();
  const bool pixels = pixels_ && display.graphicsShowing() && width >= minimumTerminalWidth &&
                      height >= minimumTerminalHeight;
  if (pixelsShown_ && !pixels) {
    out += passthrough_ ? tmuxPassthrough(pixels_->remove()) : pixels_->remove();
    shown_.reset();
    pixelsShown_ = false;
  }
  if (pixels) {
    // Blank cells under the picture, then the picture's changes.
    TerminalFrame blank(width, height, TerminalCell{U' ', 0, 0});
    // A terminal that lost its contents may still hold pixels of the old picture.
    if (!shown_) out += "\x1b[0m\x1b[2J";
    out += frameUpdate(shown_ ? &*shown_ : nullptr, blank, depth_);
    shown_ = std::move(blank);
    const std::string picture = pixels_->update(display.graphics.picture(), width, height);
    out += passthrough_ ? tmuxPassthrough(picture) : picture;
    pixelsShown_ = true;
    return out;
  }
  TerminalFrame wanted = compose(display, width, height);
  out += frameUpdate(shown_ ? &*shown_ : nullptr, wanted, depth_);
  shown_ = std::move(wanted);
  return out;
}

}  // namespace qx
