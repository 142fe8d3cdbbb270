// The viewer's picture made afresh at any size: the screen's layout scaled, with the roads,
// labels and markers that the screen's drawing chose.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Rounding.h"
#include "mapview/TruckColours.h"
#include "screen/Canvas.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerLayout.h"

namespace qx {

using namespace viewerLayout;

void Viewer::drawScaled(Canvas& canvas) const {
  const double s = std::min(canvas.width() / static_cast<double>(GraphicsSurface::width),
                            canvas.height() / static_cast<double>(GraphicsSurface::height));
  const double ox = (canvas.width() - s * GraphicsSurface::width) / 2;
  const double oy = (canvas.height() - s * GraphicsSurface::height) / 2;
  // A line of the screen, one pixel there.
  const double thin = static_cast<double>(std::max(1LL, roundToWhole(s)));
  auto sx = [&](double x) { return ox + s * x; };
  auto sy = [&](double y) { return oy + s * y; };
  // A line between the middles of two pixels of the screen.
  auto screenLine = [&](Canvas& target, double x1, double y1, double x2, double y2, int colour) {
    target.line(sx(x1 + 0.5), sy(y1 + 0.5), sx(x2 + 0.5), sy(y2 + 0.5), thin, colour);
  };
  // The map: map units onto the scaled plot rectangle, as the world window maps them.
  const std::array<float, 4> shown = scene_.window;
  const double x1 = shown[0], y1 = shown[1], x2 = shown[2], y2 = shown[3];
  const double perUnitX = static_cast<double>(mapRight - mapLeft) / (x2 - x1);
  const double perUnitY = static_cast<double>(mapBottom - mapTop) / (y2 - y1);
  auto mx = [&](double x) { return sx(mapLeft + 0.5 + (x - x1) * perUnitX); };
  auto my = [&](double y) { return sy(mapTop + 0.5 + (mapBottom - mapTop) - (y - y1) * perUnitY); };
  auto radius = [&](double r) { return r * perUnitY * s; };
  const MapDetail& detail = mapDetail_;  // the map of the scene
  // The frame and the map stay as drawn until the screen's map is drawn anew or the size
  // changes. Each picture is the last one with the map's rectangle taken again from them
  // and the text cells that changed (or lie over the map) written again.
  const bool fresh = !scaledMap_ || scaledMap_->width() != canvas.width() ||
                     scaledMap_->height() != canvas.height() || scaledMapOf_ != mapVersion_;
  const double mapX1 = sx(mapLeft), mapY1 = sy(mapTop);
  const double mapX2 = sx(mapRight + 1), mapY2 = sy(mapBottom + 1);
  if (fresh) {
    scaledMap_ = std::make_unique<Canvas>(canvas.width(), canvas.height());
    scaledMapOf_ = mapVersion_;
    Canvas& layer = *scaledMap_;
    layer.clearClip();
    layer.fill(0);
    // The frame and its ticks, through the middle of the screen's pixels.
    {
      constexpr int left = mapLeft - 2, right = mapRight + 2, top = mapTop - 2,
                    bottom = mapBottom + 2;
      screenLine(layer, left, top, right, top, 15);
      screenLine(layer, right, top, right, bottom, 15);
      screenLine(layer, right, bottom, left, bottom, 15);
      screenLine(layer, left, bottom, left, top, 15);
      for (int k = 0; k <= 10; ++k) {
        const double x = mapLeft + PlotFrame::tickStepX * k, y = mapTop + PlotFrame::tickStepY * k;
        screenLine(layer, x, mapBottom + 2, x, mapBottom + 6, 15);
        screenLine(layer, x, mapTop - 2, x, mapTop - 6, 15);
        screenLine(layer, mapLeft - 2, y, mapLeft - 6, y, 15);
      }
    }

    layer.setClip(sx(mapLeft), sy(mapTop), sx(mapRight + 1), sy(mapBottom + 1));
    for (const std::uint32_t i : detail.shapesDrawn) {
      forEachShapeLine((*detail.shapes)[i], [&](const auto& from, const auto& to) {
        layer.line(mx(from.first), my(from.second), mx(to.first), my(to.second), thin,
                   detail.shapeColour);
      });
    }
    auto circle = [&](std::size_t i) {
      const Node& node = network_.nodes[i];
      layer.ring(mx(node.x), my(node.y), radius(node.diameter / 2), thin, PlotFrame::nodeColour);
    };
    if (!detail.mesh) {
      for (std::size_t i = 0; i < network_.nodes.size(); ++i) circle(i);
    }
    for (const std::uint32_t i : detail.linksDrawn) {
      const Node* a = network_.node(network_.links[i].origin);
      const Node* b = network_.node(network_.links[i].destination);
      if (a != nullptr && b != nullptr) {
        layer.line(mx(a->x), my(a->y), mx(b->x), my(b->y), thin, detail.roadColour);
      }
    }
    forEachOutlineLine(network_, [&](const auto& from, const auto& to) {
      layer.line(mx(from.first), my(from.second), mx(to.first), my(to.second), thin,
                 PlotFrame::outlineColour);
    });
    for (const std::uint32_t i : detail.nodesCircled) circle(i);
    // The labels drawn on the screen, in the same places: digits as strokes, names in the font.
    const double stroke = s * 3 / 4;  // the digits' stroke scale 3
    for (const PlacedLabel& label : detail.labels) {
      const double left = sx(static_cast<double>(mapLeft + label.x));
      if (detail.labelKind == NodeLabels::names) {
        const double top = sy(static_cast<double>(mapTop + label.y));
        for (std::size_t c = 0; c < label.text.size(); ++c) {
          layer.glyph(display_.graphics.font(), static_cast<std::uint8_t>(label.text[c]),
                      left + static_cast<double>(c) * 8 * s, top, 8 * s, 16 * s, 15, false);
        }
        continue;
      }
      const double bottom = sy(static_cast<double>(mapTop + label.y));
      double column = left;
      bool any = false;
      for (const char c : label.text) {
        const int d = static_cast<unsigned char>(c) - '0';
        if (d < 0 || d > 9 || (d == 0 && !any)) continue;
        any = true;
        double penX = column + s / 2, penY = bottom + s / 2;
        const std::string_view strokes = DigitStrokes[static_cast<std::size_t>(d)];
        bool blank = false;
        for (std::size_t k = 0; k < strokes.size(); ++k) {
          const char command = strokes[k];
          if (command == 'B') {
            blank = true;
            continue;
          }
          int count = 0;
          while (k + 1 < strokes.size() && strokes[k + 1] >= '0' && strokes[k + 1] <= '9') {
            count = count * 10 + (strokes[++k] - '0');
          }
          const double step = stroke * count;
          const double dx = command == 'R' || command == 'E'   ? step
                            : command == 'L' || command == 'H' ? -step
                                                               : 0;
          const double dy = command == 'D'                                       ? step
                            : command == 'U' || command == 'E' || command == 'H' ? -step
                                                                                 : 0;
          if (!blank) layer.line(penX, penY, penX + dx, penY + dy, thin, 15);
          penX += dx;
          penY += dy;
          blank = false;
        }
        column += 7 * s;
      }
    }
  }
  if (fresh) {
    scaledPicture_ = std::make_unique<Canvas>(*scaledMap_);
    scaledCells_.clear();
  } else {
    scaledPicture_->copyFrom(*scaledMap_, mapX1, mapY1, mapX2, mapY2);
  }
  Canvas& picture = *scaledPicture_;
  // The text cells that changed since the last picture are first given back what lies
  // under them; the text is written over everything else, below.
  const GraphicsSurface& screen = display_.graphics;
  constexpr std::size_t cellCount =
      std::size_t{GraphicsSurface::cellRows} * GraphicsSurface::textColumns;
  const bool allCells = scaledCells_.size() != cellCount;
  scaledCells_.resize(cellCount);
  std::vector<std::uint8_t> write(cellCount, 0);
  auto cellBox = [&](int row, int column) {
    const int left = (column - 1) * Font::glyphWidth, top = (row - 1) * Font::glyphHeight;
    return std::array<double, 4>{sx(left), sy(top), sx(left + Font::glyphWidth),
                                 sy(top + Font::glyphHeight)};
  };
  for (int row = 1; row <= GraphicsSurface::cellRows; ++row) {
    for (int column = 1; column <= GraphicsSurface::textColumns; ++column) {
      const auto index =
          static_cast<std::size_t>((row - 1) * GraphicsSurface::textColumns + column - 1);
      const GraphicsCell& cell = screen.cell(row, column);
      const int left = (column - 1) * Font::glyphWidth, top = (row - 1) * Font::glyphHeight;
      // Within a pixel of the map's rectangle: taken again with it.
      const bool overMap = left + Font::glyphWidth >= mapLeft - 1 && left <= mapRight + 2 &&
                           top + Font::glyphHeight >= mapTop - 1 && top <= mapBottom + 2;
      const bool changed = allCells || !(cell == scaledCells_[index]);
      if (changed) {
        const auto [x1c, y1c, x2c, y2c] = cellBox(row, column);
        picture.copyFrom(*scaledMap_, x1c, y1c, x2c, y2c);
      }
      write[index] = (changed || overMap) && cell.content == GraphicsCell::Content::text;
      scaledCells_[index] = cell;
    }
  }
  picture.setClip(mapX1, mapY1, mapX2, mapY2);

  // The scene over the map, as draw() painted it on the screen.
  for (const ViewerScene::Trail& trail : scene_.trails) {
    if (trail.outlined) {
      for (const auto& [a, b] : trail.pieces) {
        picture.line(mx(a.first), my(a.second), mx(b.first), my(b.second), 3 * thin, outlineColour);
      }
    }
    for (const auto& [a, b] : trail.pieces) {
      picture.line(mx(a.first), my(a.second), mx(b.first), my(b.second), thin, trail.colour);
    }
  }
  using Pattern = ViewerScene::Pattern;
  const double zoom = scene_.zoom;
  for (const ViewerScene::Marker& m : scene_.markers) {
    const double cx = mx(m.place.first), cy = my(m.place.second);
    const bool dot = m.pattern == Pattern::dot || m.pattern == Pattern::dotAndRing;
    const bool ring = m.pattern == Pattern::ring || m.pattern == Pattern::dotAndRing;
    if (!detail.mesh) {
      const double r = radius(markerRadius / zoom);
      if (dot) {
        picture.disc(cx, cy, r, m.colour);
      } else {
        picture.ring(cx, cy, r, thin, m.colour);
      }
      if (ring) {
        picture.ring(cx, cy, (patternRingPixels - 1) * s, thin, outlineColour);
        picture.ring(cx, cy, patternRingPixels * s, thin, m.colour);
      }
      continue;
    }
    picture.disc(cx, cy, (meshMarkerPixels + 1.5) * s, outlineColour);
    picture.disc(cx, cy, (meshMarkerPixels + 0.5) * s, m.colour);
    if (dot) picture.disc(cx, cy, 1.5 * s, outlineColour);
    if (ring) picture.ring(cx, cy, (meshMarkerPixels + 2) * s, thin, m.colour);
  }
  if (scene_.selection) {
    picture.ring(mx(scene_.selection->first), my(scene_.selection->second),
                 radius(selectionRing / zoom), thin, 15);
  }
  for (const ViewerScene::Number& n : scene_.numbers) {
    const double left = mapLeft + n.left, top = mapTop + n.top;
    const double right = left + n.width - 1, bottom = top + n.height - 1;
    picture.fillRect(sx(left), sy(top), sx(right + 1), sy(bottom + 1), 0);
    screenLine(picture, left, top, right, top, n.colour);
    screenLine(picture, right, top, right, bottom, n.colour);
    screenLine(picture, right, bottom, left, bottom, n.colour);
    screenLine(picture, left, bottom, left, top, n.colour);
    const std::string digits = std::to_string(n.truck);
    for (std::size_t c = 0; c < digits.size(); ++c) {
      picture.glyph(screen.font(), static_cast<std::uint8_t>(digits[c]),
                    sx(left + numberPadX + static_cast<double>(c) * Font::glyphWidth),
                    sy(top + numberPadY), Font::glyphWidth * s, Font::glyphHeight * s, numberColour,
                    false);
    }
  }
  picture.clearClip();

  // The text the viewer wrote (panel, timeline, chart, help), and the help's frame.
  for (int row = 1; row <= GraphicsSurface::cellRows; ++row) {
    for (int column = 1; column <= GraphicsSurface::textColumns; ++column) {
      const auto index =
          static_cast<std::size_t>((row - 1) * GraphicsSurface::textColumns + column - 1);
      if (write[index] == 0) continue;
      const GraphicsCell& cell = scaledCells_[index];
      const auto [x1c, y1c, x2c, y2c] = cellBox(row, column);
      picture.glyph(screen.font(), cell.character, x1c, y1c, x2c - x1c, y2c - y1c, cell.colour,
                    true);
    }
  }
  if (scene_.helpBox) {
    const auto [left, top, right, bottom] = *scene_.helpBox;
    screenLine(picture, left, top, right, top, 7);
    screenLine(picture, right, top, right, bottom, 7);
    screenLine(picture, right, bottom, left, bottom, 7);
    screenLine(picture, left, bottom, left, top, 7);
  }
  canvas = picture;
}

}  // namespace qx
