#include "mapview/MapView.h"

#include <algorithm>

#include "base/Rounding.h"

namespace qx {
namespace {

constexpr int labelStrokeScale = 3;
constexpr int labelAdvance = 7;  // a 4-pixel digit and 3 blank columns
constexpr std::size_t labelCharacters = 12;

void drawNodeCircle(GraphicsSurface& surface, const Node& node, int colour) {
  surface.drawCircle(node.x, node.y, node.diameter / 2, colour);
}

}  // namespace

std::string digitLabelText(const Node& node, std::size_t number, NodeLabels labels) {
  if (labels == NodeLabels::numbers) return std::to_string(number);
  if (labels == NodeLabels::digits) return node.name.substr(0, labelCharacters);
  return {};
}

void drawDigitLabel(GraphicsSurface& surface, std::string_view text, long long startColumn,
                    long long row) {
  // A label that starts beyond any pixel is clipped away entirely: skip it rather than
  // carry positions the pen cannot hold.
  constexpr long long far = 1000000;
  if (startColumn < -far || startColumn > far || row < -far || row > far) return;
  long long column = startColumn;
  std::string digits;
  for (char c : text) {
    surface.setStrokeScale(labelStrokeScale);
    surface.movePen(static_cast<int>(column), static_cast<int>(row));
    const int d = static_cast<unsigned char>(c) - '0';
    if (d < 0 || d > 9) continue;
    if (d == 0 && column == startColumn) continue;  // a leading zero
    surface.drawStrokes(DigitStrokes[static_cast<std::size_t>(d)]);
    digits += c;
    column += labelAdvance;
  }
  surface.noteLabel(static_cast<long>(startColumn), static_cast<long>(row), std::move(digits));
}

void drawNodeLabel(GraphicsSurface& surface, const Node& node, std::size_t number,
                   NodeLabels labels, const LabelPlacement& placement) {
  if (labels != NodeLabels::digits && labels != NodeLabels::numbers) return;
  const long long startColumn = roundToWhole(placement.scaleX * node.x + placement.offsetX);
  const long long row = roundToWhole(placement.offsetY - placement.scaleY * node.y);
  drawDigitLabel(surface, digitLabelText(node, number, labels), startColumn, row);
}

LabelBox nodeLabelBox(const Node& node, std::size_t number, NodeLabels labels,
                      const LabelPlacement& placement) {
  if (labels != NodeLabels::digits && labels != NodeLabels::numbers) return {};
  const long long startColumn = roundToWhole(placement.scaleX * node.x + placement.offsetX);
  const long long row = roundToWhole(placement.offsetY - placement.scaleY * node.y);
  constexpr long long far = 1000000;
  if (startColumn < -far || startColumn > far || row < -far || row > far) return {};
  const auto left = static_cast<long>(startColumn), bottom = static_cast<long>(row);
  // The digits drawn: those of the text but a leading zero.
  long digits = 0;
  for (const char c : digitLabelText(node, number, labels)) {
    const int d = static_cast<unsigned char>(c) - '0';
    if (d < 0 || d > 9 || (d == 0 && digits == 0)) continue;
    ++digits;
  }
  if (digits == 0) return {};
  constexpr long digitHeight = 8 * labelStrokeScale / 4, digitWidth = 4 * labelStrokeScale / 4;
  return {left, bottom - digitHeight, left + (digits - 1) * labelAdvance + digitWidth, bottom};
}

void drawOutlines(GraphicsSurface& surface, const Network& network) {
  forEachOutlineLine(network, [&](const auto& from, const auto& to) {
    surface.drawLine(from.first, from.second, to.first, to.second, PlotFrame::outlineColour);
  });
}

void drawRoadShapes(GraphicsSurface& surface, const std::vector<LinkShape>& shapes) {
  const PixelLayer before = surface.layer();
  surface.setLayer(PixelLayer::shape);
  for (const LinkShape& shape : shapes) {
    forEachShapeLine(shape, [&](const auto& from, const auto& to) {
      surface.drawLine(from.first, from.second, to.first, to.second, roadShapeColour);
    });
  }
  surface.setLayer(before);
}

void drawMapFrame(TextConsole& console, GraphicsSurface& surface) {
  console.setColours(ConsoleColours::foreground, ConsoleColours::background,
                     ConsoleColours::border);
  console.clearScreen();
  console.showGraphicsScreen();
  drawFrameLines(surface);
  surface.setViewport(PlotFrame::plotLeft, PlotFrame::plotTop, PlotFrame::plotRight,
                      PlotFrame::plotBottom);
  surface.setWorldWindow(1, 1, 100, 100);
}

void drawFrameLines(GraphicsSurface& surface) {
  constexpr int left = PlotFrame::plotLeft, right = PlotFrame::plotRight;
  constexpr int top = PlotFrame::plotTop, bottom = PlotFrame::plotBottom;
  surface.drawBox(left - 2, top - 2, right + 2, bottom + 2);
  for (int k = 0; k <= 10; ++k) {
    const float cx = static_cast<float>(left + PlotFrame::tickStepX * k);
    surface.drawLine(cx, bottom + 2, cx, bottom + 6);
  }
  for (int k = 0; k <= 10; ++k) {
    const float cx = static_cast<float>(left + PlotFrame::tickStepX * k);
    surface.drawLine(cx, top - 2, cx, top - 6);
  }
  for (int k = 0; k <= 10; ++k) {
    const float ry = static_cast<float>(top + PlotFrame::tickStepY * k);
    surface.drawLine(left - 2, ry, left - 6, ry);
  }
}

void drawNetwork(GraphicsSurface& surface, const Network& network, NodeLabels labels,
                 const LabelPlacement& placement) {
  const PixelLayer before = surface.layer();
  surface.setLayer(PixelLayer::node);
  for (const Node& node : network.nodes) drawNodeCircle(surface, node, PlotFrame::networkColour);

  surface.setLayer(PixelLayer::road);
  for (std::size_t i = 0; i < network.fileLinkCount; ++i) {
    const Link& link = network.links[i];
    const Node* from = network.node(link.origin);
    const Node* to = network.node(link.destination);
    if (from == nullptr || to == nullptr) continue;  // a link end that is no node has no place
    surface.drawLine(from->x, from->y, to->x, to->y, PlotFrame::networkColour);
  }

  surface.setLayer(PixelLayer::outline);
  drawOutlines(surface, network);

  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    surface.setLayer(PixelLayer::node);
    drawNodeCircle(surface, network.nodes[i], PlotFrame::nodeColour);
    surface.setLayer(PixelLayer::label);
    drawNodeLabel(surface, network.nodes[i], i + 1, labels, placement);
  }
  surface.setLayer(before);
}

}  // namespace qx
