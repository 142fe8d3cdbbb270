#pragma once

// A region of three nodes whose two links stand for bent roads: link 1 from A (20, 20) to
// B (60, 20) goes up, across and down again; link 2 from B to C (60, 70) goes right, up and
// back left. Every piece of either road runs along a row or a column of map units, so the
// pixels it lights are known without a line walk; the last piece of link 1 runs beneath
// link 2's straight line. Truck 1 drives both links.

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qx::test {

inline constexpr const char* bentNetwork =
    "3,2,0\r\n60,50,40,30,20\r\n"
    "1,20,20,1,A\r\n2,60,20,1,B\r\n3,60,70,1,C\r\n"
    "1,1,2,12,1\r\n2,2,3,15,1\r\n";

inline constexpr const char* bentTraffic =
    "7.30,1,T\r\n1,1,2,5\r\n1,2,3,5\r\n88,0,0,0\r\n99,0,0,0\r\n";

// The roads' points, link by link, in map units.
inline const std::vector<std::vector<std::pair<float, float>>> bentRoads{
    {{20, 20}, {20, 45}, {60, 45}, {60, 20}},
    {{60, 20}, {80, 20}, {80, 70}, {60, 70}},
};

// The roads as import --shapes writes them.
inline std::string bentShapesGeoJson() {
  std::string text = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (std::size_t i = 0; i < bentRoads.size(); ++i) {
    text += i ? ",\n" : "\n";
    text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (std::size_t j = 0; j < bentRoads[i].size(); ++j) {
      text += (j ? ",[" : "[") + std::to_string(bentRoads[i][j].first) + "," +
              std::to_string(bentRoads[i][j].second) + "]";
    }
    text += "]},\"properties\":{\"link\":" + std::to_string(i + 1) +
            ",\"origin\":" + std::to_string(i + 1) + ",\"destination\":" + std::to_string(i + 2) +
            "}}";
  }
  return text + "\n]}\n";
}

// The pixels of the roads, each corner mapped by `pixelOf(x, y)` to a pixel {column, row}:
// the runs of pixels between the corners, which lie in a row or a column.
template <typename PixelOf>
std::set<std::pair<long, long>> bentRoadPixels(PixelOf pixelOf) {
  std::set<std::pair<long, long>> pixels;
  for (const auto& road : bentRoads) {
    for (std::size_t j = 1; j < road.size(); ++j) {
      const std::pair<long, long> a = pixelOf(road[j - 1].first, road[j - 1].second);
      const std::pair<long, long> b = pixelOf(road[j].first, road[j].second);
      for (long x = std::min(a.first, b.first); x <= std::max(a.first, b.first); ++x) {
        for (long y = std::min(a.second, b.second); y <= std::max(a.second, b.second); ++y) {
          pixels.insert({x, y});
        }
      }
    }
  }
  return pixels;
}

}  // namespace qx::test
