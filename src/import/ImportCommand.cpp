// qxrun import: a network file made from GeoJSON or OpenStreetMap data.

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "base/CodePage437.h"
#include "base/Failure.h"
#include "base/FailureLine.h"
#include "base/Printable.h"
#include "base/Rounding.h"
#include "files/OutputFile.h"
#include "files/OutputOverInput.h"
#include "files/RegularFile.h"
#include "import/GeoJsonNetwork.h"
#include "import/Import.h"
#include "import/ImportedRegion.h"
#include "import/OsmInput.h"
#include "import/OsmNetwork.h"
#include "import/PointsFile.h"
#include "import/RoadGraph.h"
#include "import/RoadPoints.h"
#include "network/GeoJsonInput.h"
#include "network/NetworkFileWriter.h"
#include "network/RoadShapes.h"

namespace qx {
namespace {

RegionChoice regionChoice(const ImportOptions& options) {
  RegionChoice choice;
  choice.factory = options.factory;
  choice.speedsKmh = options.speedsKmh;
  choice.maxNodes = options.maxNodes;
  choice.keepShort = options.keepShort;
  choice.shapes = !options.shapesFile.empty();
  return choice;
}

ImportedRegion osmRegion(const RegularFile& input, const OsmFileKind& kind,
                         const ImportOptions& options, std::vector<std::string>& warnings) {
  const std::string& file = options.inFile;
  const RegionChoice choice = regionChoice(options);
  std::optional<std::vector<CollectionPoint>> points;
  if (!options.pointsFile.empty()) points = readPointsFile(options.pointsFile);
  const OsmRoads roads = readOsmRoads(input, file, kind, factoryNodeId(options.factory));
  if (points) return osmPointsNetwork(roads, *points, choice, warnings, file, options.pointsFile);
  return osmJunctionNetwork(roads, choice, warnings, file);
}

// The straight links of a network as their shapes.
std::vector<LinkShape> straightShapes(const Network& network) {
  std::vector<LinkShape> shapes;
  for (std::size_t i = 0; i < network.fileLinkCount && i < network.links.size(); ++i) {
    const Link& link = network.links[i];
    const Node* from = network.node(link.origin);
    const Node* to = network.node(link.destination);
    if (from == nullptr || to == nullptr) continue;
    shapes.push_back({i + 1, link.origin, link.destination, {{from->x, from->y}, {to->x, to->y}}});
  }
  return shapes;
}

ImportedRegion geoJsonRegion(const RegularFile& input, const ImportOptions& options,
                             std::vector<std::string>& warnings) {
  const std::string& file = options.inFile;
  if (!options.pointsFile.empty()) {
    throw Failure(FailureKind::badData,
                  "--points takes OpenStreetMap data (.osm, .osm.pbf), whose roads lie on the "
                  "Earth; this is GeoJSON",
                  file);
  }
  if (options.maxNodes) {
    throw Failure(FailureKind::badData,
                  "--max-nodes leaves out kinds of OpenStreetMap roads; GeoJSON roads have none",
                  file);
  }
  const GeoJsonContent content =
      readGeoJson(input.readAll(), file, options.placement ? &*options.placement : nullptr);
  ImportedRegion region;
  region.placement = options.placement;
  if (content.nodes.empty() && content.links.empty()) {
    region = drawnNetwork(content, options, warnings, file);
    region.placement = options.placement;
    return region;
  }
  const std::size_t others =
      content.roads.size() + content.places.size() + content.rings.size() + content.featuresLeftOut;
  if (others > 0) {
    warnings.push_back(std::to_string(others) +
                       " features without a node, link or outline kind are left out");
  }
  region.network = exportedNetwork(content, options, warnings, file);
  if (!options.shapesFile.empty()) region.shapes = straightShapes(region.network);
  return region;
}

}  // namespace

int runImportCommand(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.inFile;
  std::vector<std::string> outputs{options.outFile};
  std::vector<InputFile> inputs{plainInput(file)};
  if (!options.shapesFile.empty()) outputs.push_back(options.shapesFile);
  if (!options.pointsFile.empty()) inputs.push_back(plainInput(options.pointsFile));
  if (const auto clash = outputOverInput(outputs, inputs)) {
    err << "qxrun: " << printable(*clash) << '\n';
    return 2;
  }
  if (!options.shapesFile.empty() && sameOutputFile(options.shapesFile, options.outFile)) {
    err << "qxrun: " << printable(options.shapesFile) << ": --shapes and --out name one file\n";
    return 2;
  }
  std::vector<std::string> warnings;
  ImportedRegion region;
  try {
    const RegularFile input(file, file);
    char start[256] = {};
    const ssize_t got = ::pread(input.descriptor(), start, sizeof start, 0);
    const std::string head(start, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (const auto kind = osmFileKind(file, head)) {
      region = osmRegion(input, *kind, options, warnings);
    } else {
      region = geoJsonRegion(input, options, warnings);
    }
    const std::string text = networkFileText(region.network, warnings);
    for (const std::string& warning : warnings) {
      std::string line = file;
      line += ": warning: ";
      line += warning;
      err << "qxrun: " << printable(line) << '\n';
    }
    // Both files are written whole before either is put in place.
    std::optional<OutputFile> shapes;
    if (!options.shapesFile.empty()) {
      shapes.emplace(options.shapesFile);
      shapes->write(roadShapesGeoJson(region.shapes));
    }
    OutputFile network(options.outFile);
    network.write(text);
    if (shapes) shapes->commit();
    network.commit();
  } catch (const Failure& failure) {
    printFailure(err, failure, file);
    return 1;
  } catch (const OutputError& error) {
    err << "qxrun: " << printable(error.what()) << '\n';
    return 1;
  }
  const Network& network = region.network;
  const Node& factory = network.nodes[factoryNumber - 1];
  const std::size_t outlines = network.polygons.size();
  out << printable(options.outFile) << ": " << network.nodes.size() << " nodes, "
      << network.fileLinkCount << " links, " << outlines
      << (outlines == 1 ? " outline" : " outlines") << "; node 10, the factory, is "
      << printable(utf8FromCp437(factory.name)) << '\n';
  const auto& placement = region.placement;
  if (placement && !options.placement) {
    out << "on the Earth: --origin " << doubleText(placement->originLon) << ','
        << doubleText(placement->originLat) << " --km-per-unit "
        << shortestForm(static_cast<float>(placement->kmPerUnit)) << '\n';
  }
  for (const std::string& line : region.summary) out << printable(line) << '\n';
  if (!options.shapesFile.empty()) {
    out << printable(options.shapesFile) << ": the roads of " << region.shapes.size()
        << (region.shapes.size() == 1 ? " link" : " links") << '\n';
  }
  return 0;
}

}  // namespace qx
