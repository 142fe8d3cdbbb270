#include "batch/Batch.h"

#include <vector>

#include "batch/Region.h"
#include "screen/CodePage437.h"
#include "screen/Rounding.h"

namespace qx {

namespace {

std::string jsonString(const std::string& cp437Text) {
  std::string out = "\"";
  for (char c : utf8FromCp437(cp437Text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int runNetworkCommand(const std::string& netFile, std::ostream& out, std::ostream& err) {
  LoadedRegion region;
  if (!loadRegion(netFile, nullptr, region, err)) return 1;
  const Network& network = region.network;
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
        << ",\"durationMin\":" << jsonNumber(link.durationMin) << "}";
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
  return 0;
}

}  // namespace qx
