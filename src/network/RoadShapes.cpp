#include "network/RoadShapes.h"

#include <cmath>

#include "base/Failure.h"
#include "base/Json.h"
#include "files/RegularFile.h"
#include "network/GeoJsonInput.h"
#include "network/GeoJsonNames.h"

namespace qx {

std::string roadShapesGeoJson(const std::vector<LinkShape>& shapes) {
  std::string text = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const LinkShape& shape = shapes[i];
    text.append(i == 0 ? "" : ",").append("\n{\"type\":\"Feature\",\"geometry\":{");
    text.append("\"type\":\"LineString\",\"coordinates\":[");
    for (std::size_t j = 0; j < shape.points.size(); ++j) {
      text.append(j == 0 ? "[" : ",[")
          .append(jsonNumber(shape.points[j].first))
          .append(",")
          .append(jsonNumber(shape.points[j].second))
          .append("]");
    }
    text.append("]},\"properties\":{")
        .append(geojson::key(geojson::link))
        .append(std::to_string(shape.link))
        .append(",")
        .append(geojson::key(geojson::origin))
        .append(jsonNumber(shape.origin))
        .append(",")
        .append(geojson::key(geojson::destination))
        .append(jsonNumber(shape.destination))
        .append("}}");
  }
  text.append("\n]}\n");
  return text;
}

namespace {

// The file's text, refused before it is read when it is larger than a shapes file may be
// (and, should it grow while it is read, once it has grown beyond that).
std::string shapesFileText(const std::string& file) {
  const RegularFile input(file, file);
  const std::string tooLarge = "is larger than the " + std::to_string(mostShapesFileBytes >> 20) +
                               " MiB a shapes file may be";
  if (input.size() > mostShapesFileBytes) throw Failure(FailureKind::badData, tooLarge, file);
  std::string text = input.readAll();
  if (text.size() > mostShapesFileBytes) throw Failure(FailureKind::badData, tooLarge, file);
  return text;
}

}  // namespace

std::vector<LinkShape> readRoadShapes(const std::string& file) {
  const GeoJsonContent content = readGeoJson(shapesFileText(file), file, nullptr);
  std::vector<LinkShape> shapes;
  for (const GeoJsonRoad& road : content.roads) {
    if (!road.link) continue;
    const double link = *road.link;
    if (!(link >= 1 && link <= 1e15) || link != std::floor(link)) {
      throw Failure(FailureKind::badData,
                    "feature " + std::to_string(road.feature) +
                        ": its link is no link number (a whole number from 1)",
                    file);
    }
    LinkShape shape;
    shape.link = static_cast<std::size_t>(link);
    shape.origin = static_cast<float>(road.origin.value_or(0));
    shape.destination = static_cast<float>(road.destination.value_or(0));
    shape.points.reserve(road.points.size());
    for (const auto& [x, y] : road.points) {
      shape.points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

std::string shapesMismatch(const std::vector<LinkShape>& shapes, const Network& network) {
  for (const LinkShape& shape : shapes) {
    const std::string name = "the shape of link " + std::to_string(shape.link);
    if (shape.link > network.fileLinkCount || shape.link > network.links.size()) {
      return name + ", which the network does not have";
    }
    const Link& link = network.links[shape.link - 1];
    if (link.origin != shape.origin || link.destination != shape.destination) {
      return name + " joins other nodes than the link does";
    }
    if (shape.points.size() < 2) return name + " has fewer than two points";
    const Node* from = network.node(link.origin);
    const Node* to = network.node(link.destination);
    // (A link whose ends are no nodes has no place on the map, and nothing to begin at.)
    if (from == nullptr || to == nullptr) continue;
    auto near = [](const std::pair<float, float>& point, const Node& node) {
      return std::hypot(static_cast<double>(point.first) - node.x,
                        static_cast<double>(point.second) - node.y) <= shapeEndReach;
    };
    if (!near(shape.points.front(), *from) || !near(shape.points.back(), *to)) {
      return name + " does not begin and end at the link's nodes";
    }
  }
  return {};
}

std::vector<LinkShape> readRoadShapesFor(const std::string& file, const Network& network) {
  std::vector<LinkShape> shapes = readRoadShapes(file);
  if (shapes.empty()) {
    throw Failure(FailureKind::badData,
                  "holds no road shapes (LineStrings with a link number, as import --shapes "
                  "writes them)",
                  file);
  }
  const std::string mismatch = shapesMismatch(shapes, network);
  if (!mismatch.empty()) {
    throw Failure(FailureKind::badData, mismatch + ": not the roads of this network", file);
  }
  return shapes;
}

}  // namespace qx
