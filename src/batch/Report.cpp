// The report page: its template filled with the page's data, written piece by piece.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/CodePage437.h"
#include "base/Json.h"
#include "base/Rounding.h"
#include "batch/Cores.h"
#include "batch/PageTemplate.h"
#include "batch/Report.h"
#include "batch/ReportPage.h"
#include "mapview/TruckColours.h"
#include "screen/Palette.h"
#include "traffic/DayClock.h"
#include "traffic/FactoryStore.h"
#include "traffic/PlanMeasures.h"
#include "traffic/Region.h"

namespace qx {
namespace {

// The place of node `number` in the page's node list, or -1 when the network has none.
long long nodeIndex(const Network& network, float number) {
  const Node* node = network.node(number);
  return node == nullptr ? -1 : node - network.nodes.data();
}

// A node named by an entry or a link: null when the number names no node (it rounds to 0);
// the place in the node list when the number reads as that node's number; else
// "TEXT@PLACE".
void nodeReference(PageText& out, const Network& network, float number) {
  if (roundToWhole(number) == 0) {
    out.add("null");
    return;
  }
  const Node* node = network.node(number);
  const long long index = node == nullptr ? -1 : node - network.nodes.data();
  char* const at = out.room(3 * numberRoom + 4);
  char* const digits = at + 1;
  char* const end = writeJsonNumber(digits, number);
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  if (index >= 0) {
    char place[numberRoom];
    const std::string_view placeText(
        place, static_cast<std::size_t>(writeWhole(place, index + 1) - place));
    if (text == placeText) {
      out.end(writeWhole(at, index));
      return;
    }
  }
  *at = '"';
  char* tail = end;
  *tail++ = '@';
  tail = writeWhole(tail, index);
  *tail++ = '"';
  out.end(tail);
}

std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The cosine and sine of a marker line, as the bytes of two little-endian floats in base 64
// (without padding):
// the page places the markers along the line with the same single-precision steps.
std::string lineTurn(const MarkerLine& line) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<unsigned char, 8> bytes{};
  const std::uint32_t words[2] = {bitsOf(line.cosine), bitsOf(line.sine)};
  for (int w = 0; w < 2; ++w) {
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<unsigned char>(words[w] >> (8 * b));
  }
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const unsigned value =
        (bytes[i] << 16) | ((left > 1 ? bytes[i + 1] : 0) << 8) | (left > 2 ? bytes[i + 2] : 0);
    out += alphabet[(value >> 18) & 63];
    out += alphabet[(value >> 12) & 63];
    if (left > 1) out += alphabet[(value >> 6) & 63];
    if (left > 2) out += alphabet[value & 63];
  }
  return out + '"';
}

// The lines along the network's file links, either way, whose turns (see lineTurn) the page
// holds once, link by link, rather than in every group that drives along them. The page
// finds a line's link the same way: the first link between its two nodes, forwards before
// backwards.
class LinkTurns {
 public:
  explicit LinkTurns(const Network& network) : network_(network) {
    // Each node's lines to other nodes, in the order of the slots (link by link, forwards
    // before backwards), so that the first one found is the first link's.
    const std::size_t count = std::min(network.fileLinkCount, network.links.size());
    used_.assign(2 * count, false);
    std::vector<std::pair<long long, long long>> ends(count, {-1, -1});
    starts_.assign(network.nodes.size() + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const long long a = nodeIndex(network, network.links[i].origin);
      const long long b = nodeIndex(network, network.links[i].destination);
      if (a < 0 || b < 0) continue;
      ends[i] = {a, b};
      ++starts_[static_cast<std::size_t>(a) + 1];
      ++starts_[static_cast<std::size_t>(b) + 1];
    }
    for (std::size_t n = 1; n < starts_.size(); ++n) starts_[n] += starts_[n - 1];
    lines_.resize(starts_.back());
    std::vector<std::uint32_t> filled(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
      const auto [a, b] = ends[i];
      if (a < 0) continue;
      lines_[filled[static_cast<std::size_t>(a)]++] = {static_cast<std::uint32_t>(b),
                                                       static_cast<std::uint32_t>(2 * i)};
      lines_[filled[static_cast<std::size_t>(b)]++] = {static_cast<std::uint32_t>(a),
                                                       static_cast<std::uint32_t>(2 * i + 1)};
    }
  }

  // True when a file link runs along the line from `from` to `to`, whose turn the page then
  // takes from the link's; the link's slot is added to `used`, for use() below.
  bool find(const Node* from, const Node* to, std::vector<std::uint32_t>& used) const {
    const auto a = static_cast<std::size_t>(from - network_.nodes.data());
    const auto b = static_cast<std::uint32_t>(to - network_.nodes.data());
    for (std::uint32_t i = starts_[a]; i < starts_[a + 1]; ++i) {
      if (lines_[i].to == b) {
        used.push_back(lines_[i].slot);
        return true;
      }
    }
    return false;
  }
  // The page holds the turns of these slots' lines.
  void use(const std::vector<std::uint32_t>& slots) {
    for (const std::uint32_t slot : slots) used_[slot] = true;
  }

  // Two values a link, forwards and backwards: the turn of a line that some group drives
  // along, else 0.
  void write(PageText& out) const {
    for (std::size_t slot = 0; slot < used_.size(); ++slot) {
      if (slot) out.add(',');
      if (!used_[slot]) {
        out.add('0');
        continue;
      }
      const Link& link = network_.links[slot / 2];
      const Node* a = network_.node(link.origin);
      const Node* b = network_.node(link.destination);
      out.add(slot % 2 == 0 ? lineTurn(MarkerLine(*a, *b)) : lineTurn(MarkerLine(*b, *a)));
    }
  }

 private:
  struct Line {
    std::uint32_t to, slot;
  };
  const Network& network_;
  std::vector<std::uint32_t> starts_;  // node n's lines are lines_[starts_[n]] up to starts_[n + 1]
  std::vector<Line> lines_;
  std::vector<bool> used_;
};

// A truck's 100 entries as groups of consecutive time points that name the same nodes and
// load: [count, current, next, load, progress, turn], where progress is one value for the
// whole group or one per time point, and turn (the marker line's, see lineTurn) stands only
// where a marker is placed along a line that no file link runs along (else the page takes
// the link's); a group that stands at one node with progress 0 is
// [count, node, load]. A group whose current node is where the group before it ended (its
// next node, or the node it stood at) leaves that node out and gives its count negated:
// [-count, next, load, progress, turn] or [-count, load]. A moving group followed by one
// time point standing at its next node with its load (the arrival) holds that time point
// too: its count is then 100 more (as a magnitude).
void writeTruckEntries(PageText& out, const Network& network, TruckTable::Runs runs,
                       const LinkTurns& turns, std::vector<std::uint32_t>& usedTurns) {
  struct Group {
    ScheduleEntry entry;
    int first = 0, count = 0;  // where its progress values start, and how many
    bool alongLine = false;
    bool allZero = true;  // every progress value has the bits of 0
    bool same = true;     // every progress value has the bits of the first
    bool standing() const { return allZero && bitsOf(entry.nextNode) == bitsOf(entry.currentNode); }
  };
  constexpr int timePoints = TruckSchedule::timePoints;
  std::array<Group, timePoints> groups;
  std::array<float, timePoints> progress;
  std::size_t groupCount = 0;
  // The time points from to `to` hold `entry` but for their progress, progressAt(t): a
  // stretch of one run, or of none (empty). The group and its marker line are settled once
  // for the stretch, the progress values taken one by one.
  auto stretch = [&](ScheduleEntry entry, int from, int to, auto progressAt) {
    // The factory takes the load of a truck that unloads there: its row shows none.
    if (roundToWhole(entry.currentNode) != 0 && atFactory(entry)) entry.load = 0;
    const bool joins =
        groupCount > 0 &&
        bitsOf(entry.currentNode) == bitsOf(groups[groupCount - 1].entry.currentNode) &&
        bitsOf(entry.nextNode) == bitsOf(groups[groupCount - 1].entry.nextNode) &&
        bitsOf(entry.load) == bitsOf(groups[groupCount - 1].entry.load);
    if (!joins) groups[groupCount++] = Group{entry, from - 1};
    Group& group = groups[groupCount - 1];
    bool positive = false;
    for (int k = from; k <= to; ++k) {
      const float p = progressAt(k);
      progress[static_cast<std::size_t>(k - 1)] = p;
      if (group.count > 0 && bitsOf(p) != bitsOf(progress[static_cast<std::size_t>(group.first)])) {
        group.same = false;
      }
      if (bitsOf(p) != 0) group.allZero = false;
      if (!(p <= 0)) positive = true;
      ++group.count;
    }
    // A marker placed along the line between the entry's nodes.
    if (positive && !group.alongLine && roundToWhole(entry.currentNode) != 0 &&
        network.node(entry.currentNode) != nullptr && network.node(entry.nextNode) != nullptr) {
      group.alongLine = true;
    }
  };
  const auto none = [](int) { return 0.0f; };
  int k = 1;  // the first time point not yet taken
  for (const ScheduleRun& run : runs) {
    const int from = std::max<int>(run.first, k), to = std::min<int>(run.last, timePoints);
    if (from > to) continue;
    if (from > k) stretch(ScheduleEntry{}, k, from - 1, none);
    if (run.firstStep == 0) {
      stretch(run.entryAt(from), from, to, [&](int) { return run.value; });
    } else {
      const bool arrival = run.arrives && run.last == to;
      const int drivingTo = arrival ? to - 1 : to;
      if (from <= drivingTo) {
        stretch(run.entryAt(from), from, drivingTo,
                [&](int t) { return run.entryAt(t).progressPercent; });
      }
      if (arrival) stretch(run.entryAt(to), to, to, none);
    }
    k = to + 1;
  }
  if (k <= timePoints) stretch(ScheduleEntry{}, k, timePoints, none);

  std::uint32_t endedAt = 0;  // the bits of the node where the group before ended
  for (std::size_t g = 0; g < groupCount; ++g) {
    const Group& group = groups[g];
    const ScheduleEntry& entry = group.entry;
    const bool continues =
        g > 0 && roundToWhole(entry.currentNode) != 0 && bitsOf(entry.currentNode) == endedAt;
    const bool standing = group.standing();
    const bool arrives = !standing && g + 1 < groupCount && groups[g + 1].standing() &&
                         groups[g + 1].count == 1 && roundToWhole(entry.nextNode) != 0 &&
                         bitsOf(groups[g + 1].entry.currentNode) == bitsOf(entry.nextNode) &&
                         bitsOf(groups[g + 1].entry.load) == bitsOf(entry.load);
    out.add(g == 0 ? "[" : ",[");
    if (continues) out.add('-');
    out.whole(group.count + (arrives ? 100 : 0));
    if (!continues) {
      out.add(',');
      nodeReference(out, network, entry.currentNode);
    }
    out.add(',');
    if (standing) {
      out.number(entry.load);
      out.add(']');
      endedAt = bitsOf(entry.currentNode);
      continue;
    }
    endedAt = bitsOf(entry.nextNode);
    nodeReference(out, network, entry.nextNode);
    out.add(',');
    out.number(entry.load);
    out.add(',');
    const float* const values = progress.data() + group.first;
    if (group.same) {
      out.number(values[0]);
    } else {
      for (int i = 0; i < group.count; ++i) {
        out.add(i ? ',' : '[');
        out.number(values[i]);
      }
      out.add(']');
    }
    const Node* from = network.node(entry.currentNode);
    const Node* to = network.node(entry.nextNode);
    if (group.alongLine && !turns.find(from, to, usedTurns)) {
      out.add(",", lineTurn(MarkerLine(*from, *to)));
    }
    out.add(']');
    if (arrives) ++g;  // the arrival is in the group
  }
}

// The first time point at which some truck has a marker, or 1 when none ever has.
int firstPictureOf(const Network& network, const TruckSchedule& schedule,
                   const std::vector<long long>& listed) {
  int first = TruckSchedule::timePoints + 1;
  for (long long n : listed) {
    const TruckTable::Runs runs = schedule.trucks.runsOf(n);
    for (const ScheduleRun& run : runs) {
      if (run.first >= first) break;
      // A run's entries all name the same nodes, but for the arrival at its end: the
      // marker is there at its first time point, or at the arrival, or at none of them.
      auto marked = [&](int k) {
        const ScheduleEntry entry = run.entryAt(k);
        return roundToWhole(entry.currentNode) != 0 && network.node(entry.currentNode) != nullptr &&
               network.node(entry.nextNode) != nullptr;
      };
      if (marked(run.first)) {
        first = run.first;
        break;
      }
      if (run.arrives && run.last < first && marked(run.last)) {
        first = run.last;
        break;
      }
    }
    if (first == 1) break;
  }
  return first > TruckSchedule::timePoints ? 1 : first;
}

// A store mark's time point, or null.
std::string markValue(const std::optional<StoreMark>& mark) {
  return mark ? std::to_string(mark->timePoint) : "null";
}

// The plan's measures, the figures `stats` gives, in the page's compact form: the timing
// and the totals by name; each truck as [truck, trips, drivenKm, loadedKm, emptyKm,
// deliveries, collected, delivered, undelivered, time on board mean, time on board max]
// (null times without deliveries); each warning as [truck, time point, message].
void writeMeasures(PageText& out, const PlanMeasures& m) {
  // Names (or commas) and numbers in turn.
  auto numbers = [&](std::initializer_list<std::pair<std::string_view, float>> items) {
    for (const auto& [before, value] : items) {
      out.add(before);
      out.number(value);
    }
  };
  auto wholes = [&](std::initializer_list<std::pair<std::string_view, long long>> items) {
    for (const auto& [before, value] : items) {
      out.add(before);
      out.whole(value);
    }
  };
  auto age = [&](const std::optional<LeafAge>& leafAge, bool mean) {
    if (leafAge) {
      out.number(mean ? leafAge->mean : leafAge->max);
    } else {
      out.add("null");
    }
  };
  out.add("{\"timing\":\"", timingName(m.timing), "\",");
  numbers({{"\"store\":{\"final\":", m.storeFinal}});
  out.add(",\"half\":", markValue(m.storeHalf), ",\"ninety\":", markValue(m.storeNinety),
          ",\"full\":", markValue(m.storeFull), "}");
  numbers({{",\"delivered\":", m.delivered}});
  wholes({{",\"deliveries\":", static_cast<long long>(m.deliveries)}});
  numbers({{",\"collected\":", m.collected}, {",\"undelivered\":", m.undelivered}});
  out.add(",\"leafAgeMin\":");
  if (m.leafAgeMin) {
    out.add('[');
    age(m.leafAgeMin, true);
    out.add(',');
    age(m.leafAgeMin, false);
    out.add(']');
  } else {
    out.add("null");
  }
  numbers({{",\"drivenKm\":", m.drivenKm},
           {",\"loadedKm\":", m.loadedKm},
           {",\"emptyKm\":", m.emptyKm}});
  wholes({{",\"trucksUsed\":", static_cast<long long>(m.trucksUsed)},
          {",\"trips\":", static_cast<long long>(m.trips)}});
  numbers({{",\"utilisation\":", m.utilisation}});
  out.add(",\"perTruck\":[");
  for (std::size_t i = 0; i < m.perTruck.size(); ++i) {
    const TruckMeasures& t = m.perTruck[i];
    wholes({{i ? ",[" : "[", static_cast<long long>(t.truck)},
            {",", static_cast<long long>(t.trips)}});
    numbers({{",", t.drivenKm}, {",", t.loadedKm}, {",", t.emptyKm}});
    wholes({{",", static_cast<long long>(t.deliveries)}});
    numbers({{",", t.collected}, {",", t.delivered}, {",", t.undelivered}});
    out.add(',');
    age(t.leafAgeMin, true);
    out.add(',');
    age(t.leafAgeMin, false);
    out.add(']');
  }
  out.add("],\"warnings\":[");
  for (std::size_t i = 0; i < m.warnings.size(); ++i) {
    const PlanWarning& w = m.warnings[i];
    wholes({{i ? ",[" : "[", static_cast<long long>(w.truck)},
            {",", static_cast<long long>(w.timePoint)}});
    out.add(',');
    out.nameText(w.message());
    out.add(']');
  }
  out.add("]}");
}

void writePlan(PageText& out, const Network& network, const ReportPlan& plan, LinkTurns& turns) {
  const TruckSchedule& schedule = *plan.schedule;
  const std::vector<long long> listed = listedTrucks(schedule);
  out.add("{\"file\":", scriptSafeJsonString(plan.file),
          ",\"description\":", scriptSafeJsonString(utf8FromCp437(schedule.description)),
          ",\"first\":", std::to_string(firstPictureOf(network, schedule, listed)));
  out.add(",\"clock\":[");
  for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
    out.add(k > 1 ? ",\"" : "\"", clockText(schedule.startTime, k), "\"");
  }
  const std::array<float, TruckSchedule::timePoints> store = factoryStoreByTimePoint(schedule);
  out.add("],\"store\":[");
  for (std::size_t k = 0; k < store.size(); ++k) {
    if (k) out.add(',');
    out.number(store[k]);
  }

  // Each truck as [number, colour, groups], groups null for a truck empty throughout.
  const long long trucks = entriesOfCount(schedule.truckCount);
  out.add("],\"trucks\":[");
  // Each truck's groups follow from its runs alone: many trucks are shared among a few
  // cores in rounds, each core making the text of a range of trucks, which then goes into
  // the page in the order of the trucks.
  const long long highest = schedule.highestTruckHeld();
  auto writeTrucks = [&](PageText& text, std::size_t from, std::size_t to,
                         std::vector<std::uint32_t>& usedTurns) {
    for (std::size_t t = from; t < to; ++t) {
      const long long n = listed[t];
      text.add(t ? ",[" : "[");
      text.whole(n);
      text.add(',');
      text.whole(truckColour(n) & 15);
      text.add(',');
      if (n > trucks || n > highest) {
        text.add("null]");
        continue;
      }
      text.add('[');
      writeTruckEntries(text, network, schedule.trucks.runsOf(n), turns, usedTurns);
      text.add("]]");
    }
  };
  // (Below some tens of thousands of trucks, starting the threads and their texts' memory
  // costs more than they save.)
  constexpr std::size_t trucksAPart = 2048;
  const std::size_t cores = coresFor(listed.size(), 16384);
  std::vector<PageText> parts(cores);
  std::vector<std::vector<std::uint32_t>> usedTurns(cores);
  for (std::size_t from = 0; from < listed.size(); from += cores * trucksAPart) {
    auto range = [&](std::size_t part) {
      return std::pair{std::min(from + part * trucksAPart, listed.size()),
                       std::min(from + (part + 1) * trucksAPart, listed.size())};
    };
    if (cores == 1) {
      const auto [first, last] = range(0);
      writeTrucks(out, first, last, usedTurns[0]);
    } else {
      onCores(cores, [&](std::size_t part) {
        const auto [first, last] = range(part);
        writeTrucks(parts[part], first, last, usedTurns[part]);
      });
      for (PageText& part : parts) {
        out.add(part.view());
        part.clear();
      }
    }
    for (std::vector<std::uint32_t>& used : usedTurns) {
      turns.use(used);
      used.clear();
    }
  }
  out.add("],\"measures\":");
  writeMeasures(out, measurePlan(network, schedule));
  out.add('}');
}

// The roads' shapes, each as the x and y of its points in turn, in map units: the page only
// draws them, so they are plain JSON numbers.
void writeShapes(PageText& out, const std::vector<LinkShape>& shapes) {
  out.add(",\"shapes\":[");
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    out.add(i ? ",[" : "[");
    const auto& points = shapes[i].points;
    for (std::size_t j = 0; j < points.size(); ++j) {
      char* const at = out.room(2 * numberRoom + 2);
      char* end = at;
      if (j) *end++ = ',';
      end = writeJsonNumber(end, points[j].first);
      *end++ = ',';
      out.end(writeJsonNumber(end, points[j].second));
    }
    out.add(']');
  }
  out.add(']');
}

// The page's data: the network once (with the roads' shapes where there are any), then each
// plan, then the turns of the links' lines that the plans drive along. Nodes as [x, y,
// diameter, name] (the node's number is its place in the list plus 1); links as five values
// each in one list: origin, destination (node references), km, km/h, minutes.
void writePageData(PageText& out, const Network& network, const std::string& label,
                   std::size_t planCount, const std::function<ReportPlan(std::size_t)>& plan,
                   const std::vector<LinkShape>* shapes) {
  out.add("{\"label\":", scriptSafeJsonString(label),
          ",\"factoryNode\":", std::to_string(factoryNode), ",\"palette\":[");
  for (std::size_t c = 0; c < standardPalette.size(); ++c) {
    const Rgb& rgb = standardPalette[c];
    char text[16];
    std::snprintf(text, sizeof text, "\"#%02x%02x%02x\"", rgb.red, rgb.green, rgb.blue);
    out.add(c ? "," : "", text);
  }
  out.add("],\"nodes\":[");
  for (std::size_t i = 0; i < network.nodes.size(); ++i) {
    const Node& node = network.nodes[i];
    out.add(i ? ",[" : "[");
    out.number(node.x);
    out.add(',');
    out.number(node.y);
    out.add(',');
    out.number(node.diameter);
    out.add(',');
    out.nameText(node.name);
    out.add(']');
  }
  out.add("],\"links\":[");
  for (std::size_t i = 0; i < network.fileLinkCount && i < network.links.size(); ++i) {
    const Link& link = network.links[i];
    if (i) out.add(',');
    nodeReference(out, network, link.origin);
    out.add(',');
    nodeReference(out, network, link.destination);
    out.add(',');
    out.number(link.distanceKm);
    out.add(',');
    out.number(link.speedKmh);
    out.add(',');
    out.number(link.durationMin);
  }
  // Each outline as the points of a polyline, in map units.
  out.add("],\"outlines\":[");
  bool first = true;
  for (const auto& [number, polygon] : network.polygons) {
    if (number < 1 || number > entriesOfCount(network.polygonCount) || polygon.points.size() < 2) {
      continue;
    }
    std::string points;
    for (const auto& [x, y] : polygon.points) {
      points.append(points.empty() ? "" : " ");
      points.append(shortestForm(x));
      points += ',';
      points.append(shortestForm(y));
    }
    out.add(first ? "" : ",", scriptSafeJsonString(points));
    first = false;
  }
  out.add(']');
  if (shapes != nullptr) writeShapes(out, *shapes);
  out.add(",\"plans\":[");
  LinkTurns turns(network);
  for (std::size_t p = 0; p < planCount; ++p) {
    if (p) out.add(',');
    writePlan(out, network, plan(p), turns);
  }
  out.add("],\"linkTurns\":[");
  turns.write(out);
  out.add("]}");
}

}  // namespace

std::string scriptSafeJsonString(std::string_view text) {
  return jsonText(text, true);
}

void writeReportPage(const Network& network, const std::string& label, std::size_t planCount,
                     const std::function<ReportPlan(std::size_t)>& plan,
                     const std::function<void(std::string_view)>& sink,
                     const std::vector<LinkShape>* shapes) {
  PageText out(sink);
  writePageTemplate(
      {reportHtml, reportScript, reportScriptDigest, reportStyle, reportStyleDigest}, "region",
      [&](PageText& data) { writePageData(data, network, label, planCount, plan, shapes); }, out);
}

std::string reportPageOf(const Network& network, const TruckSchedule& schedule,
                         const std::string& label) {
  std::string page;
  writeReportPage(
      network, label, 1,
      [&](std::size_t) {
        return ReportPlan{"", &schedule};
      },
      [&](std::string_view piece) { page.append(piece); });
  return page;
}

}  // namespace qx
