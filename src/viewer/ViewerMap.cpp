#include "viewer/ViewerMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Rounding.h"
#include "screen/LineClip.h"
#include "screen/PixelLine.h"
#include "traffic/TrafficFormat.h"

namespace qx {
namespace {

constexpr long mapLeft = PlotFrame::plotLeft, mapRight = PlotFrame::plotRight;
constexpr long mapTop = PlotFrame::plotTop, mapBottom = PlotFrame::plotBottom;
constexpr long mapWidth = mapRight - mapLeft + 1, mapHeight = mapBottom - mapTop + 1;

// How many pixels of the segment between two screen pixels lie on the map: its length
// clipped to the map's rectangle and a pixel around it, which holds every pixel the line can
// light there; 0 when it misses.
double visibleLength(GraphicsSurface::Pixel a, GraphicsSurface::Pixel b) {
  const double x1 = static_cast<double>(a.x), y1 = static_cast<double>(a.y);
  const double dx = static_cast<double>(b.x) - x1, dy = static_cast<double>(b.y) - y1;
  const std::optional<LineSpan> inside =
      clipLine(x1, y1, dx, dy, static_cast<double>(mapLeft - 1), static_cast<double>(mapTop - 1),
               static_cast<double>(mapRight + 1), static_cast<double>(mapBottom + 1));
  return inside ? (inside->leave - inside->enter) * std::hypot(dx, dy) : 0;
}

bool onMap(GraphicsSurface::Pixel p) {
  return p.x >= mapLeft && p.x <= mapRight && p.y >= mapTop && p.y <= mapBottom;
}

// The pixels of the map taken by the labels drawn so far, one bit each.
class LabelSpace {
 public:
  LabelSpace() : bits_(static_cast<std::size_t>(mapHeight * wordsPerRow), 0) {}

  // Takes the box (screen pixels, cut to the map) when no pixel within `gap` of it is
  // taken yet.
  bool take(long left, long top, long right, long bottom, long gap) {
    left = std::max(left, mapLeft) - mapLeft;
    right = std::min(right, mapRight) - mapLeft;
    top = std::max(top, mapTop) - mapTop;
    bottom = std::min(bottom, mapBottom) - mapTop;
    if (left > right || top > bottom) return true;  // nothing of it on the map
    const long nearLeft = std::max(left - gap, 0L), nearRight = std::min(right + gap, mapWidth - 1);
    for (long y = std::max(top - gap, 0L), end = std::min(bottom + gap, mapHeight - 1); y <= end;
         ++y) {
      if (anySet(y, nearLeft, nearRight)) return false;
    }
    for (long y = top; y <= bottom; ++y) {
      for (long w = left / 64; w <= right / 64; ++w) word(y, w) |= mask(w, left, right);
    }
    return true;
  }

 private:
  static constexpr long wordsPerRow = (mapWidth + 63) / 64;
  std::uint64_t& word(long y, long w) {
    return bits_[static_cast<std::size_t>(y * wordsPerRow + w)];
  }
  static std::uint64_t mask(long w, long left, long right) {
    const long from = std::max(left - w * 64, 0L), to = std::min(right - w * 64, 63L);
    const std::uint64_t upper = to == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (to + 1)) - 1;
    return upper & ~((std::uint64_t{1} << from) - 1);
  }
  bool anySet(long y, long left, long right) {
    for (long w = left / 64; w <= right / 64; ++w) {
      if ((word(y, w) & mask(w, left, right)) != 0) return true;
    }
    return false;
  }
  std::vector<std::uint64_t> bits_;
};

// A name's label beside its node: the whole name (but trailing blanks) in the screen font,
// to the right of the node's circle, else to its left, above or below it, wherever it lies
// wholly on the map with room of its own.
bool placeName(LabelSpace& space, GraphicsSurface::Pixel centre, long radius,
               const std::string& name, long gap, long nameGap, PlacedLabel& placed,
               LabelBox& taken) {
  const long width = static_cast<long>(name.size()) * Font::glyphWidth;
  const long height = Font::glyphHeight;
  const long cx = centre.x, cy = centre.y, reach = radius + nameGap;
  const std::array<std::pair<long, long>, 4> corners{{
      {cx + reach, cy - height / 2},
      {cx - reach - width, cy - height / 2},
      {cx - width / 2, cy - reach - height},
      {cx - width / 2, cy + reach},
  }};
  for (const auto& [left, top] : corners) {
    const long right = left + width - 1, bottom = top + height - 1;
    if (left < mapLeft || right > mapRight || top < mapTop || bottom > mapBottom) continue;
    if (!space.take(left, top, right, bottom, gap)) continue;
    placed.x = left - mapLeft;
    placed.y = top - mapTop;
    taken = LabelBox{left, top, right, bottom};
    return true;
  }
  return false;
}

// The shapes that the map of `detail` draws: those whose box reaches into the window, and on
// a crowded map only the shapes of the links the mesh draws.
void chooseShapes(const GraphicsSurface& mapping, const Network& network, const MapShapes& shapes,
                  const MapLevels& levels, MapDetail& detail) {
  if (shapes.shapes == nullptr) return;
  detail.shapes = shapes.shapes;
  detail.shapeColour = levels.shapeColour;
  std::vector<std::uint8_t> linkDrawn;
  if (detail.mesh) {
    linkDrawn.assign(network.fileLinkCount, 0);
    for (const std::uint32_t i : detail.linksDrawn) linkDrawn[i] = 1;
  }
  for (std::size_t i = 0; i < shapes.shapes->size(); ++i) {
    const LinkShape& shape = (*shapes.shapes)[i];
    if (detail.mesh &&
        (shape.link == 0 || shape.link > linkDrawn.size() || linkDrawn[shape.link - 1] == 0))
      continue;
    const MapShapes::Box& box = shapes.boxes[i];
    const GraphicsSurface::Pixel low = mapping.mapPoint(box.left, box.bottom);
    const GraphicsSurface::Pixel high = mapping.mapPoint(box.right, box.top);
    // Rows grow downwards, map units upwards.
    if (high.x < mapLeft - 1 || low.x > mapRight + 1 || low.y < mapTop - 1 ||
        high.y > mapBottom + 1) {
      continue;
    }
    detail.shapesDrawn.push_back(static_cast<std::uint32_t>(i));
  }
}

}  // namespace

MapShapes mapShapesOf(const std::vector<LinkShape>* shapes) {
  MapShapes map;
  if (shapes == nullptr) return map;
  map.shapes = shapes;
  map.boxes.reserve(shapes->size());
  for (const LinkShape& shape : *shapes) {
    MapShapes::Box box{0, 0, 0, 0};
    if (!shape.points.empty())
      box = {shape.points[0].first, shape.points[0].second, shape.points[0].first,
             shape.points[0].second};
    for (const auto& [x, y] : shape.points) {
      box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x),
             std::max(box.top, y)};
    }
    map.boxes.push_back(box);
  }
  return map;
}

MapDetail chooseViewerMap(const GraphicsSurface& mapping, const Network& network, NodeLabels labels,
                          const LabelPlacement& placement, const MapLevels& levels,
                          const MapShapes& shapes) {
  MapDetail detail;
  detail.labelKind = labels;
  std::vector<GraphicsSurface::Pixel> at(network.nodes.size());
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    at[i] = mapping.mapPoint(network.nodes[i].x, network.nodes[i].y);
  }

  // The links with a part in the window, in file order, with their speed class (0: none
  // of 1 to 5).
  struct Seen {
    std::uint32_t link, from, to;
    std::uint8_t speedClass;
  };
  std::vector<Seen> seen;
  std::array<double, 6> classLength{};
  double total = 0;
  const Node* first = network.nodes.data();
  for (std::size_t i = 0; i < network.fileLinkCount; ++i) {
    const Link& link = network.links[i];
    const Node* from = network.node(link.origin);
    const Node* to = network.node(link.destination);
    if (from == nullptr || to == nullptr) continue;  // a link end that is no node has no place
    const auto a = static_cast<std::uint32_t>(from - first);
    const auto b = static_cast<std::uint32_t>(to - first);
    const GraphicsSurface::Pixel pa = at[a], pb = at[b];
    double length = 0;
    if (pa.x == pb.x && pa.y == pb.y) {
      if (!onMap(pa)) continue;
    } else {
      length = visibleLength(pa, pb);
      if (length <= 0) continue;
    }
    const long long number = roundToWhole(link.speedClass);
    const auto c = static_cast<std::uint8_t>(number >= 1 && number <= 5 ? number : 0);
    seen.push_back(Seen{static_cast<std::uint32_t>(i), a, b, c});
    classLength[c] += length;
    total += length;
  }
  detail.roadsSeen = seen.size();
  const double area = static_cast<double>(mapWidth * mapHeight);
  detail.mesh = total > static_cast<double>(levels.crowded) * area;

  // Of each class, every stride-th link is drawn; a stride of 0 leaves the class out.
  std::array<std::size_t, 6> stride{1, 1, 1, 1, 1, 1};
  detail.roadColour = levels.roadColour;
  if (detail.mesh) {
    // The fastest roads first; the class that would overrun the mesh's share of the pixels
    // is thinned to every k-th link, and the slower classes are left out.
    detail.roadColour = levels.meshColour;
    std::array<std::size_t, 6> order{1, 2, 3, 4, 5, 0};
    std::stable_sort(order.begin(), order.end() - 1, [&](std::size_t x, std::size_t y) {
      return network.speedClasses[x - 1].speedKmh > network.speedClasses[y - 1].speedKmh;
    });
    double budget = static_cast<double>(levels.meshCover) * area;
    for (const std::size_t c : order) {
      if (budget <= 0) {
        stride[c] = 0;
        continue;
      }
      if (classLength[c] > budget) {
        // A budget all but spent asks for a stride beyond any count of links: the first
        // link of the class alone, whatever the stride past the count.
        const double most = static_cast<double>(seen.size()) + 1;
        stride[c] = static_cast<std::size_t>(std::ceil(std::min(classLength[c] / budget, most)));
      }
      budget -= classLength[c] / static_cast<double>(stride[c]);
    }
  }
  std::vector<const Seen*> drawn;
  std::array<std::size_t, 6> counted{};
  bool anyPixel = false;
  for (const Seen& road : seen) {
    const std::size_t k = stride[road.speedClass];
    if (k == 0 || counted[road.speedClass]++ % k != 0) continue;
    drawn.push_back(&road);
    anyPixel = anyPixel || (at[road.from].x == at[road.to].x && at[road.from].y == at[road.to].y);
  }
  // A link shorter than a pixel is that pixel: drawn once, and not where a road drawn
  // before it has lit that pixel already. Only then are the roads' pixels followed.
  std::vector<std::uint8_t> lit;
  if (anyPixel && (detail.roadColour & 15) != 0) {
    lit.assign(static_cast<std::size_t>(mapWidth * mapHeight), 0);
  }
  auto litAt = [&](long x, long y) -> std::uint8_t& {
    return lit[static_cast<std::size_t>((y - mapTop) * mapWidth + (x - mapLeft))];
  };
  for (const Seen* road : drawn) {
    const GraphicsSurface::Pixel pa = at[road->from], pb = at[road->to];
    if (!lit.empty()) {
      if (pa.x == pb.x && pa.y == pb.y && litAt(pa.x, pa.y) != 0) continue;
      forEachLinePixel(pa.x, pa.y, pb.x, pb.y, mapLeft, mapTop, mapRight, mapBottom,
                       [&](long x, long y) {
                         if (y >= mapTop && y <= mapBottom && x >= mapLeft && x <= mapRight) {
                           litAt(x, y) = 1;
                         }
                       });
    }
    ++detail.roadsDrawn;
    detail.linksDrawn.push_back(road->link);
  }
  chooseShapes(mapping, network, shapes, levels, detail);

  // Among crowded roads only a circle large enough to stand out is drawn.
  const float pixelsPerUnit = mapping.pixelsPerUnit();
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    if (!detail.mesh ||
        network.nodes[i].diameter / 2 * pixelsPerUnit >= static_cast<float>(levels.meshCircle)) {
      detail.nodesCircled.push_back(static_cast<std::uint32_t>(i));
    }
  }

  // The labels, each where it meets no label placed before it; names the factory's first.
  const long gap = detail.mesh ? levels.meshLabelGap : 0;
  LabelSpace space;
  std::vector<std::pair<PlacedLabel, LabelBox>> placed;
  auto label = [&](std::size_t i) {
    const Node& node = network.nodes[i];
    PlacedLabel shown{static_cast<std::uint32_t>(i), 0, 0, {}};
    LabelBox box;
    if (labels == NodeLabels::names) {
      if (!onMap(at[i])) return;  // only the nodes in the window are named
      shown.text = node.name.substr(0, node.name.find_last_not_of(' ') + 1);
      if (shown.text.empty()) return;
      const long radius =
          std::max(1LL, roundToWhole(static_cast<double>(node.diameter / 2 * pixelsPerUnit)));
      if (!placeName(space, at[i], radius, shown.text, gap, levels.nameGap, shown, box)) {
        ++detail.labelsHidden;
        return;
      }
    } else {
      const LabelBox own = nodeLabelBox(node, i + 1, labels, placement);
      if (own.empty()) return;
      box =
          LabelBox{mapLeft + own.left, mapTop + own.top, mapLeft + own.right, mapTop + own.bottom};
      if (box.right < mapLeft || box.left > mapRight || box.bottom < mapTop ||
          box.top > mapBottom) {
        return;
      }
      if (!space.take(box.left, box.top, box.right, box.bottom, gap)) {
        ++detail.labelsHidden;
        return;
      }
      shown.x = own.left;
      shown.y = own.bottom;
      shown.text = digitLabelText(node, i + 1, labels);
    }
    placed.emplace_back(std::move(shown), box);
  };
  const std::size_t factory = static_cast<std::size_t>(factoryNode) - 1;
  const bool factoryFirst = labels == NodeLabels::names && factory < network.nodes.size();
  if (factoryFirst) label(factory);
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    if (!(factoryFirst && i == factory)) label(i);
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first.node < b.first.node; });
  for (auto& [shown, box] : placed) {
    detail.labels.push_back(std::move(shown));
    detail.labelBoxes.push_back(box);
  }
  detail.labelsDrawn = detail.labels.size();
  return detail;
}

void paintViewerMap(GraphicsSurface& surface, const Network& network, const MapDetail& detail) {
  const PixelLayer before = surface.layer();
  surface.setLayer(PixelLayer::shape);
  for (const std::uint32_t i : detail.shapesDrawn) {
    forEachShapeLine((*detail.shapes)[i], [&](const auto& from, const auto& to) {
      surface.drawLine(from.first, from.second, to.first, to.second, detail.shapeColour);
    });
  }
  auto circle = [&](std::size_t i) {
    const Node& node = network.nodes[i];
    surface.drawCircle(node.x, node.y, node.diameter / 2, PlotFrame::nodeColour);
  };
  if (!detail.mesh) {
    // The traffic display's map: circles, roads, outlines, then the circles again.
    surface.setLayer(PixelLayer::node);
    for (std::size_t i = 0; i < network.nodes.size(); ++i) circle(i);
  }
  surface.setLayer(PixelLayer::road);
  for (const std::uint32_t i : detail.linksDrawn) {
    const Node* a = network.node(network.links[i].origin);
    const Node* b = network.node(network.links[i].destination);
    if (a != nullptr && b != nullptr) surface.drawLine(a->x, a->y, b->x, b->y, detail.roadColour);
  }
  surface.setLayer(PixelLayer::outline);
  drawOutlines(surface, network);

  auto circled = detail.nodesCircled.begin();
  auto label = detail.labels.begin();
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    if (circled != detail.nodesCircled.end() && *circled == i) {
      surface.setLayer(PixelLayer::node);
      circle(i);
      ++circled;
    }
    if (label != detail.labels.end() && label->node == i) {
      surface.setLayer(PixelLayer::label);
      if (detail.labelKind == NodeLabels::names) {
        surface.drawGlyphs(label->x, label->y, label->text, 15);
      } else {
        drawDigitLabel(surface, label->text, label->x, label->y);
      }
      ++label;
    }
  }
  surface.setLayer(before);
}

}  // namespace qx
