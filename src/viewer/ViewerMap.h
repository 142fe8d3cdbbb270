#pragma once

// The viewer's map of the network at any zoom, with a level of detail: where the roads in
// the window crowd together too closely to be told apart, they are drawn as a dark mesh
// without the circles of nodes too small to stand out, the fastest roads first, as many as
// leave the map readable; links shorter than a pixel are one pixel, drawn once; labels are
// drawn only where they overlap no other label (on a crowded map, keep a gap to the next).
// Where the roads do not crowd, the map is the traffic display's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapview/MapView.h"
#include "network/Network.h"
#include "screen/GraphicsSurface.h"

namespace qx {

// What one drawing of the map left out.
struct MapDetail {
  bool mesh = false;          // the roads crowd: a mesh without circles
  std::size_t roadsSeen = 0;  // links with a part in the window
  std::size_t roadsDrawn = 0;
  std::size_t labelsDrawn = 0;
  std::size_t labelsHidden = 0;      // in the window but overlapping a label drawn before
  std::vector<LabelBox> labelBoxes;  // of every label drawn, in screen pixels
  // What was drawn, so that a picture of another size shows the same: the links (indices
  // into the network's links), the nodes whose labels were drawn, and on a crowded map the
  // least radius (map units) of a circle drawn.
  std::vector<std::uint32_t> linksDrawn;
  std::vector<std::uint32_t> nodesLabelled;
  float leastCircle = 0;
};

struct MapLevels {
  // Roads crowd when their pixels in the window add up to more than this many times the
  // window's own pixels; the mesh then draws about `meshCover` times them.
  float crowded = 1.0f;
  float meshCover = 0.5f;
  int meshColour = 8;
  long meshLabelGap = 6;  // pixels between labels on a crowded map
  int meshCircle = 8;     // the least radius in pixels of a node circle on a crowded map
  int roadColour = PlotFrame::networkColour;
};

// Draws the network onto `surface`, whose viewport and world window are set to the map;
// labels are placed by `placement` as drawNetwork places them.
MapDetail drawViewerMap(GraphicsSurface& surface, const Network& network, NodeLabels labels,
                        const LabelPlacement& placement, const MapLevels& levels = {});

}  // namespace qx
