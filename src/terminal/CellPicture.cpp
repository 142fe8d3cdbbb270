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

// A truck marker as it can be seen: the marker pixels of one colour that touch each other.
struct MarkerSpot {
  int colour = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // pixels, ends included
  std::vector<int> cells;                        // the cells its pixels fall in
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
  const int across = blockSet == BlockSet::quadrants ? 2 : 1;
  const int blocksWide = columns * across, blocksHigh = rows * 2;

  // The pixel columns and rows where each block and each cell begins.
  std::vector<int> blockColumn(static_cast<std::size_t>(pictureWidth), -1);
  std::vector<int> blockRow(static_cast<std::size_t>(pictureHeight), -1);
  std::vector<Block> blocks(static_cast<std::size_t>(blocksWide) * blocksHigh);
  for (int by = 0; by < blocksHigh; ++by) {
    auto [y0, y1] = span(by, sourceY, sourceHeight, blocksHigh, pictureHeight);
    for (int y = y0; y < y1; ++y) blockRow[static_cast<std::size_t>(y)] = by;
    for (int bx = 0; bx < blocksWide; ++bx) {
      auto [x0, x1] = span(bx, sourceX, sourceWidth, blocksWide, pictureWidth);
      if (by == 0) {
        for (int x = x0; x < x1; ++x) blockColumn[static_cast<std::size_t>(x)] = bx;
      }
      std::array<std::array<int, 16>, layerCount> count{};
      int topLayer = 0;
      for (int y = y0; y < y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * pictureWidth;
        for (int x = x0; x < x1; ++x) {
          const int colour = picture[row + static_cast<std::size_t>(x)] & 15;
          if (colour == 0) continue;
          // A lit pixel that no layer claims is drawing of the lowest kind.
          const int layer =
              std::max(static_cast<int>(layers[row + static_cast<std::size_t>(x)]), 1);
          ++count[static_cast<std::size_t>(layer)][static_cast<std::size_t>(colour)];
          topLayer = std::max(topLayer, layer);
        }
      }
      Block& block = blocks[static_cast<std::size_t>(by) * blocksWide + bx];
      block.layer = topLayer;
      for (int colour = 1; colour < 16 && topLayer > 0; ++colour) {
        const int n = count[static_cast<std::size_t>(topLayer)][static_cast<std::size_t>(colour)];
        if (n > 0 && n >= block.count) block.colour = colour, block.count = n;
      }
    }
  }

  // Each cell: the block that matters most gives the lit colour, the best block of another
  // colour the unlit one; blocks of a third colour take the unlit colour.
  auto blockAt = [&](int column, int row, int sub) -> const Block& {
    const int bx = column * across + (across == 2 ? sub & 1 : 0);
    const int by = row * 2 + (across == 2 ? sub >> 1 : sub);
    return blocks[static_cast<std::size_t>(by) * blocksWide + bx];
  };
  const int subBlocks = across * 2;
  // Bit of each block of a cell in the quadrant mask.
  auto maskBit = [&](int sub) { return across == 2 ? 1u << sub : (sub == 0 ? 3u : 12u); };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Block* lit = &blockAt(column, row, 0);
      for (int sub = 1; sub < subBlocks; ++sub) {
        if (outranks(blockAt(column, row, sub), *lit)) lit = &blockAt(column, row, sub);
      }
      const Block* unlit = nullptr;
      unsigned mask = 0;
      for (int sub = 0; sub < subBlocks; ++sub) {
        const Block& block = blockAt(column, row, sub);
        if (block.colour == lit->colour) {
          mask |= maskBit(sub);
        } else if (unlit == nullptr || outranks(block, *unlit)) {
          unlit = &block;
        }
      }
      TerminalCell& cell = cells[static_cast<std::size_t>(row) * columns + column];
      if (unlit == nullptr) {
        cell = TerminalCell{U' ', static_cast<std::uint8_t>(lit->colour),
                            static_cast<std::uint8_t>(lit->colour)};
      } else {
        cell = TerminalCell{quadrantCharacter(mask), static_cast<std::uint8_t>(lit->colour),
                            static_cast<std::uint8_t>(unlit->colour)};
      }
    }
  }

  const int x0 = std::clamp(sourceX, 0, pictureWidth), y0 = std::clamp(sourceY, 0, pictureHeight);
  const int x1 = std::clamp(sourceX + sourceWidth, 0, pictureWidth);
  const int y1 = std::clamp(sourceY + sourceHeight, 0, pictureHeight);
  auto inSource = [&](long x, long y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
  auto cellOfPixel = [&](long x, long y) {
    const int bx = blockColumn[static_cast<std::size_t>(x)];
    const int by = blockRow[static_cast<std::size_t>(y)];
    if (bx < 0 || by < 0) return -1;
    return (by / 2) * columns + bx / across;
  };

  // Node labels as digits. A digit is 4 x 7 pixels from its bottom-left corner; the node's
  // centre lies about 3 pixels left of and 5 above the label's start.
  if (labels != nullptr) {
    for (const GraphicsSurface::LabelNote& label : *labels) {
      const long digitX = label.x + 1, digitY = label.y - 3;
      if (!inSource(digitX, digitY)) continue;
      int cell = cellOfPixel(digitX, digitY);
      if (cell < 0) continue;
      const long nodeX = label.x - 3, nodeY = label.y - 5;
      if (inSource(nodeX, nodeY) && cellOfPixel(nodeX, nodeY) == cell) ++cell;
      const int row = cell / columns;
      for (std::size_t i = 0; i < label.digits.size(); ++i, ++cell) {
        if (cell / columns != row) break;  // no further than the row's end
        cells[static_cast<std::size_t>(cell)] =
            TerminalCell{static_cast<char32_t>(label.digits[i]), 15, 0};
      }
    }
  }

  // The markers as they can be seen: runs of touching marker pixels of one colour.
  auto isMarker = [&](int x, int y) {
    const std::size_t at = static_cast<std::size_t>(y) * pictureWidth + static_cast<std::size_t>(x);
    return layers[at] == PixelLayer::marker && (picture[at] & 15) != 0;
  };
  auto cellOf = [&](int x, int y) { return cellOfPixel(x, y); };
  std::vector<MarkerSpot> spots;
  std::vector<bool> seen(static_cast<std::size_t>(pictureWidth) * pictureHeight, false);
  std::vector<std::pair<int, int>> stack;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::size_t at =
          static_cast<std::size_t>(y) * pictureWidth + static_cast<std::size_t>(x);
      if (seen[at] || !isMarker(x, y)) continue;
      MarkerSpot spot;
      spot.colour = picture[at] & 15;
      spot.left = spot.right = x;
      spot.top = spot.bottom = y;
      stack.assign(1, {x, y});
      seen[at] = true;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        spot.left = std::min(spot.left, px), spot.right = std::max(spot.right, px);
        spot.top = std::min(spot.top, py), spot.bottom = std::max(spot.bottom, py);
        const int cell = cellOf(px, py);
        if (cell >= 0 && std::find(spot.cells.begin(), spot.cells.end(), cell) == spot.cells.end())
          spot.cells.push_back(cell);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < x0 || nx >= x1 || ny < y0 || ny >= y1) continue;
            const std::size_t next =
                static_cast<std::size_t>(ny) * pictureWidth + static_cast<std::size_t>(nx);
            if (seen[next] || !isMarker(nx, ny) || (picture[next] & 15) != spot.colour) continue;
            seen[next] = true;
            stack.emplace_back(nx, ny);
          }
        }
      }
      if (!spot.cells.empty()) spots.push_back(std::move(spot));
    }
  }

  // Markers that already show keep the cell they show in; the others are drawn into the
  // nearest cell no marker needs.
  std::vector<bool> needed(cells.size(), false);
  std::vector<const MarkerSpot*> hidden;
  for (const MarkerSpot& spot : spots) {
    auto shown = std::find_if(spot.cells.begin(), spot.cells.end(), [&](int cell) {
      return cellShowsColour(cells[static_cast<std::size_t>(cell)], spot.colour);
    });
    if (shown != spot.cells.end()) {
      needed[static_cast<std::size_t>(*shown)] = true;
    } else {
      hidden.push_back(&spot);
    }
  }
  for (const MarkerSpot* spot : hidden) {
    const int centreX = (spot->left + spot->right) / 2, centreY = (spot->top + spot->bottom) / 2;
    const int home = cellOf(std::clamp(centreX, x0, x1 - 1), std::clamp(centreY, y0, y1 - 1));
    if (home < 0) continue;
    const int homeColumn = home % columns, homeRow = home / columns;
    int chosen = -1;
    for (int reach = 0; reach <= markerReach && chosen < 0; ++reach) {
      // The cells at this distance, nearest across first (cells are about twice as high as
      // wide, so a step across moves the marker less).
      int bestCost = 0;
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          if (std::max(std::abs(dx), std::abs(dy)) != reach) continue;
          const int c = homeColumn + dx, r = homeRow + dy;
          if (c < 0 || c >= columns || r < 0 || r >= rows) continue;
          const int cell = r * columns + c;
          if (needed[static_cast<std::size_t>(cell)]) continue;
          const int cost = dx * dx + 4 * dy * dy;
          if (chosen < 0 || cost < bestCost) chosen = cell, bestCost = cost;
        }
      }
    }
    if (chosen < 0) continue;
    TerminalCell& cell = cells[static_cast<std::size_t>(chosen)];
    // Keep the cell's other colour behind the marker; light the blocks the marker covers,
    // or in a neighbouring cell the blocks on the marker's side.
    const int behind = cell.character == U' ' ? cell.background : cell.foreground;
    unsigned mask = 0;
    if (chosen == home) {
      for (int y = spot->top; y <= spot->bottom; ++y) {
        for (int x = spot->left; x <= spot->right; ++x) {
          if (x < x0 || x >= x1 || y < y0 || y >= y1 || cellOf(x, y) != home) continue;
          const int sub = (blockRow[static_cast<std::size_t>(y)] & 1) * 2 +
                          (across == 2 ? blockColumn[static_cast<std::size_t>(x)] & 1 : 0);
          mask |= across == 2 ? 1u << sub : (sub == 0 ? 3u : 12u);
        }
      }
    } else {
      const int dx = homeColumn - chosen % columns, dy = homeRow - chosen / columns;
      mask = 15;
      if (dx < 0 && across == 2) mask &= 5;   // marker to the left: left blocks
      if (dx > 0 && across == 2) mask &= 10;  // to the right: right blocks
      if (dy < 0) mask &= 3;                  // above: top blocks
      if (dy > 0) mask &= 12;                 // below: bottom blocks
      if (mask == 0) mask = 15;
    }
    if (mask == 0) mask = 15;
    const auto colour = static_cast<std::uint8_t>(spot->colour);
    cell = behind == spot->colour || mask == 15
               ? TerminalCell{U' ', colour, colour}
               : TerminalCell{quadrantCharacter(mask), colour, static_cast<std::uint8_t>(behind)};
    needed[static_cast<std::size_t>(chosen)] = true;
  }
  return cells;
}

}  // namespace qx
