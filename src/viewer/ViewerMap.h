#pragma once

// The viewer's map of the network at any zoom, with a level of detail: where the roads in
// the window crowd together too closely to be told apart, they are drawn as a dark mesh
// without the circles of nodes too small to stand out, the fastest roads first, as many as
// leave the map readable; links shorter than a pixel are one pixel, drawn once; labels are
// drawn only where they overlap no other label (on a crowded map, keep a gap to the next).
// Names are placed beside their node where they fit whole on the map, the factory's first.
// Where the roads do not crowd, the map is the traffic display's. Beneath it all, where the
// region has them, lie the roads as the map data drew them, dim: every shape that reaches into
// the window, or on a crowded map the shapes of the roads the mesh draws.
//
// What the map shows is chosen once for a window (chooseViewerMap) and then painted to the
// screen's picture (paintViewerMap) or, by the viewer's picture at any size, to a Canvas.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapview/MapView.h"
#include "network/Network.h"
#include "network/RoadShapes.h"
#include "screen/GraphicsSurface.h"

namespace qx {

// A node's label as placed: for digits, the first digit's bottom-left corner, for a name,
// the top-left corner of its first glyph; pixels from the map's top-left corner.
struct PlacedLabel {
  std::uint32_t node;  // index into the network's nodes
  long x, y;
  std::string text;  // the digits' text (mapview's digitLabelText) or the whole name
};

// What the map of one window shows, and what it left out.
struct MapDetail {
  NodeLabels labelKind = NodeLabels::numbers;
  bool mesh = false;  // the roads crowd: a mesh without circles
  int roadColour = PlotFrame::networkColour;
  std::size_t roadsSeen = 0;  // links with a part in the window
  std::size_t roadsDrawn = 0;
  std::size_t labelsDrawn = 0;
  std::size_t labelsHidden = 0;      // in the window but with no room of their own
  std::vector<LabelBox> labelBoxes;  // of every label drawn, in screen pixels
  // What is drawn, in painting order: the links (indices into the network's links), the
  // nodes whose circles are drawn over the roads and outlines (on a map that does not
  // crowd, every node, whose circle is also drawn beneath the roads), and the labels by
  // rising node.
  std::vector<std::uint32_t> linksDrawn;
  std::vector<std::uint32_t> nodesCircled;
  std::vector<PlacedLabel> labels;
  // The roads' shapes drawn first, beneath everything else: indices into `shapes`, in the
  // order of the file.
  const std::vector<LinkShape>* shapes = nullptr;
  std::vector<std::uint32_t> shapesDrawn;
  int shapeColour = roadShapeColour;
};

// The roads' shapes of a region as its map draws them, each with the box its points lie in
// (map units), so that a window looks only at the shapes that reach into it.
struct MapShapes {
  struct Box {
    float left, bottom, right, top;
  };
  const std::vector<LinkShape>* shapes = nullptr;  // none when null
  std::vector<Box> boxes;                          // one a shape
};
MapShapes mapShapesOf(const std::vector<LinkShape>* shapes);

struct MapLevels {
  // Roads crowd when their pixels in the window add up to more than this many times the
  // window's own pixels; the mesh then draws about `meshCover` times them.
  float crowded = 1.0f;
  float meshCover = 0.5f;
  int meshColour = 8;
  long meshLabelGap = 6;  // pixels between labels on a crowded map
  int meshCircle = 8;     // the least radius in pixels of a node circle on a crowded map
  int roadColour = PlotFrame::networkColour;
  long nameGap = 2;  // pixels between a node's circle and its name
  int shapeColour = roadShapeColour;
};

// What the map shows of `network` on `mapping`, a surface whose viewport and world window
// are set to the map (only its mapping of map units to pixels is used); digit labels are
// placed by `placement` as drawNetwork places them.
MapDetail chooseViewerMap(const GraphicsSurface& mapping, const Network& network, NodeLabels labels,
                          const LabelPlacement& placement, const MapLevels& levels = {},
                          const MapShapes& shapes = {});

// Paints the chosen map onto `surface`, whose viewport and world window are those the map
// was chosen on.
void paintViewerMap(GraphicsSurface& surface, const Network& network, const MapDetail& detail);

}  // namespace qx
