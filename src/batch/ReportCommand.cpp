#include "batch/Report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "batch/Batch.h"
#include "batch/Region.h"
#include "batch/ReportPage.h"
#include "host/OutputOverInput.h"
#include "screen/CodePage437.h"
#include "screen/OutputFile.h"
#include "screen/Palette.h"
#include "screen/Printable.h"
#include "screen/Rounding.h"
#include "traffic/Playback.h"

namespace qx {
namespace {

// Appends every part to `out`. (Strings are built by appending: GCC 12 misreads some
// concatenations as overlapping copies.)
template <typename... Parts>
void append(std::string& out, const Parts&... parts) {
  (out.append(parts), ...);
}

// A number as text, as the schedule export writes it (the shortest form that reads back as
// the same single-precision value): the page shows and passes on these texts as they are
// and formats no number itself.
std::string numberText(float value) {
  return scriptSafeJsonString(jsonNumber(value));
}

std::string colourText(int colour) {
  const Rgb& rgb = standardPalette[static_cast<std::size_t>(colour & 15)];
  char text[16];
  std::snprintf(text, sizeof text, "\"#%02x%02x%02x\"", rgb.red, rgb.green, rgb.blue);
  return text;
}

// The place of node `number` in the page's node list, or -1 when the network has none.
std::string nodeIndex(const Network& network, float number) {
  const Node* node = network.node(number);
  return std::to_string(node == nullptr ? -1 : node - network.nodes.data());
}

bool unloadsAtFactory(const ScheduleEntry& entry) {
  return roundToWhole(entry.currentNode) == factoryNode &&
         roundToWhole(entry.nextNode) == factoryNode;
}

// The region as the page's JSON. Positions are where the traffic display draws each marker:
// a truck whose entry is empty (or names no node) keeps its marker where it last stood.
std::string regionJson(const Network& network, const TruckSchedule& schedule,
                       const std::string& label) {
  std::string out;
  append(out, "{\"label\":", scriptSafeJsonString(label),
         ",\"description\":", scriptSafeJsonString(utf8FromCp437(schedule.description)),
         ",\"factoryNode\":\"", std::to_string(factoryNode), "\"");

  out += ",\"nodes\":[";
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    const Node& node = network.nodes[i];
    append(out, i ? ",[\"" : "[\"", std::to_string(i + 1), "\",", numberText(node.x), ",",
           numberText(node.y), ",", numberText(node.diameter), ",",
           scriptSafeJsonString(utf8FromCp437(node.name)), "]");
  }
  out += "],\"links\":[";
  for (std::size_t i = 0; i < network.fileLinkCount && i < network.links.size(); ++i) {
    const Link& link = network.links[i];
    append(out, i ? ",[\"" : "[\"", std::to_string(i + 1), "\",", numberText(link.origin), ",",
           numberText(link.destination), ",", numberText(link.distanceKm), ",",
           numberText(link.speedKmh), ",", numberText(link.durationMin), ",",
           nodeIndex(network, link.origin), ",", nodeIndex(network, link.destination), "]");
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
      append(points, points.empty() ? "" : " ", shortestForm(x), ",", shortestForm(y));
    }
    append(out, first ? "" : ",", scriptSafeJsonString(points));
    first = false;
  }

  const long long trucks = entriesOfCount(schedule.truckCount);
  const std::vector<long long> listed = listedTrucks(schedule);

  const std::array<float, TruckSchedule::timePoints> store = factoryStoreByTimePoint(schedule);
  out += "],\"clock\":[";
  for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
    append(out, k > 1 ? ",\"" : "\"", clockText(schedule.startTime, k), "\"");
  }
  out += "],\"store\":[";
  for (std::size_t k = 0; k < store.size(); ++k) append(out, k ? "," : "", numberText(store[k]));

  out += "],\"trucks\":[";
  for (std::size_t t = 0; t < listed.size(); ++t) {
    const long long n = listed[t];
    append(out, t ? ",{\"n\":\"" : "{\"n\":\"", std::to_string(n),
           "\",\"colour\":", colourText(truckColour(n)), ",\"entries\":");
    if (schedule.trucks.count(n) == 0 || n > trucks) {
      out += "null}";  // empty throughout
      continue;
    }
    out += '[';
    std::optional<std::pair<float, float>> marker;
    for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
      const ScheduleEntry entry = schedule.entry(k, n);
      if (auto position = markerPosition(entry, network)) marker = position;
      const bool unloads = roundToWhole(entry.currentNode) != 0 && unloadsAtFactory(entry);
      append(out, k > 1 ? ",[" : "[", numberText(entry.currentNode), ",",
             numberText(entry.nextNode), ",", numberText(entry.progressPercent), ",",
             numberText(unloads ? 0.0f : entry.load), ",");
      if (marker) {
        append(out, numberText(marker->first), ",", numberText(marker->second));
      } else {
        out += "\"\",\"\"";
      }
      append(out, ",", nodeIndex(network, entry.currentNode), ",",
             nodeIndex(network, entry.nextNode), "]");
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
      std::string message = "the report page template lacks a single ";
      message.append(fills[i].first);
      throw std::logic_error(message);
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
  return jsonText(text, true);
}

std::string reportPageOf(const Network& network, const TruckSchedule& schedule,
                         const std::string& label) {
  auto wrapped = [](std::string_view open, std::string_view body, std::string_view close) {
    std::string text;
    append(text, open, body, close);
    return text;
  };
  return fillTemplate(
      reportHtml,
      {
          {"script-src 'self'", wrapped("script-src '", reportScriptDigest, "'")},
          {"style-src 'self'", wrapped("style-src '", reportStyleDigest, "'")},
          {"<link rel=\"stylesheet\" href=\"report.css\" />",
           wrapped("<style>", reportStyle, "</style>")},
          {"<script id=\"region\" type=\"application/json\"></script>",
           wrapped("<script id=\"region\" type=\"application/json\">",
                   regionJson(network, schedule, label), "</script>")},
          {"<script src=\"report.js\"></script>", wrapped("<script>", reportScript, "</script>")},
      });
}

int runReportCommand(const ReportOptions& options, std::ostream& err) {
  if (const auto clash = outputOverInput(
          {options.outFile}, {dataInput(options.netFile), dataInput(options.traFile)})) {
    err << "qxrun: " << printable(*clash) << '\n';
    return 2;
  }
  std::string label;
  try {
    // The label is shown as the program would show it: in its character set. One made from
    // the file's name shows what code page 437 lacks as '?'.
    label = utf8FromCp437(
        options.labelGiven
            ? cp437FromUtf8(options.label)
            : cp437Approximation(std::filesystem::path(options.netFile).filename().string()));
  } catch (const std::invalid_argument&) {
    err << "qxrun: the label has a character that code page 437 does not have\n";
    return 2;
  }

  LoadedRegion region;
  if (!loadRegion(options.netFile, &options.traFile, region, err)) return 1;

  try {
    writeWholeFile(options.outFile, reportPageOf(region.network, region.schedule, label));
  } catch (const std::exception& error) {
    err << "qxrun: " << printable(error.what()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qx
