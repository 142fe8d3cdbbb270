#include "batch/Batch.h"

#include <vector>

#include "batch/GeoJson.h"
#include "batch/Region.h"
#include "screen/Rounding.h"

namespace qx {

int runNetworkCommand(const std::string& netFile, std::ostream& out, std::ostream& err,
                      bool geojson) {
  LoadedRegion region;
  if (!loadRegion(netFile, nullptr, region, err)) return 1;
  const Network& network = region.network;
  if (geojson) {
    writeNetworkGeoJson(out, network);
    return out ? 0 : 1;
  }
  out << "{\"nodeCount\":" << jsonNumber(network.nodeCount)
      << ",\"linkCount\":" << jsonNumber(network.linkCount)
      << ",\"polygonCount\":" << jsonNumber(network.polygonCount) << ",\"speedClasses\":[";
  for (std::size_t i = 0; i < network.speedClasses.size(); ++i) {
    out << (i ? "," : "") << jsonNumber(network.speedClasses[i].speedKmh);
  }
  out << "],\"nodes\":[";
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    const Node& node = network.nodes[i];
    out << (i ? "," : "") << "{\"fileNumber\":" << jsonNumber(node.fileNumber)
        << ",\"x\":" << jsonNumber(node.x) << ",\"y\":" << jsonNumber(node.y)
        << ",\"diameter\":" << jsonNumber(node.diameter) << ",\"name\":" << jsonString(node.name)
        << "}";
  }
  out << "],\"links\":[";
  for (std::size_t i = 0; i < network.links.size(); ++i) {
    const Link& link = network.links[i];
    out << (i ? "," : "") << "{\"origin\":" << jsonNumber(link.origin)
        << ",\"destination\":" << jsonNumber(link.destination)
        << ",\"distanceKm\":" << jsonNumber(link.distanceKm)
        << ",\"speedKmh\":" << jsonNumber(link.speedKmh)
        << ",\"durationMin\":" << jsonNumber(link.durationMin);
    // Added keys: the link's place in the table, its class and, for a return link, the
    // file link it returns.
    out << ",\"number\":" << i + 1 << ",\"speedClass\":" << jsonNumber(link.speedClass);
    if (i >= network.fileLinkCount) out << ",\"returnOf\":" << i + 1 - network.fileLinkCount;
    out << "}";
  }
  out << "],\"polygons\":[";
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
    out << (i ? "," : "") << "{\"number\":" << numbers[i]
        << ",\"pointCount\":" << jsonNumber(polygon.pointCount) << ",\"points\":[";
    for (std::size_t j = 0; j < polygon.points.size(); ++j) {
      out << (j ? "," : "") << '[' << jsonNumber(polygon.points[j].first) << ','
          << jsonNumber(polygon.points[j].second) << ']';
    }
    out << "]}";
  }
  out << "]}\n";
  return out ? 0 : 1;
}

}  // namespace qx
