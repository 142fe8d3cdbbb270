#include "terminal/CellPicture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace qx {
namespace {

constexpr int pictureWidth = GraphicsSurface::width;
constexpr int pictureHeight = GraphicsSurface::height;
constexpr int layerCount = static_cast<int>(PixelLayer::text) + 1;

// What one block shows: the colour of the layer that matters most among its pixels, with
// how many pixels of that layer and colour there are. Black is layer none.
struct Block {
  int layer = 0;
  int colour = 0;
  int count = 0;
};

// Which block wins a cell's colour: the higher layer, then the more pixels.
bool outranks(const Block& a, const Block& b) {
  return a.layer != b.layer ? a.layer > b.layer : a.count > b.count;
}

// The source pixels of block k of `count` along an axis of `size` pixels from `origin`:
// [from, to), at least one, within the picture.
std::pair<int, int> span(int k, int origin, int size, int count, int limit) {
  int from = origin + static_cast<int>(static_cast<long>(k) * size / count);
  int to = origin + static_cast<int>(static_cast<long>(k + 1) * size / count);
  from = std::clamp(from, 0, limit - 1);
  to = std::clamp(std::max(to, from + 1), from + 1, limit);
  return {from, to};
}

// What the block of pixels [x0, x1) x [y0, y1) shows.
inline Block blockOfPixels(const GraphicsSurface::Picture& picture,
                           const GraphicsSurface::Layers& layers, int x0, int x1, int y0, int y1) {
  std::array<std::array<int, 16>, layerCount> count{};
  int topLayer = 0;
  for (int y = y0; y < y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * pictureWidth;
    for (int x = x0; x < x1; ++x) {
      const int colour = picture[row + static_cast<std::size_t>(x)] & 15;
      if (colour == 0) continue;
      // A lit pixel that no layer claims is drawing of the lowest kind.
      const int layer = std::max(static_cast<int>(layers[row + static_cast<std::size_t>(x)]), 1);
      ++count[static_cast<std::size_t>(layer)][static_cast<std::size_t>(colour)];
      topLayer = std::max(topLayer, layer);
    }
  }
  Block block;
  block.layer = topLayer;
  for (int colour = 1; colour < 16 && topLayer > 0; ++colour) {
    const int n = count[static_cast<std::size_t>(topLayer)][static_cast<std::size_t>(colour)];
    if (n > 0 && n >= block.count) block.colour = colour, block.count = n;
  }
  return block;
}

// The blocks of a cell that give its lit colour and its unlit one (none where every
// block is of the lit colour), with the blocks that are lit.
struct CellColours {
  const Block* lit;
  const Block* unlit;
  unsigned mask;
};

// The blocks of a picture, row by row, `across` by 2 of them to a cell.
struct BlockGrid {
  const Block* blocks;
  int across;  // 2 for quadrants
  int blocksWide;

  // Block `sub` of the cell at `column`, `row`: left to right, then top to bottom.
  const Block& blockAt(int column, int row, int sub) const {
    const int bx = column * across + (across == 2 ? sub & 1 : 0);
    const int by = row * 2 + (across == 2 ? sub >> 1 : sub);
    return blocks[static_cast<std::size_t>(by) * blocksWide + bx];
  }
  int subBlocks() const { return across * 2; }
  // Bit of block `sub` of a cell in the quadrant mask.
  unsigned maskBit(int sub) const { return across == 2 ? 1u << sub : (sub == 0 ? 3u : 12u); }

  // The block that matters most gives the lit colour, the best block of another colour the
  // unlit one; blocks of a third colour take the unlit colour.
  CellColours coloursOf(int column, int row) const {
    const Block* lit = &blockAt(column, row, 0);
    for (int sub = 1; sub < subBlocks(); ++sub) {
      if (outranks(blockAt(column, row, sub), *lit)) lit = &blockAt(column, row, sub);
    }
    const Block* unlit = nullptr;
    unsigned mask = 0;
    for (int sub = 0; sub < subBlocks(); ++sub) {
      const Block& block = blockAt(column, row, sub);
      if (block.colour == lit->colour) {
        mask |= maskBit(sub);
      } else if (unlit == nullptr || outranks(block, *unlit)) {
        unlit = &block;
      }
    }
    return {lit, unlit, mask};
  }
};

// A cell of one colour is a blank of it; one of two shows the block character of its lit
// blocks.
inline TerminalCell glyphOf(const CellColours& colours) {
  const auto lit = static_cast<std::uint8_t>(colours.lit->colour);
  if (colours.unlit == nullptr) return TerminalCell{U' ', lit, lit};
  return TerminalCell{quadrantCharacter(colours.mask), lit,
                      static_cast<std::uint8_t>(colours.unlit->colour)};
}

// A truck marker as it can be seen: the marker pixels of one colour that touch each other.
struct MarkerSpot {
  int colour = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // pixels, ends included
  std::vector<int> cells;                        // the cells its pixels fall in
};

// The cells of a picture, step by step: what each block shows, the two colours and the glyph
// of each cell, the node labels, and the markers that would not show.
class CellPainter {
 public:
  CellPainter(const GraphicsSurface::Picture& picture, const GraphicsSurface::Layers& layers,
              int sourceX, int sourceY, int sourceWidth, int sourceHeight, int columns, int rows,
              BlockSet blockSet, std::vector<TerminalCell>& cells)
      : picture_(picture),
        layers_(layers),
        cells_(cells),
        columns_(columns),
        rows_(rows),
        across_(blockSet == BlockSet::quadrants ? 2 : 1),
        blocksWide_(columns * across_),
        blocksHigh_(rows * 2),
        x0_(std::clamp(sourceX, 0, pictureWidth)),
        y0_(std::clamp(sourceY, 0, pictureHeight)),
        x1_(std::clamp(sourceX + sourceWidth, 0, pictureWidth)),
        y1_(std::clamp(sourceY + sourceHeight, 0, pictureHeight)),
        blockColumn_(static_cast<std::size_t>(pictureWidth), -1),
        blockRow_(static_cast<std::size_t>(pictureHeight), -1),
        blocks_(static_cast<std::size_t>(blocksWide_) * blocksHigh_) {}

  // What each block shows, and the pixel columns and rows where each block begins.
  void readBlocks(int sourceX, int sourceY, int sourceWidth, int sourceHeight) {
    const int blocksWide = blocksWide_, blocksHigh = blocksHigh_;
    int* const blockColumn = blockColumn_.data();
    int* const blockRow = blockRow_.data();
    Block* const blocks = blocks_.data();
    for (int by = 0; by < blocksHigh; ++by) {
      const auto [y0, y1] = span(by, sourceY, sourceHeight, blocksHigh, pictureHeight);
      for (int y = y0; y < y1; ++y) blockRow[y] = by;
      for (int bx = 0; bx < blocksWide; ++bx) {
        const auto [x0, x1] = span(bx, sourceX, sourceWidth, blocksWide, pictureWidth);
        if (by == 0) {
          for (int x = x0; x < x1; ++x) blockColumn[x] = bx;
        }
        blocks[static_cast<std::size_t>(by) * blocksWide + bx] =
            blockOfPixels(picture_, layers_, x0, x1, y0, y1);
      }
    }
  }

  // Each cell from its blocks.
  void paintCells() {
    const BlockGrid grid = blockGrid();
    const int rows = rows_, columns = columns_;
    TerminalCell* const cells = cells_.data();
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        cells[static_cast<std::size_t>(row) * columns + column] =
            glyphOf(grid.coloursOf(column, row));
      }
    }
  }

  // Node labels as digits. A digit is 4 x 7 pixels from its bottom-left corner; the node's
  // centre lies about 3 pixels left of and 5 above the label's start.
  void writeLabels(const std::vector<GraphicsSurface::LabelNote>& labels) {
    for (const GraphicsSurface::LabelNote& label : labels) {
      const long digitX = label.x + 1, digitY = label.y - 3;
      if (!inSource(digitX, digitY)) continue;
      int cell = cellOfPixel(digitX, digitY);
      if (cell < 0) continue;
      const long nodeX = label.x - 3, nodeY = label.y - 5;
      if (inSource(nodeX, nodeY) && cellOfPixel(nodeX, nodeY) == cell) ++cell;
      const int row = cell / columns_;
      for (std::size_t i = 0; i < label.digits.size(); ++i, ++cell) {
        if (cell / columns_ != row) break;  // no further than the row's end
        cells_[static_cast<std::size_t>(cell)] =
            TerminalCell{static_cast<char32_t>(label.digits[i]), 15, 0};
      }
    }
  }

  // Markers that already show keep the cell they show in; the others are drawn into the
  // nearest cell no marker needs.
  void keepMarkersVisible() {
    const std::vector<MarkerSpot> spots = findMarkerSpots();
    std::vector<bool> needed(cells_.size(), false);
    const std::vector<const MarkerSpot*> hidden = keepShownMarkers(spots, needed);
    for (const MarkerSpot* spot : hidden) drawHiddenMarker(*spot, needed);
  }

 private:
  BlockGrid blockGrid() const { return {blocks_.data(), across_, blocksWide_}; }
  bool inSource(long x, long y) const { return x >= x0_ && x < x1_ && y >= y0_ && y < y1_; }
  // The cell the pixel at `x`, `y` falls in, -1 for none; the pixel lies in the picture.
  int cellOfPixel(long x, long y) const {
    const int bx = blockColumn_[static_cast<std::size_t>(x)];
    const int by = blockRow_[static_cast<std::size_t>(y)];
    if (bx < 0 || by < 0) return -1;
    return (by / 2) * columns_ + bx / across_;
  }
  bool isMarker(std::size_t at) const {
    return layers_[at] == PixelLayer::marker && (picture_[at] & 15) != 0;
  }

  // The markers as they can be seen: runs of touching marker pixels of one colour.
  std::vector<MarkerSpot> findMarkerSpots() const {
    std::vector<MarkerSpot> spots;
    std::vector<bool> seen(static_cast<std::size_t>(pictureWidth) * pictureHeight, false);
    std::vector<std::pair<int, int>> stack;
    for (int y = y0_; y < y1_; ++y) {
      for (int x = x0_; x < x1_; ++x) {
        const std::size_t at =
            static_cast<std::size_t>(y) * pictureWidth + static_cast<std::size_t>(x);
        if (seen[at] || !isMarker(at)) continue;
        MarkerSpot spot = traceSpot(x, y, seen, stack);
        if (!spot.cells.empty()) spots.push_back(std::move(spot));
      }
    }
    return spots;
  }

  // The spot of the marker pixel at `x`, `y`, not seen before: every marker pixel of its
  // colour that touches it, and the ones that touch those, become seen. `stack` is room for
  // the pixels still to visit.
  MarkerSpot traceSpot(int x, int y, std::vector<bool>& seen,
                       std::vector<std::pair<int, int>>& stack) const {
    const std::size_t at = static_cast<std::size_t>(y) * pictureWidth + static_cast<std::size_t>(x);
    MarkerSpot spot;
    spot.colour = picture_[at] & 15;
    spot.left = spot.right = x;
    spot.top = spot.bottom = y;
    stack.assign(1, {x, y});
    seen[at] = true;
    while (!stack.empty()) {
      auto [px, py] = stack.back();
      stack.pop_back();
      spot.left = std::min(spot.left, px), spot.right = std::max(spot.right, px);
      spot.top = std::min(spot.top, py), spot.bottom = std::max(spot.bottom, py);
      const int cell = cellOfPixel(px, py);
      if (cell >= 0 && std::find(spot.cells.begin(), spot.cells.end(), cell) == spot.cells.end())
        spot.cells.push_back(cell);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = px + dx, ny = py + dy;
          if (nx < x0_ || nx >= x1_ || ny < y0_ || ny >= y1_) continue;
          const std::size_t next =
              static_cast<std::size_t>(ny) * pictureWidth + static_cast<std::size_t>(nx);
          if (seen[next] || !isMarker(next) || (picture_[next] & 15) != spot.colour) continue;
          seen[next] = true;
          stack.emplace_back(nx, ny);
        }
      }
    }
    return spot;
  }

  // Marks the cell each shown marker shows in as needed; gives back the markers that show
  // nowhere.
  std::vector<const MarkerSpot*> keepShownMarkers(const std::vector<MarkerSpot>& spots,
                                                  std::vector<bool>& needed) const {
    std::vector<const MarkerSpot*> hidden;
    for (const MarkerSpot& spot : spots) {
      auto shown = std::find_if(spot.cells.begin(), spot.cells.end(), [&](int cell) {
        return cellShowsColour(cells_[static_cast<std::size_t>(cell)], spot.colour);
      });
      if (shown != spot.cells.end()) {
        needed[static_cast<std::size_t>(*shown)] = true;
      } else {
        hidden.push_back(&spot);
      }
    }
    return hidden;
  }

  // Draws a marker that shows nowhere into the nearest cell no marker needs, which it then
  // needs.
  void drawHiddenMarker(const MarkerSpot& spot, std::vector<bool>& needed) {
    const int centreX = (spot.left + spot.right) / 2, centreY = (spot.top + spot.bottom) / 2;
    const int home =
        cellOfPixel(std::clamp(centreX, x0_, x1_ - 1), std::clamp(centreY, y0_, y1_ - 1));
    if (home < 0) return;
    const int chosen = nearestFreeCell(home, needed);
    if (chosen < 0) return;
    TerminalCell& cell = cells_[static_cast<std::size_t>(chosen)];
    // Keep the cell's other colour behind the marker.
    const int behind = cell.character == U' ' ? cell.background : cell.foreground;
    unsigned mask = chosen == home ? blocksCovered(spot, home) : blocksFacing(home, chosen);
    if (mask == 0) mask = 15;
    const auto colour = static_cast<std::uint8_t>(spot.colour);
    cell = behind == spot.colour || mask == 15
               ? TerminalCell{U' ', colour, colour}
               : TerminalCell{quadrantCharacter(mask), colour, static_cast<std::uint8_t>(behind)};
    needed[static_cast<std::size_t>(chosen)] = true;
  }

  // The cell nearest `home` that no marker needs, at most markerReach cells away; -1 for
  // none.
  int nearestFreeCell(int home, const std::vector<bool>& needed) const {
    const int homeColumn = home % columns_, homeRow = home / columns_;
    int chosen = -1;
    for (int reach = 0; reach <= markerReach && chosen < 0; ++reach) {
      // The cells at this distance, nearest across first (cells are about twice as high as
      // wide, so a step across moves the marker less).
      int bestCost = 0;
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          if (std::max(std::abs(dx), std::abs(dy)) != reach) continue;
          const int c = homeColumn + dx, r = homeRow + dy;
          if (c < 0 || c >= columns_ || r < 0 || r >= rows_) continue;
          const int cell = r * columns_ + c;
          if (needed[static_cast<std::size_t>(cell)]) continue;
          const int cost = dx * dx + 4 * dy * dy;
          if (chosen < 0 || cost < bestCost) chosen = cell, bestCost = cost;
        }
      }
    }
    return chosen;
  }

  // The blocks of the cell `home` that the marker's pixels cover.
  unsigned blocksCovered(const MarkerSpot& spot, int home) const {
    const BlockGrid grid = blockGrid();
    unsigned mask = 0;
    for (int y = spot.top; y <= spot.bottom; ++y) {
      for (int x = spot.left; x <= spot.right; ++x) {
        if (x < x0_ || x >= x1_ || y < y0_ || y >= y1_ || cellOfPixel(x, y) != home) continue;
        const int sub = (blockRow_[static_cast<std::size_t>(y)] & 1) * 2 +
                        (across_ == 2 ? blockColumn_[static_cast<std::size_t>(x)] & 1 : 0);
        mask |= grid.maskBit(sub);
      }
    }
    return mask;
  }

  // The blocks of the neighbouring cell `chosen` on the side of the marker's cell `home`.
  unsigned blocksFacing(int home, int chosen) const {
    const int dx = home % columns_ - chosen % columns_, dy = home / columns_ - chosen / columns_;
    unsigned mask = 15;
    if (dx < 0 && across_ == 2) mask &= 5;   // marker to the left: left blocks
    if (dx > 0 && across_ == 2) mask &= 10;  // to the right: right blocks
    if (dy < 0) mask &= 3;                   // above: top blocks
    if (dy > 0) mask &= 12;                  // below: bottom blocks
    return mask == 0 ? 15 : mask;
  }

  const GraphicsSurface::Picture& picture_;
  const GraphicsSurface::Layers& layers_;
  std::vector<TerminalCell>& cells_;
  const int columns_, rows_;
  const int across_;  // blocks across a cell: 2 for quadrants
  const int blocksWide_, blocksHigh_;
  const int x0_, y0_, x1_, y1_;  // the source pixels within the picture, [x0, x1) x [y0, y1)
  std::vector<int> blockColumn_, blockRow_;  // -1: no block
  std::vector<Block> blocks_;
};

}  // namespace

char32_t quadrantCharacter(unsigned mask) {
  static constexpr char32_t characters[16] = {
      U' ',      U'\u2598', U'\u259d', U'\u2580', U'\u2596', U'\u258c', U'\u259e', U'\u259b',
      U'\u2597', U'\u259a', U'\u2590', U'\u259c', U'\u2584', U'\u2599', U'\u259f', U'\u2588'};
  return characters[mask & 15];
}

bool cellShowsColour(const TerminalCell& cell, int colour) {
  const bool lit = cell.character != U' ';
  const bool unlit = cell.character != U'\u2588';
  return (lit && cell.foreground == colour) || (unlit && cell.background == colour);
}

std::vector<TerminalCell> cellPicture(const GraphicsSurface::Picture& picture,
                                      const GraphicsSurface::Layers& layers, int sourceX,
                                      int sourceY, int sourceWidth, int sourceHeight, int columns,
                                      int rows, BlockSet blockSet,
                                      const std::vector<GraphicsSurface::LabelNote>* labels) {
  const TerminalCell blank{U' ', 0, 0};
  std::vector<TerminalCell> cells(
      static_cast<std::size_t>(std::max(columns, 0)) * static_cast<std::size_t>(std::max(rows, 0)),
      blank);
  if (columns <= 0 || rows <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return cells;
  CellPainter painter(picture, layers, sourceX, sourceY, sourceWidth, sourceHeight, columns, rows,
                      blockSet, cells);
  painter.readBlocks(sourceX, sourceY, sourceWidth, sourceHeight);
  painter.paintCells();
  if (labels != nullptr) painter.writeLabels(*labels);
  painter.keepMarkersVisible();
  return cells;
}

}  // namespace qx
