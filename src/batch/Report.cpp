#include "batch/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "batch/Batch.h"
#include "batch/ReportPage.h"
#include "console/CodePage437.h"
#include "console/Failure.h"
#include "console/Rounding.h"
#include "graphics/Palette.h"
#include "host/DataDirectory.h"
#include "network/NetworkLoader.h"
#include "traffic/Playback.h"
#include "traffic/TrafficLoader.h"

namespace qx {
namespace {

// Beyond this many trucks the page lists only those that the file filled, as the schedule
// export does.
constexpr long long listsEveryTruckUpTo = 99999;

// A number as text, in the shortest form that reads back as the same single-precision
// value: the page shows and passes on these texts as they are and formats no number itself.
std::string numberText(float value) {
  return scriptSafeJsonString(shortestForm(value));
}

std::string colourText(int colour) {
  const Rgb& rgb = standardPalette[static_cast<std::size_t>(colour & 15)];
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
  return std::string("\"") + text + "\"";
}

// The playback's clock as HH.MM; the hour is not taken modulo 24.
std::string clockText(long long clockMin) {
  const long long magnitude = clockMin < 0 ? -clockMin : clockMin;
  char text[48];
  std::snprintf(text, sizeof text, "%s%02lld.%02lld", clockMin < 0 ? "-" : "", magnitude / 60,
                magnitude % 60);
  return std::string("\"") + text + "\"";
}

// The index of node `number` in the page's node list, or -1 when the network has none.
long long nodeIndex(const Network& network, float number) {
  const Node* node = network.node(number);
  return node == nullptr ? -1 : static_cast<long long>(node - network.nodes.data());
}

bool unloadsAtFactory(const ScheduleEntry& entry) {
  return roundToWhole(entry.currentNode) == factoryNode &&
         roundToWhole(entry.nextNode) == factoryNode;
}

// The region as the page's JSON. Positions are where the traffic display draws each marker:
// a truck whose entry is empty (or names no node) keeps its marker where it last stood.
std::string regionJson(const Network& network, const TruckSchedule& schedule,
                       const std::string& label) {
  std::string out = "{\"label\":" + scriptSafeJsonString(label) + ",\"description\":" +
                    scriptSafeJsonString(utf8FromCp437(schedule.description)) +
                    ",\"factoryNode\":\"" + std::to_string(factoryNode) + "\"";

  out += ",\"nodes\":[";
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    const Node& node = network.nodes[i];
    out += (i ? ",[\"" : "[\"") + std::to_string(i + 1) + "\"," + numberText(node.x) + ',' +
           numberText(node.y) + ',' + numberText(node.diameter) + ',' +
           scriptSafeJsonString(utf8FromCp437(node.name)) + ']';
  }
  out += "],\"links\":[";
  for (std::size_t i = 0; i < network.fileLinkCount && i < network.links.size(); ++i) {
    const Link& link = network.links[i];
    out += (i ? ",[\"" : "[\"") + std::to_string(i + 1) + "\"," + numberText(link.origin) + ',' +
           numberText(link.destination) + ',' + numberText(link.distanceKm) + ',' +
           numberText(link.speedKmh) + ',' + numberText(link.durationMin) + ',' +
           std::to_string(nodeIndex(network, link.origin)) + ',' +
           std::to_string(nodeIndex(network, link.destination)) + ']';
  }
  // Each outline as the points of an SVG polyline, in map units.
  out += "],\"outlines\":[";
  bool first = true;
  for (const auto& [number, polygon] : network.polygons) {
    if (number < 1 || number > entriesOfCount(network.polygonCount) || polygon.points.size() < 2) {
      continue;
    }
    std::string points;
    for (const auto& [x, y] : polygon.points) {
      points += (points.empty() ? "" : " ") + shortestForm(x) + ',' + shortestForm(y);
    }
    out += (first ? "" : ",") + scriptSafeJsonString(points);
    first = false;
  }

  const long long trucks = entriesOfCount(schedule.truckCount);
  std::vector<long long> listed;
  if (trucks <= listsEveryTruckUpTo) {
    for (long long n = 1; n <= trucks; ++n) listed.push_back(n);
  } else {
    for (const auto& held : schedule.trucks) listed.push_back(held.first);
  }

  // The factory store after each time point, summed in the playback's order.
  std::vector<float> store(TruckSchedule::timePoints, 0.0f);
  float total = 0;
  for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
    for (const auto& [truck, entries] : schedule.trucks) {
      if (truck > trucks) break;
      const ScheduleEntry& entry = entries[static_cast<std::size_t>(k - 1)];
      if (roundToWhole(entry.currentNode) != 0 && unloadsAtFactory(entry)) total += entry.load;
    }
    store[static_cast<std::size_t>(k - 1)] = total;
  }
  out += "],\"clock\":[";
  const long long startMin = startClockMin(schedule.startTime);
  for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
    out += (k > 1 ? "," : "") + clockText(startMin + minutesPerTimePoint * (k - 1LL));
  }
  out += "],\"store\":[";
  for (std::size_t k = 0; k < store.size(); ++k) out += (k ? "," : "") + numberText(store[k]);

  out += "],\"trucks\":[";
  for (std::size_t t = 0; t < listed.size(); ++t) {
    const long long n = listed[t];
    out += (t ? ",{\"n\":\"" : "{\"n\":\"") + std::to_string(n) +
           "\",\"colour\":" + colourText(truckColour(n)) + ",\"entries\":";
    if (schedule.trucks.count(n) == 0 || n > trucks) {
      out += "null}";  // empty throughout
      continue;
    }
    out += '[';
    std::optional<std::pair<float, float>> marker;
    for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
      ScheduleEntry entry = schedule.entry(k, n);
      if (auto position = markerPosition(entry, network)) marker = position;
      const bool unloads = roundToWhole(entry.currentNode) != 0 && unloadsAtFactory(entry);
      out += (k > 1 ? ",[" : "[") + numberText(entry.currentNode) + ',' +
             numberText(entry.nextNode) + ',' + numberText(entry.progressPercent) + ',' +
             numberText(unloads ? 0.0f : entry.load) + ',' +
             (marker ? numberText(marker->first) + ',' + numberText(marker->second)
                     : std::string("\"\",\"\"")) +
             ',' + std::to_string(nodeIndex(network, entry.currentNode)) + ',' +
             std::to_string(nodeIndex(network, entry.nextNode)) + ']';
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

// The page template with each placeholder replaced; every placeholder must stand in the
// template exactly once. Filled in one pass, so no inserted text is searched again.
std::string fillTemplate(std::string_view page,
                         std::vector<std::pair<std::string_view, std::string>> fills) {
  std::vector<std::pair<std::size_t, std::size_t>> places;  // (position, fill index)
  for (std::size_t i = 0; i < fills.size(); ++i) {
    const std::size_t at = page.find(fills[i].first);
    if (at == std::string_view::npos ||
        page.find(fills[i].first, at + 1) != std::string_view::npos) {
      throw std::logic_error("the report page template lacks a single " +
                             std::string(fills[i].first));
    }
    places.emplace_back(at, i);
  }
  std::sort(places.begin(), places.end());
  std::string out;
  std::size_t from = 0;
  for (const auto& [at, i] : places) {
    out.append(page.substr(from, at - from));
    out += fills[i].second;
    from = at + fills[i].first.size();
  }
  out.append(page.substr(from));
  return out;
}

}  // namespace

std::string scriptSafeJsonString(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string reportPageOf(const Network& network, const TruckSchedule& schedule,
                         const std::string& label) {
  return fillTemplate(
      reportHtml, {
                      {"script-src 'self'", "script-src '" + std::string(reportScriptDigest) + "'"},
                      {"style-src 'self'", "style-src '" + std::string(reportStyleDigest) + "'"},
                      {"<link rel=\"stylesheet\" href=\"report.css\" />",
                       "<style>" + std::string(reportStyle) + "</style>"},
                      {"<script id=\"region\" type=\"application/json\"></script>",
                       "<script id=\"region\" type=\"application/json\">" +
                           regionJson(network, schedule, label) + "</script>"},
                      {"<script src=\"report.js\"></script>",
                       "<script>" + std::string(reportScript) + "</script>"},
                  });
}

void writeFileWhole(const std::string& path, std::string_view content) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  auto failed = [&](int error) {
    return std::runtime_error("cannot write " + path + ": " + std::strerror(error));
  };
  if (fd < 0) throw failed(errno);
  const char* data = content.data();
  std::size_t left = content.size();
  int error = 0;
  while (left > 0 && error == 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno != EINTR) error = errno;
    } else {
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  // The page is to be shared: readable as any new file would be, not only by its owner.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (error == 0 && ::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    throw failed(error);
  }
}

int runReportCommand(const ReportOptions& options, std::ostream& err) {
  std::string label = options.labelGiven
                          ? options.label
                          : std::filesystem::path(options.netFile).filename().string();
  try {
    // The label is shown as the program would show it: in its character set.
    label = utf8FromCp437(cp437FromUtf8(label));
  } catch (const std::invalid_argument&) {
    err << "qxrun: the label has a character that code page 437 does not have\n";
    return 2;
  }

  Network network;
  TruckSchedule schedule;
  DataDirectory directory(".");
  std::string file = options.netFile;
  try {
    loadNetwork(options.netFile, network, directory, nullptr);
    file = options.traFile;
    schedule = loadTraffic(options.traFile, network, directory, nullptr);
  } catch (const Failure& failure) {
    err << "qxrun: " << (failure.file().empty() ? file : failure.file());
    if (failure.line() > 0) err << ':' << failure.line() << ':' << failure.column();
    err << ": " << failure.what() << '\n';
    return 1;
  }

  try {
    writeFileWhole(options.outFile, reportPageOf(network, schedule, label));
  } catch (const std::exception& error) {
    err << "qxrun: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qx
