#include "network/NetworkLoader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "base/Rounding.h"
#include "base/UsingTemplate.h"
#include "files/ItemReader.h"
#include "files/ProgressLines.h"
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

// The counts of a network file's header, as read.
struct HeaderCounts {
  float nodes = 0, links = 0, polygons = 0;
};

// Reads one network file, step by step: the header, the nodes, the links and their return
// links, the polygons, and whatever follows them. Problems are told at the start of the
// record or item they are found in; a file that ends too soon is told with the part of it
// that was being read.
class NetworkReader {
 public:
  NetworkReader(const std::string& fileName, Network& network, const DataDirectory& dataDirectory,
                ProgressView* progress, const DataProblems& problems)
      : fileName_(fileName),
        network_(network),
        progress_(progress),
        problems_(problems),
        reader_(dataDirectory),
        lines_(progress) {}

  // `startsLikeTraffic` is set when the header's third item is a word, as the description
  // of a traffic file's header is.
  void read(bool& startsLikeTraffic) {
    reader_.openForReading(fileName_);
    if (progress_ != nullptr)
      reader_.setBetweenBlocks([progress = progress_] { progress->betweenBlocks(); });
    if (problems_) reader_.reportNumbersTo(problems_);
    try {
      const HeaderCounts counts = readHeader(startsLikeTraffic);
      readNodes(counts.nodes);
      readLinks(counts.links);
      if (problems_) noteLoneNodes();
      addReturnLinks(counts.links);
      if (counts.polygons > 0) readPolygons(counts.polygons);
      if (problems_) noteWhatFollows();
    } catch (const Failure& failure) {
      reader_.close();
      if (failure.kind() == FailureKind::endOfFile) throw withContext(failure, partBeingRead());
      throw;
    } catch (...) {
      reader_.close();
      throw;
    }
    reader_.close();
    lines_.endLine();
  }

 private:
  // Problems found from here on are told at the reader's place.
  void mark() {
    line_ = reader_.line();
    column_ = reader_.column();
  }
  void problem(const std::string& message) const {
    if (problems_) problems_({fileName_, line_, column_, message});
  }
  void checkCount(float count, double maximum, const char* what) const {
    if (count != std::floor(count)) {
      problem(std::string("the ") + what + " count is not a whole number: " + shortestForm(count) +
              " entries are read as " + std::to_string(entriesOfCount(count)));
    } else if (count < 0) {
      problem(std::string("the ") + what + " count is negative: no entries are read");
    } else if (count > maximum) {
      problem(std::string("more ") + what + "s than the maximum of " +
              std::to_string(static_cast<int>(maximum)) + ": loaded all the same");
    }
  }

  // The three counts and the speeds of the five speed classes.
  HeaderCounts readHeader(bool& startsLikeTraffic) {
    HeaderCounts counts;
    mark();
    counts.nodes = reader_.readNumber();
    checkCount(counts.nodes, maximumNodes, "node");
    mark();
    counts.links = reader_.readNumber();
    checkCount(counts.links, maximumLinks, "link");
    mark();
    counts.polygons = reader_.readNumber();
    startsLikeTraffic = reader_.lastNumberWasWord();
    checkCount(counts.polygons, maximumPolygons, "polygon");
    for (SpeedClass& speedClass : network_.speedClasses) speedClass.speedKmh = reader_.readNumber();
    network_.nodeCount = counts.nodes;
    network_.linkCount = counts.links;
    network_.polygonCount = counts.polygons;

    UsingTemplate countLine(" NUMBER OF NODES LINKS POLYGONS : ### ### ###");
    lines_.print(countLine.formatNumber(counts.nodes));
    lines_.print(countLine.formatNumber(counts.links));
    lines_.print(countLine.formatNumber(counts.polygons));
    lines_.endLine();
    return counts;
  }

  void readNodes(float nodeCount) {
    const long long nodes = entriesOfCount(nodeCount);
    network_.nodes.reserve(recordsAtMost(nodes, reader_, 5));
    FirstNodeOfNumber firstWithNumber;  // check only
    for (long long k = 1; k <= nodes; ++k) {
      notePart("node", k, nodes);
      Node node = readNode();
      checkNode(node, k, firstWithNumber);
      if (problems_) nodePlaces_.emplace_back(line_, column_);
      network_.nodes.push_back(std::move(node));
    }
    lines_.print(" NODES O.K.");
    lines_.endLine();
  }

  Node readNode() {
    Node node;
    mark();
    node.fileNumber = reader_.readNumber();
    node.x = reader_.readNumber();
    node.y = reader_.readNumber();
    node.diameter = reader_.readNumber();
    node.name = reader_.readText();
    return node;
  }

  // Node `k`, not yet in the table: where it lies, and for check whether its number is
  // taken.
  void checkNode(const Node& node, long long k, FirstNodeOfNumber& firstWithNumber) const {
    if (node.x < 1 || node.x > 100 || node.y < 1 || node.y > 100) {
      problem("node " + std::to_string(k) + " lies at " + shortestForm(node.x) + "," +
              shortestForm(node.y) + ", outside the map square 1 to 100: the map clips it");
    }
    if (problems_) {
      const long long first = firstWithNumber.firstOrNote(node.fileNumber, k, network_.nodes);
      if (first != k) {
        problem("node " + std::to_string(k) + " carries the number " +
                shortestForm(node.fileNumber) + " of node " + std::to_string(first) +
                ": links name nodes by their place in the file, so it is node " +
                std::to_string(k));
      }
    }
  }

  void readLinks(float linkCount) {
    const long long fileLinks = entriesOfCount(linkCount);
    network_.links.reserve(2 * recordsAtMost(fileLinks, reader_, 5));  // and the return links
    for (long long k = 1; k <= fileLinks; ++k) {
      notePart("link", k, fileLinks);
      network_.links.push_back(readLink(k));
    }
    network_.fileLinkCount = network_.links.size();
    lines_.print(" LINKS O.K.");
    lines_.endLine();
  }

  // Link `k` with its speed and its travel time. Inlined into the loop over the links,
  // which it is most of.
  [[gnu::always_inline]] Link readLink(long long k) {
    Link link;
    mark();
    reader_.readNumber();  // the file's link number is not kept
    link.origin = reader_.readNumber();
    link.destination = reader_.readNumber();
    link.distanceKm = reader_.readNumber();
    const float speedClassNumber = reader_.readNumber();
    if (problems_ && (!isNode(link.origin) || !isNode(link.destination))) {
      problem("link " + std::to_string(k) + " joins " + shortestForm(link.origin) + " and " +
              shortestForm(link.destination) +
              ", which are not both nodes of the network: it is listed without a name, "
              "never drawn, and driven only by trips that name the same numbers");
    }
    setSpeed(link, k, speedClassNumber);
    setDuration(link, k);
    return link;
  }

  // Whether `number` names a node of the network (Network::node).
  bool isNode(float number) const {
    const long long k = nearestWhole(number);
    return k >= 1 && k <= static_cast<long long>(network_.nodes.size());
  }

  void setSpeed(Link& link, long long k, float speedClassNumber) const {
    const long long speedClass = nearestWhole(speedClassNumber);
    link.speedClass = static_cast<float>(speedClass);
    if (speedClass < 1 || speedClass > 5) {
      throw Failure(FailureKind::badData,
                    "link " + std::to_string(k) + " names speed class " +
                        shortestForm(speedClassNumber) + ", which does not exist",
                    fileName_, line_, column_);
    }
    link.speedKmh = network_.speedClasses[static_cast<std::size_t>(speedClass - 1)].speedKmh;
    if (link.speedKmh == 0) {
      throw Failure(FailureKind::divisionByZero,
                    "link " + std::to_string(k) + " is in speed class " +
                        std::to_string(speedClass) +
                        ", whose speed is 0: its travel time cannot be worked out",
                    fileName_, line_, column_);
    }
  }

  void setDuration(Link& link, long long k) const {
    const float quotient = link.distanceKm / link.speedKmh;
    link.durationMin = quotient * 60.0f;
    if (std::isinf(link.durationMin)) {
      throw Failure(FailureKind::overflow,
                    "the travel time of link " + std::to_string(k) + " is too large to hold (" +
                        shortestForm(link.distanceKm) + " km at " + shortestForm(link.speedKmh) +
                        " km/h)",
                    fileName_, line_, column_);
    }
  }

  // Every link of the file is driven both ways: its return link follows all of them.
  void addReturnLinks(float linkCount) {
    lines_.print(" CREATE RETURN TRIPS");
    lines_.endLine();
    for (std::size_t i = 0; i < network_.fileLinkCount; ++i) {
      Link back = network_.links[i];
      std::swap(back.origin, back.destination);
      network_.links.push_back(back);
    }
    network_.linkCount = 2 * linkCount;
    lines_.print(" RETURN TRIPS O.K.");
    lines_.endLine();
  }

  void readPolygons(float polygonCount) {
    const long long polygons = entriesOfCount(polygonCount);
    for (long long record = 1; record <= polygons; ++record) {
      recordKind_ = nullptr;
      part_ = "in polygon record " + std::to_string(record) + " of the " +
              std::to_string(polygons) + " the header counts";
      mark();
      const float number = reader_.readNumber();
      const float valueCount = reader_.readNumber();
      keepPolygon(number, polygons, readPolygonPoints(number, valueCount));
    }
    lines_.print(" POLYGON INPUT O.K. ");
    lines_.endLine();
  }

  // The points of polygon `number`, which the file says has `valueCount` values.
  Polygon readPolygonPoints(float number, float valueCount) {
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
    polygon.points.reserve(recordsAtMost(points, reader_, 2));
    for (long long j = 1; j <= points; ++j) {
      const float x = reader_.readNumber();
      const float y = reader_.readNumber();
      polygon.points.emplace_back(x, y);
    }
    return polygon;
  }

  // A polygon numbered 1 to the count is kept, the later of two with one number.
  void keepPolygon(float number, long long polygons, Polygon&& polygon) {
    const long long p = roundToWhole(number);
    if (p >= 1 && p <= polygons) {
      if (network_.polygons.count(p) != 0) {
        problem("polygon " + std::to_string(p) + " is given twice: the later record is kept");
      }
      network_.polygons[p] = std::move(polygon);
    } else {
      problem("polygon number " + shortestForm(number) + " is not one of 1 to " +
              std::to_string(polygons) + ": its points are read and not drawn");
    }
  }

  // For check: the nodes that no link of the file touches, at their records. No trip can
  // reach or leave one; a region that has one was most likely cut wrong.
  void noteLoneNodes() {
    if (network_.links.empty()) {
      // Then none is touched, and one line says so.
      line_ = 1;
      column_ = 1;
      if (!network_.nodes.empty()) {
        problem("the network has no links: no trip can reach any of its " +
                std::to_string(network_.nodes.size()) + " nodes");
      }
      return;
    }
    std::vector<bool> touched(network_.nodes.size(), false);
    for (const Link& link : network_.links) {
      for (const float end : {link.origin, link.destination}) {
        const long long k = roundToWhole(end);
        if (k >= 1 && static_cast<std::size_t>(k) <= touched.size()) touched[k - 1] = true;
      }
    }
    for (std::size_t k = 1; k <= touched.size() && k <= nodePlaces_.size(); ++k) {
      if (touched[k - 1]) continue;
      line_ = nodePlaces_[k - 1].first;
      column_ = nodePlaces_[k - 1].second;
      problem("node " + std::to_string(k) + " is touched by no link: no trip can reach it");
    }
  }

  // For check: a file that goes on after its records.
  void noteWhatFollows() {
    const bool more = reader_.hasMoreItems();
    mark();
    if (more) problem("the file goes on after the records its header counts: the rest is not read");
  }

  // Record `record` of `records` of `kind` ("node" or "link") is being read.
  void notePart(const char* kind, long long record, long long records) {
    recordKind_ = kind;
    partRecord_ = record;
    partRecords_ = records;
  }
  // The part of the file being read, for a file that ends too soon.
  std::string partBeingRead() const {
    if (recordKind_ == nullptr) return part_;
    return std::string("in ") + recordKind_ + " " + std::to_string(partRecord_) + " of " +
           std::to_string(partRecords_);
  }

  const std::string& fileName_;
  Network& network_;
  ProgressView* const progress_;
  const DataProblems& problems_;
  ItemReader reader_;
  ProgressLines lines_;
  long line_ = 0, column_ = 0;                     // where the record or item being read begins
  std::vector<std::pair<long, long>> nodePlaces_;  // for check: where each node's record begins
  // Node and link records only note their number, the text is made when it is needed.
  std::string part_ = "in the header";
  const char* recordKind_ = nullptr;  // "node", "link", or none: part_ holds the text
  long long partRecord_ = 0, partRecords_ = 0;
};

}  // namespace

void loadNetwork(const std::string& fileName, Network& network, const DataDirectory& dataDirectory,
                 ProgressView* progress, const DataProblems& problems) {
  bool startsLikeTraffic = false;
  try {
    NetworkReader(fileName, network, dataDirectory, progress, problems).read(startsLikeTraffic);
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
