#include "network/NetworkLoader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

#include "base/Failure.h"
#include "base/Rounding.h"
#include "console/ProgressLines.h"
#include "console/UsingTemplate.h"
#include "files/ItemReader.h"
#include "network/RunKey.h"

namespace qx {
namespace {

// The maxima the title banner states. Larger networks are loaded all the same; `check`
// mentions them.
constexpr double maximumNodes = 99, maximumLinks = 150, maximumPolygons = 6, maximumPoints = 100;

// How many of `count` records of `items` items each the rest of the file can hold at most:
// every item takes at least a byte. Tables are reserved to this, so that they never grow by
// copying, and a count the file does not back reserves nothing beyond the file's size.
std::size_t recordsAtMost(long long count, const ItemReader& reader, std::uint64_t items) {
  if (count <= 0) return 0;
  return static_cast<std::size_t>(
      std::min(static_cast<std::uint64_t>(count), reader.bytesLeft() / items + 1));
}

// The first node of each node number, for check's report of numbers given twice. While the
// numbers rise, as they do in most files, none can repeat and none is kept; from the first
// that does not, they go into a table with open addressing at a load of at most one half,
// placed by a mix keyed by the run.
class FirstNodeOfNumber {
 public:
  // The node (from 1) that first carried `number`; `node` when none did before, which it
  // then becomes. `before` holds the nodes before it.
  long long firstOrNote(float number, long long node, const std::vector<Node>& before) {
    if (rising_) {
      if (before.empty() || number > before.back().fileNumber) return node;
      rising_ = false;
      for (std::size_t i = 0; i < before.size(); ++i) {
        firstOrNote(before[i].fileNumber, static_cast<long long>(i) + 1, before);
      }
    }
    if (std::isnan(number)) return node;  // a NaN equals nothing
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(number + 0.0f);  // -0 is 0
    Slot& slot = slotOf(bits);
    if (slot.node == 0) {
      slot = {bits, node};
      ++used_;
    }
    return slot.node;
  }

 private:
  struct Slot {
    std::uint32_t bits = 0;
    long long node = 0;  // 0: empty
  };
  Slot& slotOf(std::uint32_t bits) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(keyedMix(bits, key_)) & mask;;
         at = (at + 1) & mask) {
      if (slots_[at].node == 0 || slots_[at].bits == bits) return slots_[at];
    }
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(16, 2 * old.size()), Slot{});
    for (const Slot& each : old) {
      if (each.node != 0) slotOf(each.bits) = each;
    }
  }

  bool rising_ = true;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::uint64_t key_ = runKey();
};

}  // namespace

// `startsLikeTraffic` is set when the header's third item is a word, as the description of
// a traffic file's header is.
static void readNetwork(const std::string& fileName, Network& network,
                        const DataDirectory& dataDirectory, TextConsole* console,
                        const DataProblems& problems, bool& startsLikeTraffic) {
  ItemReader reader(dataDirectory);
  ProgressLines lines(console);
  long line = 0, column = 0;
  auto mark = [&] {
    line = reader.line();
    column = reader.column();
  };
  auto problem = [&](const std::string& message) {
    if (problems) problems({fileName, line, column, message});
  };
  auto checkCount = [&](float count, double maximum, const char* what) {
    if (count != std::floor(count)) {
      problem(std::string("the ") + what + " count is not a whole number: " + shortestForm(count) +
              " entries are read as " + std::to_string(entriesOfCount(count)));
    } else if (count < 0) {
      problem(std::string("the ") + what + " count is negative: no entries are read");
    } else if (count > maximum) {
      problem(std::string("more ") + what + "s than the maximum of " +
              std::to_string(static_cast<int>(maximum)) + ": loaded all the same");
    }
  };

  // The part of the file being read, for a file that ends too soon.
  // Node and link records only note their number, the text is made when it is needed.
  std::string part = "in the header";
  const char* recordKind = nullptr;  // "node", "link", or none: `part` holds the text
  long long partRecord = 0, partRecords = 0;
  reader.openForReading(fileName);
  if (console != nullptr) reader.setBetweenBlocks([console] { console->checkBreak(); });
  if (problems) reader.reportNumbersTo(problems);
  try {
    mark();
    const float nodeCount = reader.readNumber();
    checkCount(nodeCount, maximumNodes, "node");
    mark();
    const float linkCount = reader.readNumber();
    checkCount(linkCount, maximumLinks, "link");
    mark();
    const float polygonCount = reader.readNumber();
    startsLikeTraffic = reader.lastNumberWasWord();
    checkCount(polygonCount, maximumPolygons, "polygon");
    for (SpeedClass& speedClass : network.speedClasses) speedClass.speedKmh = reader.readNumber();
    network.nodeCount = nodeCount;
    network.linkCount = linkCount;
    network.polygonCount = polygonCount;

    UsingTemplate countLine(" NUMBER OF NODES LINKS POLYGONS : ### ### ###");
    lines.print(countLine.formatNumber(nodeCount));
    lines.print(countLine.formatNumber(linkCount));
    lines.print(countLine.formatNumber(polygonCount));
    lines.endLine();

    const long long nodes = entriesOfCount(nodeCount);
    network.nodes.reserve(recordsAtMost(nodes, reader, 5));
    FirstNodeOfNumber firstWithNumber;  // check only
    for (long long k = 1; k <= nodes; ++k) {
      recordKind = "node";
      partRecord = k;
      partRecords = nodes;
      Node node;
      mark();
      node.fileNumber = reader.readNumber();
      node.x = reader.readNumber();
      node.y = reader.readNumber();
      node.diameter = reader.readNumber();
      node.name = reader.readText();
      if (node.x < 1 || node.x > 100 || node.y < 1 || node.y > 100) {
        problem("node " + std::to_string(k) + " lies at " + shortestForm(node.x) + "," +
                shortestForm(node.y) + ", outside the map square 1 to 100: the map clips it");
      }
      if (problems) {
        const long long first = firstWithNumber.firstOrNote(node.fileNumber, k, network.nodes);
        if (first != k) {
          problem("node " + std::to_string(k) + " carries the number " +
                  shortestForm(node.fileNumber) + " of node " + std::to_string(first) +
                  ": links name nodes by their place in the file, so it is node " +
                  std::to_string(k));
        }
      }
      network.nodes.push_back(std::move(node));
    }
    lines.print(" NODES O.K.");
    lines.endLine();

    const long long fileLinks = entriesOfCount(linkCount);
    network.links.reserve(2 * recordsAtMost(fileLinks, reader, 5));  // and the return links
    for (long long k = 1; k <= fileLinks; ++k) {
      recordKind = "link";
      partRecord = k;
      partRecords = fileLinks;
      Link link;
      mark();
      reader.readNumber();  // the file's link number is not kept
      link.origin = reader.readNumber();
      link.destination = reader.readNumber();
      link.distanceKm = reader.readNumber();
      const float speedClassNumber = reader.readNumber();
      if (network.node(link.origin) == nullptr || network.node(link.destination) == nullptr) {
        problem("link " + std::to_string(k) + " joins " + shortestForm(link.origin) + " and " +
                shortestForm(link.destination) +
                ", which are not both nodes of the network: it is listed without a name, "
                "never drawn, and driven only by trips that name the same numbers");
      }
      const long long speedClass = roundToWhole(speedClassNumber);
      link.speedClass = static_cast<float>(speedClass);
      if (speedClass < 1 || speedClass > 5) {
        throw Failure(FailureKind::badData,
                      "link " + std::to_string(k) + " names speed class " +
                          shortestForm(speedClassNumber) + ", which does not exist",
                      fileName, line, column);
      }
      link.speedKmh = network.speedClasses[static_cast<std::size_t>(speedClass - 1)].speedKmh;
      if (link.speedKmh == 0) {
        throw Failure(FailureKind::divisionByZero,
                      "link " + std::to_string(k) + " is in speed class " +
                          std::to_string(speedClass) +
                          ", whose speed is 0: its travel time cannot be worked out",
                      fileName, line, column);
      }
      const float quotient = link.distanceKm / link.speedKmh;
      link.durationMin = quotient * 60.0f;
      if (std::isinf(link.durationMin)) {
        throw Failure(FailureKind::overflow,
                      "the travel time of link " + std::to_string(k) + " is too large to hold (" +
                          shortestForm(link.distanceKm) + " km at " + shortestForm(link.speedKmh) +
                          " km/h)",
                      fileName, line, column);
      }
      network.links.push_back(link);
    }
    network.fileLinkCount = network.links.size();
    lines.print(" LINKS O.K.");
    lines.endLine();
    lines.print(" CREATE RETURN TRIPS");
    lines.endLine();
    for (std::size_t i = 0; i < network.fileLinkCount; ++i) {
      Link back = network.links[i];
      std::swap(back.origin, back.destination);
      network.links.push_back(back);
    }
    network.linkCount = 2 * linkCount;
    lines.print(" RETURN TRIPS O.K.");
    lines.endLine();

    if (polygonCount > 0) {
      const long long polygons = entriesOfCount(polygonCount);
      for (long long record = 1; record <= polygons; ++record) {
        recordKind = nullptr;
        part = "in polygon record " + std::to_string(record) + " of the " +
               std::to_string(polygons) + " the header counts";
        mark();
        const float number = reader.readNumber();
        const float valueCount = reader.readNumber();
        Polygon polygon;
        polygon.pointCount = std::floor(valueCount / 2);
        if (valueCount > 0 && valueCount != 2 * polygon.pointCount) {
          problem("polygon " + shortestForm(number) + " counts " + shortestForm(valueCount) +
                  " values, which is no whole number of points: the last value is read as the "
                  "start of what follows");
        }
        const long long points = entriesOfCount(polygon.pointCount);
        if (points > maximumPoints) {
          problem("polygon " + shortestForm(number) +
                  " has more points than the maximum of 100: "
                  "loaded all the same");
        }
        polygon.points.reserve(recordsAtMost(points, reader, 2));
        for (long long j = 1; j <= points; ++j) {
          const float x = reader.readNumber();
          const float y = reader.readNumber();
          polygon.points.emplace_back(x, y);
        }
        const long long p = roundToWhole(number);
        if (p >= 1 && p <= polygons) {
          if (network.polygons.count(p) != 0) {
            problem("polygon " + std::to_string(p) + " is given twice: the later record is kept");
          }
          network.polygons[p] = std::move(polygon);
        } else {
          problem("polygon number " + shortestForm(number) + " is not one of 1 to " +
                  std::to_string(polygons) + ": its points are read and not drawn");
        }
      }
      lines.print(" POLYGON INPUT O.K. ");
      lines.endLine();
    }
    if (problems) {
      const bool more = reader.hasMoreItems();
      mark();
      if (more) {
        problem("the file goes on after the records its header counts: the rest is not read");
      }
    }
  } catch (const Failure& failure) {
    reader.close();
    if (failure.kind() == FailureKind::endOfFile) {
      if (recordKind != nullptr) {
        part = std::string("in ") + recordKind + " " + std::to_string(partRecord) + " of " +
               std::to_string(partRecords);
      }
      throw withContext(failure, part);
    }
    throw;
  } catch (...) {
    reader.close();
    throw;
  }
  reader.close();
  lines.endLine();
}

void loadNetwork(const std::string& fileName, Network& network, const DataDirectory& dataDirectory,
                 TextConsole* console, const DataProblems& problems) {
  bool startsLikeTraffic = false;
  try {
    readNetwork(fileName, network, dataDirectory, console, problems, startsLikeTraffic);
  } catch (const Failure& failure) {
    // The two files of a region are easily given the other way round.
    if (failure.kind() != FailureKind::open &&
        (hasExtension(fileName, ".TRA") || startsLikeTraffic)) {
      throw withHint(failure, "a traffic file? the network file, .NET, comes first");
    }
    throw;
  } catch (const std::bad_alloc&) {
    // What was read so far is given back by now, so the failure can be told.
    throw Failure(FailureKind::outOfMemory, "out of memory", fileName);
  }
}

}  // namespace qx
