#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/TextConsole.h"
#include "network/Network.h"
#include "network/RoadShapes.h"
#include "screen/GraphicsSurface.h"

namespace qx {

// The constant layout of the map display, in screen pixels.
struct PlotFrame {
  static constexpr int plotLeft = 10;
  static constexpr int plotRight = 440;
  static constexpr int plotTop = 7;
  static constexpr int plotBottom = 467;
  static constexpr int tickStepX = 43;
  static constexpr int tickStepY = 46;
  // Pixels per map unit for placing node labels only. They differ from the world window's
  // scales (430/99 and 460/99) on purpose: the labels have always sat a little right of and
  // below their circles.
  static constexpr float scaleX = static_cast<float>(plotRight - plotLeft) / 100;
  static constexpr float scaleY = static_cast<float>(plotBottom - plotTop) / 100;
  static constexpr int networkColour = 7;
  static constexpr int nodeColour = 7;
  static constexpr int outlineColour = 2;
};

// The stroke strings of the digit labels; entry d draws the digit d from its bottom-left
// corner.
inline constexpr std::array<std::string_view, 10> DigitStrokes{
    "U8R4D8L4",         "BU4E4D8BL4",       "BU8R4D4L4D4R4BL4",   "R4U4L4BU4R4D4BH4",
    "BU8D4R4BU4D8BL4",  "BU8BR4L4D4R4D4L4", "R4U4L4U4R4BD4BL4D4", "BU8R4D8BL8",
    "R4U4L4U4R4D4L4D4", "BR4U8L4D4R4D4BL4",
};

// Prepares the map: text colours and clear, graphics on, the frame and its tick marks, then
// the map's viewport and the world window (1, 1)-(100, 100).
void drawMapFrame(TextConsole& console, GraphicsSurface& surface);

// The frame around the plot rectangle and its tick marks, in screen pixels: what
// drawMapFrame draws once graphics mode is on and before the viewport is set.
void drawFrameLines(GraphicsSurface& surface);

// What the node labels show: the digits of each name (the traffic display's labels), each
// node's number in the network, each name in the screen font (the viewer places those
// where they fit), or nothing.
enum class NodeLabels { digits, numbers, names, none };

// Where the labels go, in pixels from the viewport's top-left corner: a node at (x, y) has
// its label start at column round(scaleX * x + offsetX), bottom row round(offsetY - scaleY
// * y). The default is the traffic display's placement on the world window (1, 1)-(100, 100).
struct LabelPlacement {
  float scaleX = PlotFrame::scaleX;
  float offsetX = 1;
  float scaleY = PlotFrame::scaleY;
  float offsetY = PlotFrame::plotBottom;
};

// The text a node's digit label is made of (`number` is its place in the network, from 1):
// its number, or the first 12 characters of its name; empty for the other kinds of label.
std::string digitLabelText(const Node& node, std::size_t number, NodeLabels labels);

// The digits of `text` drawn as drawNetwork draws a label: from (`startColumn`, `row`),
// pixels from the viewport's top-left corner, the first digit's bottom-left corner; what is
// no digit, and a leading zero, left out. The digits are noted with the picture.
void drawDigitLabel(GraphicsSurface& surface, std::string_view text, long long startColumn,
                    long long row);

// Node `node`'s digit label (digits or numbers) as drawNetwork draws it.
void drawNodeLabel(GraphicsSurface& surface, const Node& node, std::size_t number,
                   NodeLabels labels, const LabelPlacement& placement = {});

// The pixels a node's digit label may light, from the viewport's top-left corner: columns
// `left` to `right`, rows `top` to `bottom` (its first digit's bottom-left corner is
// (`left`, `bottom`)); nothing when the label is empty or far off.
struct LabelBox {
  long left = 0, top = 0, right = -1, bottom = -1;
  bool empty() const { return right < left; }
};
LabelBox nodeLabelBox(const Node& node, std::size_t number, NodeLabels labels,
                      const LabelPlacement& placement = {});

// Every line of the region's outlines, polygon by polygon: from point j to point j + 1 of
// each. The last point is not joined back to the first (a closed outline repeats it).
template <typename Line>
void forEachOutlineLine(const Network& network, Line&& line) {
  for (const auto& [number, polygon] : network.polygons) {
    for (std::size_t j = 1; j < polygon.points.size(); ++j) {
      line(polygon.points[j - 1], polygon.points[j]);
    }
  }
}

// The outlines in their colour, on the world window.
void drawOutlines(GraphicsSurface& surface, const Network& network);

// The dim colour of the roads as the map data drew them (dark grey), beneath the network's
// straight links.
inline constexpr int roadShapeColour = 8;

// Every line of a road's shape: from point j to point j + 1.
template <typename Line>
void forEachShapeLine(const LinkShape& shape, Line&& line) {
  for (std::size_t j = 1; j < shape.points.size(); ++j) line(shape.points[j - 1], shape.points[j]);
}

// The roads' shapes in roadShapeColour on the world window, of PixelLayer::shape: drawn
// before the network, which then lies over them.
void drawRoadShapes(GraphicsSurface& surface, const std::vector<LinkShape>& shapes);

// Draws the network on the prepared map: node circles, links, region outlines, then the
// node circles again with their digit labels.
void drawNetwork(GraphicsSurface& surface, const Network& network,
                 NodeLabels labels = NodeLabels::digits, const LabelPlacement& placement = {});

}  // namespace qx
