#include "base/Json.h"
#include "batch/Batch.h"

#include <vector>

#include "base/Rounding.h"
#include "batch/GeoJson.h"
#include "batch/OutputBuffer.h"
#include "traffic/Region.h"

namespace qx {

int runNetworkCommand(const std::string& netFile, std::ostream& out, std::ostream& err,
                      bool geojson, const EarthPlacement* placement) {
  LoadedRegion region;
  if (!loadRegion(netFile, nullptr, region, err)) return 1;
  const Network& network = region.network;
  if (geojson) {
    writeNetworkGeoJson(out, network, placement);
    return out ? 0 : 1;
  }
  OutputBuffer text(out);
  text << "{\"nodeCount\":";
  text.number(network.nodeCount) << ",\"linkCount\":";
  text.number(network.linkCount) << ",\"polygonCount\":";
  text.number(network.polygonCount) << ",\"speedClasses\":[";
  for (std::size_t i = 0; i < network.speedClasses.size(); ++i) {
    text << (i ? "," : "");
    text.number(network.speedClasses[i].speedKmh);
  }
  text << "],\"nodes\":[";
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    const Node& node = network.nodes[i];
    text << (i ? "," : "") << "{\"fileNumber\":";
    text.number(node.fileNumber) << ",\"x\":";
    text.number(node.x) << ",\"y\":";
    text.number(node.y) << ",\"diameter\":";
    text.number(node.diameter) << ",\"name\":" << jsonString(node.name) << "}";
    if (!text.flushIfFull()) return 1;
  }
  text << "],\"links\":[";
  for (std::size_t i = 0; i < network.links.size(); ++i) {
    const Link& link = network.links[i];
    text << (i ? "," : "") << "{\"origin\":";
    text.number(link.origin) << ",\"destination\":";
    text.number(link.destination) << ",\"distanceKm\":";
    text.number(link.distanceKm) << ",\"speedKmh\":";
    text.number(link.speedKmh) << ",\"durationMin\":";
    text.number(link.durationMin);
    // Added keys: the link's place in the table, its class and, for a return link, the
    // file link it returns.
    text << ",\"number\":";
    text.whole(static_cast<long long>(i) + 1) << ",\"speedClass\":";
    text.number(link.speedClass);
    if (i >= network.fileLinkCount) {
      text << ",\"returnOf\":";
      text.whole(static_cast<long long>(i + 1 - network.fileLinkCount));
    }
    text << "}";
    if (!text.flushIfFull()) return 1;
  }
  text << "],\"polygons\":[";
  // The entries 1 to polygonCount, those the file gave no record for as empty ones; past
  // 99999 (a header no outline file means), only the entries the file filled.
  std::vector<long long> numbers;
  const long long polygons = entriesOfCount(network.polygonCount);
  if (polygons <= listsEveryEntryUpTo) {
    for (long long p = 1; p <= polygons; ++p) numbers.push_back(p);
  } else {
    for (const auto& entry : network.polygons) numbers.push_back(entry.first);
  }
  const Polygon empty;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    auto found = network.polygons.find(numbers[i]);
    const Polygon& polygon = found != network.polygons.end() ? found->second : empty;
    text << (i ? "," : "") << "{\"number\":";
    text.whole(numbers[i]) << ",\"pointCount\":";
    text.number(polygon.pointCount) << ",\"points\":[";
    for (std::size_t j = 0; j < polygon.points.size(); ++j) {
      text << (j ? "," : "") << '[';
      text.number(polygon.points[j].first) << ',';
      text.number(polygon.points[j].second) << ']';
    }
    text << "]}";
    if (!text.flushIfFull()) return 1;
  }
  text << "]}\n";
  if (!text.flush()) return 1;
  return out ? 0 : 1;
}

}  // namespace qx
