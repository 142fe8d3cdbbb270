#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qx {

struct Node {
  float fileNumber = 0;  // kept as read, used by nothing
  float x = 0;           // map units
  float y = 0;           // map units, growing upwards
  float diameter = 0;    // map units
  std::string name;      // code page 437, at most 255 characters
};

// A directed link. Node numbers are rounded half to even when used.
struct Link {
  float origin = 0;
  float destination = 0;
  float distanceKm = 0;
  float speedKmh = 0;
  float durationMin = 0;
  float speedClass = 0;  // the class number 1 to 5 that chose speedKmh
};

struct SpeedClass {
  float speedKmh = 0;
};

// An open polyline through its points in order.
struct Polygon {
  float pointCount = 0;
  std::vector<std::pair<float, float>> points;
};

// The road network of one region. Tables are numbered from 1 and hold what the file
// actually holds: the header's counts are kept as read, but no table is sized from them, so
// a header that claims more than the file has costs nothing.
struct Network {
  float nodeCount = 0;
  float linkCount = 0;  // the header's L while reading links; 2L once the return links exist
  float polygonCount = 0;
  std::array<SpeedClass, 5> speedClasses{};
  std::vector<Node> nodes;                // node k at nodes[k - 1]
  std::vector<Link> links;                // file links, then their return links
  std::size_t fileLinkCount = 0;          // how many of `links` are the file's own
  std::map<long long, Polygon> polygons;  // by polygon number, only numbers 1 to P

  // Node `number` (rounded half to even), or nullptr when the network has no such node.
  const Node* node(float number) const;
};

}  // namespace qx
