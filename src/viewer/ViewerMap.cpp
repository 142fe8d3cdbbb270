#include "viewer/ViewerMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/Rounding.h"

namespace qx {
namespace {

constexpr long mapLeft = PlotFrame::plotLeft, mapRight = PlotFrame::plotRight;
constexpr long mapTop = PlotFrame::plotTop, mapBottom = PlotFrame::plotBottom;
constexpr long mapWidth = mapRight - mapLeft + 1, mapHeight = mapBottom - mapTop + 1;

// How many pixels of the segment between two screen pixels lie on the map: its length
// clipped to the map's rectangle and a pixel around it (Liang and Barsky), which holds every
// pixel the line can light there; 0 when it misses.
double visibleLength(GraphicsSurface::Pixel a, GraphicsSurface::Pixel b) {
  const double x1 = static_cast<double>(a.x), y1 = static_cast<double>(a.y);
  const double dx = static_cast<double>(b.x) - x1, dy = static_cast<double>(b.y) - y1;
  double low = 0, high = 1;
  const std::array<std::pair<double, double>, 4> edges{{
      {-dx, x1 - static_cast<double>(mapLeft - 1)},
      {dx, static_cast<double>(mapRight + 1) - x1},
      {-dy, y1 - static_cast<double>(mapTop - 1)},
      {dy, static_cast<double>(mapBottom + 1) - y1},
  }};
  for (const auto& [p, q] : edges) {
    if (p == 0) {
      if (q < 0) return 0;
      continue;
    }
    const double t = q / p;
    if (p < 0) {
      low = std::max(low, t);
    } else {
      high = std::min(high, t);
    }
    if (low > high) return 0;
  }
  return (high - low) * std::hypot(dx, dy);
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

}  // namespace

MapDetail drawViewerMap(GraphicsSurface& surface, const Network& network, NodeLabels labels,
                        const LabelPlacement& placement, const MapLevels& levels) {
  MapDetail detail;
  const PixelLayer before = surface.layer();
  std::vector<GraphicsSurface::Pixel> at(network.nodes.size());
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    at[i] = surface.mapPoint(network.nodes[i].x, network.nodes[i].y);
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
  int colour = levels.roadColour;
  if (detail.mesh) {
    // The fastest roads first; the class that would overrun the mesh's share of the pixels
    // is thinned to every k-th link, and the slower classes are left out.
    colour = levels.meshColour;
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
        stride[c] = static_cast<std::size_t>(std::ceil(classLength[c] / budget));
      }
      budget -= classLength[c] / static_cast<double>(stride[c]);
    }
  } else {
    // The traffic display's map: circles, roads, outlines, then the circles again.
    surface.setLayer(PixelLayer::node);
    for (const Node& node : network.nodes) {
      surface.drawCircle(node.x, node.y, node.diameter / 2, PlotFrame::nodeColour);
    }
  }
  surface.setLayer(PixelLayer::road);
  std::array<std::size_t, 6> counted{};
  for (const Seen& road : seen) {
    const std::size_t k = stride[road.speedClass];
    if (k == 0 || counted[road.speedClass]++ % k != 0) continue;
    const GraphicsSurface::Pixel pa = at[road.from], pb = at[road.to];
    // A link shorter than a pixel is that pixel: drawn once, however many links share it.
    if (pa.x == pb.x && pa.y == pb.y) {
      const int x = static_cast<int>(pa.x), y = static_cast<int>(pa.y);
      if (surface.pixel(x, y) == colour && surface.layerAt(x, y) == PixelLayer::road) continue;
    }
    const Node& a = network.nodes[road.from];
    const Node& b = network.nodes[road.to];
    surface.drawLine(a.x, a.y, b.x, b.y, colour);
    ++detail.roadsDrawn;
    detail.linksDrawn.push_back(road.link);
  }

  surface.setLayer(PixelLayer::outline);
  for (const auto& [number, polygon] : network.polygons) {
    for (std::size_t j = 1; j < polygon.points.size(); ++j) {
      const auto& [x1, y1] = polygon.points[j - 1];
      const auto& [x2, y2] = polygon.points[j];
      surface.drawLine(x1, y1, x2, y2, PlotFrame::outlineColour);
    }
  }

  // The world window's pixels per map unit, as circles are scaled.
  const float pixelsPerUnit = surface.pixelsPerUnit();
  if (detail.mesh) detail.leastCircle = static_cast<float>(levels.meshCircle) / pixelsPerUnit;
  LabelSpace space;
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    const Node& node = network.nodes[i];
    if (!detail.mesh) {
      surface.setLayer(PixelLayer::node);
      surface.drawCircle(node.x, node.y, node.diameter / 2, PlotFrame::nodeColour);
    } else if (node.diameter / 2 * pixelsPerUnit >= static_cast<float>(levels.meshCircle)) {
      // Among crowded roads only a circle large enough to stand out is drawn.
      surface.setLayer(PixelLayer::node);
      surface.drawCircle(node.x, node.y, node.diameter / 2, PlotFrame::nodeColour);
    }
    const LabelBox box = nodeLabelBox(node, i + 1, labels, placement);
    if (box.empty()) continue;
    const long left = mapLeft + box.left, right = mapLeft + box.right;
    const long top = mapTop + box.top, bottom = mapTop + box.bottom;
    if (right < mapLeft || left > mapRight || bottom < mapTop || top > mapBottom) continue;
    if (!space.take(left, top, right, bottom, detail.mesh ? levels.meshLabelGap : 0)) {
      ++detail.labelsHidden;
      continue;
    }
    surface.setLayer(PixelLayer::label);
    drawNodeLabel(surface, node, i + 1, labels, placement);
    ++detail.labelsDrawn;
    detail.nodesLabelled.push_back(static_cast<std::uint32_t>(i));
    detail.labelBoxes.push_back(LabelBox{left, top, right, bottom});
  }
  surface.setLayer(before);
  return detail;
}

}  // namespace qx
