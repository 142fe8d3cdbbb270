#include "batch/Batch.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "console/CodePage437.h"
#include "console/Failure.h"
#include "console/OutputFile.h"
#include "console/Rounding.h"
#include "graphics/ImageFile.h"
#include "host/DataDirectory.h"
#include "host/NullHost.h"
#include "host/Snapshot.h"
#include "mapview/MapView.h"
#include "network/NetworkLoader.h"
#include "traffic/Playback.h"
#include "traffic/TrafficLoader.h"

namespace qx {
namespace {

void reportFailure(const Failure& failure, const std::string& fallbackFile, std::ostream& err) {
  std::string file = failure.file().empty() ? fallbackFile : failure.file();
  err << "qxrun: " << file;
  if (failure.line() > 0) err << ':' << failure.line() << ':' << failure.column();
  err << ": " << failure.what() << '\n';
}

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

std::string jsonNumber(float value) {
  // JSON has no infinities or NaN; the loaders never store them, but stay valid regardless.
  if (!std::isfinite(value)) return "null";
  return shortestForm(value);
}

// The network file, loaded quietly; the traffic file too when `traFile` is given.
struct LoadedRegion {
  Network network;
  TruckSchedule schedule;
};

// Loads the region quietly; on a failure returns it, with the file it arose in.
std::optional<Failure> loadRegion(const std::string& netFile, const std::string* traFile,
                                  LoadedRegion& region, std::string& failedFile,
                                  const DataProblems& problems = {}) {
  DataDirectory directory(".");
  failedFile = netFile;
  try {
    loadNetwork(netFile, region.network, directory, nullptr, problems);
    if (traFile != nullptr) {
      failedFile = *traFile;
      region.schedule = loadTraffic(*traFile, region.network, directory, nullptr, problems);
    }
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure;
  }
}

bool loadRegion(const std::string& netFile, const std::string* traFile, LoadedRegion& region,
                std::ostream& err) {
  std::string failedFile;
  if (auto failure = loadRegion(netFile, traFile, region, failedFile)) {
    reportFailure(*failure, failedFile, err);
    return false;
  }
  return true;
}

// Beyond this many trucks (or polygons) the exports list only the entries that the file
// filled: a header that claims millions must not turn into terabytes of empty lines.
constexpr long long listsEveryEntryUpTo = 99999;

}  // namespace

std::string shortestForm(float value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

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

int runScheduleCommand(const std::string& netFile, const std::string& traFile, std::ostream& out,
                       std::ostream& err) {
  LoadedRegion region;
  if (!loadRegion(netFile, &traFile, region, err)) return 1;
  const TruckSchedule& schedule = region.schedule;
  out << "timepoint,truck,currentNode,nextNode,progressPercent,load,x,y\n";
  const long long trucks = entriesOfCount(schedule.truckCount);
  std::vector<long long> listed;
  if (trucks <= listsEveryEntryUpTo) {
    for (long long n = 1; n <= trucks; ++n) listed.push_back(n);
  } else {
    for (const auto& held : schedule.trucks) listed.push_back(held.first);
  }
  for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
    for (long long n : listed) {
      const ScheduleEntry entry = schedule.entry(k, n);
      out << k << ',' << n << ',' << jsonNumber(entry.currentNode) << ','
          << jsonNumber(entry.nextNode) << ',' << jsonNumber(entry.progressPercent) << ','
          << jsonNumber(entry.load) << ',';
      if (auto position = markerPosition(entry, region.network)) {
        out << jsonNumber(position->first) << ',' << jsonNumber(position->second);
      } else {
        out << ',';
      }
      out << '\n';
    }
    if (!out) return 1;
  }
  return 0;
}

int runCheckCommand(const std::string& netFile, const std::string* traFile, std::ostream& out,
                    std::ostream& /*err*/) {
  long found = 0;
  auto problems = [&](const DataProblem& problem) {
    out << problem.file << ':' << problem.line << ':' << problem.column << ": " << problem.message
        << '\n';
    ++found;
  };
  LoadedRegion region;
  std::string failedFile;
  if (auto failure = loadRegion(netFile, traFile, region, failedFile, problems)) {
    out << (failure->file().empty() ? failedFile : failure->file()) << ':' << failure->line() << ':'
        << failure->column() << ": " << failure->what()
        << ": the load fails here and the program shows its error report\n";
    ++found;
  }
  if (!out) return 1;  // the caller says why the output did not arrive
  return found == 0 ? 0 : 1;
}

int runRenderCommand(const RenderOptions& options, std::ostream& err) {
  auto frameName = [&](int k) {
    char name[16];
    std::snprintf(name, sizeof name, "tp%03d.png", k);
    return (std::filesystem::path(options.outDirectory) / name).string();
  };
  // A GIF named as one of the frames would destroy it, or be destroyed by it.
  if (!options.gifFile.empty()) {
    for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
      if (sameOutputFile(options.gifFile, frameName(k))) {
        err << "qxrun: " << options.gifFile << ": named both as the GIF and as frame " << k << '\n';
        return 2;
      }
    }
  }
  Font font;
  try {
    font = Font::load(options.fontFile.empty() ? Font::defaultPath() : options.fontFile);
  } catch (const FontError& error) {
    err << "qxrun: " << error.what() << '\n';
    return 2;
  }
  LoadedRegion region;
  if (!loadRegion(options.netFile, &options.traFile, region, err)) return 1;

  std::string label;
  try {
    label = options.labelGiven
                ? cp437FromUtf8(options.label)
                : cp437FromUtf8(std::filesystem::path(options.netFile).filename().string());
  } catch (const std::invalid_argument&) {
    err << "qxrun: the label has a character that code page 437 does not have\n";
    return 2;
  }
  // The panel is 22 columns wide: a longer label would run over into the map.
  if (label.size() > 22) label.resize(22);

  try {
    std::error_code error;
    std::filesystem::create_directories(options.outDirectory, error);
    if (error) throw OutputError(options.outDirectory, systemReason(error.value()));
    auto display = std::make_unique<Display>();
    display->graphics.setFont(&font);
    NullHost host;
    TextConsole console(*display, host);
    GraphicsSurface& surface = display->graphics;
    drawMapFrame(console, surface);
    drawNetwork(surface, region.network);
    TrafficShowing showing(console, surface, region.schedule, region.network, label);
    std::unique_ptr<GifAnimation> gif;
    if (!options.gifFile.empty()) {
      gif = std::make_unique<GifAnimation>(options.gifFile, GraphicsSurface::width,
                                           GraphicsSurface::height, 50);
    }
    for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
      showing.showTimePoint(k);
      showing.writeKeyPrompt();
      const IndexedImage frame = imageOf(surface);
      writePng(frameName(k), frame);
      if (gif) gif->addFrame(frame);
      if (options.progress) err << "\rqxrun: rendering time point " << k << " of 100" << std::flush;
    }
    if (gif) gif->close();
    if (options.progress) err << '\n';
  } catch (const Failure& failure) {
    reportFailure(failure, options.netFile, err);
    return 1;
  } catch (const std::exception& error) {
    err << "qxrun: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qx
