#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "network/Network.h"

namespace qx {

// The roads that a region's links stand for, as the map data drew them: `import --shapes`
// writes them beside the network file, and a map can draw them beneath the links so that it
// looks like the place. Positions are map units, as the nodes'.
struct LinkShape {
  std::size_t link = 0;  // the file link's number, from 1
  float origin = 0, destination = 0;
  std::vector<std::pair<float, float>> points;  // from the origin's end to the destination's
};

// The shapes as a GeoJSON FeatureCollection: one LineString feature each, with the
// properties "link", "origin" and "destination".
std::string roadShapesGeoJson(const std::vector<LinkShape>& shapes);

// The largest shapes file read: its text and its points take about five times its size
// while it is read, and the roads of a region many times the size of any one a day's
// collection covers fit well within it.
inline constexpr std::uint64_t mostShapesFileBytes = std::uint64_t{256} << 20;

// How far a shape's first and last points may lie from its link's two nodes, in map units.
inline constexpr float shapeEndReach = 1;

// The shapes of a shapes file: the LineStrings of a GeoJSON FeatureCollection that carry a
// link number (other features are not shapes and are passed over). Throws Failure naming
// `file` for a file that cannot be read, is larger than mostShapesFileBytes, is no GeoJSON,
// or holds a link number that is no whole number from 1.
std::vector<LinkShape> readRoadShapes(const std::string& file);

// Why the shapes are not those of `network`'s links (a link they name that the network does
// not have, or that joins other nodes; a shape of fewer than two points, or one that does not
// begin at its origin node and end at its destination node, within shapeEndReach), or empty
// when they are. A map that draws them asks first, so that the roads of another region are
// never drawn beneath this one's.
std::string shapesMismatch(const std::vector<LinkShape>& shapes, const Network& network);

// The shapes of `file` for `network`, which a map draws beneath its links: readRoadShapes,
// then shapesMismatch, whose answer is a Failure naming `file` too; a file without a single
// shape is one as well.
std::vector<LinkShape> readRoadShapesFor(const std::string& file, const Network& network);

}  // namespace qx
