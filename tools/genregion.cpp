// genregion: writes a made-up region (NAME.NET and NAME.TRA) of any size, the same files for
// the same options on every machine. Used by the tests and the benchmark.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Turns the options into a random road network and truck trips over it, builds both as text in
// memory and writes the two files at the end. The links are kept as they are written out; the
// traffic part derives a cost table and neighbour lists from them, so a truck drives only along
// links that the network file holds. One generator feeds everything, so an added, dropped or
// reordered draw changes what follows it. The network is drawn before the traffic, so --trucks has
// no effect on NAME.NET.
constexpr const char* usage =
    "usage: genregion [--seed N] [--links L] [--trucks T] [--nodes N] [--name NAME] [--out DIR]\n"
    "\n"
    "Writes DIR/NAME.NET and DIR/NAME.TRA: a made-up region that qxrun loads, with CR LF line\n"
    "ends. The same options give the same bytes on every machine.\n"
    "\n"
    "  --seed N     the random seed, a whole number 0 to 2^64-1 (default 1)\n"
    "  --links L    file links, 1 to 10000000 (default 150); L must be at least nodes - 1\n"
    "  --trucks T   trucks in the traffic file, 1 to 99999 (default 13)\n"
    "  --nodes N    nodes, 10 to 10000000 (default: L / 2, at least 18, at most L + 1)\n"
    "  --name NAME  the file names' stem (default GEN); letters, digits, - and _\n"
    "  --out DIR    the directory to write to, which must exist (default .)\n"
    "\n"
    "The network: node 10 is the factory; the first N - 1 links join every node to the ones\n"
    "before it, so every node can be reached; the rest join random pairs, a few of them\n"
    "repeating a pair or its reverse with another length, so the first matching link matters.\n"
    "Links are 3 to 15 km long in speed classes 1 to 5; three outlines.\n"
    "\n"
    "The traffic: every truck starts with a wait at the factory, then drives from link to link\n"
    "(either way along a link), now and then waiting to take on load, and ends its list before\n"
    "its trips would reach time point 99. Trucks 88 and 99 are the file's end markers and so\n"
    "get no trips; every other truck gets some.\n";

// splitmix64: small, fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from 0 to n - 1 (n > 0).
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  // A whole number from lo to hi, both included.
  long between(long lo, long hi) {
    // Needs lo <= hi. The + 1 makes hi reachable: between(30, 150) draws below(121), 0 to 120, and
    // adds 30.
    return lo + static_cast<long>(below(static_cast<std::uint64_t>(hi - lo + 1)));
  }

 private:
  std::uint64_t state_;
};

// Builds a file's text in memory and writes it in one go.
class Text {
 public:
  Text& operator<<(std::string_view s) {
    bytes_.append(s);
    return *this;
  }
  Text& operator<<(long n) {
    // A 64-bit long takes at most 20 characters with its sign, so to_chars always has room. It
    // writes no terminator, hence the append up to end, and ignores the locale.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    bytes_.append(buffer, end);
    return *this;
  }
  // A value given in tenths, written as a decimal with one place ("7.8", "12.0").
  Text& tenths(long n) {
    *this << n / 10;
    // Needs n >= 0, since a negative remainder would not give a digit: 78 gives "7" and then ".8".
    char digits[2] = {'.', static_cast<char>('0' + n % 10)};
    bytes_.append(digits, 2);
    return *this;
  }
  Text& endLine() {
    bytes_.append("\r\n");
    return *this;
  }
  bool writeTo(const std::filesystem::path& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts too. It stands before
    // && ok so that the file is closed even after a short write.
    ok = std::fclose(file) == 0 && ok;
    return ok;
  }

 private:
  std::string bytes_;
};

// The length is held in whole tenths of a kilometre, so no floating-point rounding can make the
// output differ between machines.
struct GenLink {
  long from, to, tenthsKm, speedClass;
};

constexpr long factoryNode = 10;
// Trips may fill time points 2 to 98: the running time point starts at 1.
constexpr long timePointBudget = 97;

// Picked by std::size, so a word added here comes into use by itself. That changes the labels for
// a given seed but not the other values, as a pick uses one generator step whatever the count.
const char* const placeWords[] = {"ESTATE", "HILL",   "VALLEY", "JUNCTION", "MARKET",
                                  "RIVER",  "BRIDGE", "FARM",   "STATION",  "CROSSING"};

// from_chars takes no sign or leading space for an unsigned type and reports overflow as an error;
// ptr == end turns down trailing characters, as in "12x".
bool readWhole(const char* text, std::uint64_t& value) {
  const char* end = text + std::strlen(text);
  auto [ptr, error] = std::from_chars(text, end, value);
  return error == std::errc() && ptr == end && end != text;
}

// Dots and path separators are refused, so the name with its ending stays a single file name
// inside the --out directory.
bool validName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "genregion: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1, links = 150, trucks = 13, nodes = 0;
  std::string name = "GEN";
  std::filesystem::path out = ".";

  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    // Tested before the value check below, as help is the one option that takes no value.
    if (option == "--help" || option == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return fail("missing value after " + std::string(option));
    const char* value = argv[++i];
    std::uint64_t* number = option == "--seed"     ? &seed
                            : option == "--links"  ? &links
                            : option == "--trucks" ? &trucks
                            : option == "--nodes"  ? &nodes
                                                   : nullptr;
    if (number != nullptr) {
      if (!readWhole(value, *number)) {
        return fail("not a whole number for " + std::string(option) + ": " + value);
      }
    } else if (option == "--name") {
      name = value;
      if (!validName(name)) return fail("the name must be letters, digits, - and _");
    } else if (option == "--out") {
      out = value;
    } else {
      return fail("unknown option " + std::string(option) + " (try --help)");
    }
  }
  if (links < 1 || links > 10000000) return fail("--links must be 1 to 10000000");
  if (trucks < 1 || trucks > 99999) return fail("--trucks must be 1 to 99999");
  // Zero stands for "not given". 150 links give 75 nodes; 20 links give 18, the floor; 10 links
  // give 11, the most that 10 links can join.
  if (nodes == 0)
    nodes = std::min<std::uint64_t>(std::max<std::uint64_t>(links / 2, 18), links + 1);
  // The lower bound also makes sure that factoryNode, number 10, exists.
  if (nodes < 10 || nodes > 10000000) return fail("--nodes must be 10 to 10000000");
  if (links + 1 < nodes) return fail("--links must be at least the number of nodes - 1");

  Random random(seed);
  const long nodeCount = static_cast<long>(nodes), linkCount = static_cast<long>(links);

  // The network file.
  Text net;
  const long polygonCount = 3;
  net << nodeCount << "," << linkCount << "," << polygonCount;
  net.endLine();
  net << "60,50,40,30,20";
  net.endLine();
  for (long k = 1; k <= nodeCount; ++k) {
    net << k << ",";
    if (k == factoryNode) {
      net << "52,60,4,TEA FACTORY 10";
    } else {
      net.tenths(random.between(20, 990)) << ",";
      net.tenths(random.between(20, 990)) << ",";
      net.tenths(random.between(5, 20)) << ",";
      net << placeWords[random.below(std::size(placeWords))] << " " << k;
    }
    net.endLine();
  }

  std::vector<GenLink> fileLinks;
  fileLinks.reserve(static_cast<std::size_t>(linkCount));
  for (long k = 1; k <= linkCount; ++k) {
    GenLink link{};
    if (k < nodeCount) {
      // Node k + 1 joins one of the nodes before it, most often a recent one.
      long to = k + 1;
      // back is 1 to k, so the other end lies in 1 to k and is already joined to node 1. For k =
      // 20, node 21 joins one of 13 to 20 three times in four, otherwise any of 1 to 20.
      long back = random.below(4) == 0 ? random.between(1, k) : random.between(1, std::min(k, 8L));
      link.from = to - back;
      link.to = to;
      if (random.below(2) == 0) std::swap(link.from, link.to);
    } else if (k > nodeCount + 2 && random.below(50) == 0) {
      // Repeat an earlier pair, the same way round or reversed, with its own length.
      const GenLink& earlier = fileLinks[random.below(fileLinks.size())];
      bool reversed = random.below(2) == 0;
      link.from = reversed ? earlier.to : earlier.from;
      link.to = reversed ? earlier.from : earlier.to;
    } else {
      link.from = random.between(1, nodeCount);
      // The two ends must differ, because a traffic line with the same node twice stands for a
      // wait. With at least 10 nodes the loop soon finds another one.
      do {
        link.to = random.between(1, nodeCount);
      } while (link.to == link.from);
    }
    link.tenthsKm = random.between(30, 150);
    link.speedClass = random.between(1, 5);
    fileLinks.push_back(link);
    net << k << "," << link.from << "," << link.to << ",";
    net.tenths(link.tenthsKm) << "," << link.speedClass;
    net.endLine();
  }

  // Three outlines: the border of the map, a river and a hill.
  net << "1,10,3,3,97,3,97,97,3,97,3,3";
  net.endLine();
  for (long p = 2; p <= polygonCount; ++p) {
    const long points = random.between(4, 12);
    // The count is of coordinates, not points: 4 points are announced as 8.
    net << p << "," << points * 2;
    for (long j = 0; j < points; ++j) {
      net << ",";
      net.tenths(random.between(50, 950)) << ",";
      net.tenths(random.between(50, 950));
    }
    net.endLine();
  }

  // What a trip from one node to another costs in time points: the first matching link
  // decides (file links in order, then the return links), as the traffic loader finds it.
  auto pairKey = [](long from, long to) {
    // Node numbers stay below 2^32, so the halves cannot overlap, and each direction has its own
    // key.
    return (static_cast<std::uint64_t>(from) << 32) | static_cast<std::uint64_t>(to);
  };
  std::unordered_map<std::uint64_t, long> firstMatchCost;
  firstMatchCost.reserve(fileLinks.size() * 2);
  for (const GenLink& link : fileLinks) {
    firstMatchCost.try_emplace(pairKey(link.from, link.to), link.tenthsKm / 30);
  }
  // Must be a second pass, as try_emplace keeps the first entry. With 4 to 7 at 9.0 km and a later
  // 7 to 4 at 15.0 km, the trip from 7 to 4 costs 150 / 30 = 5; in a single loop the earlier
  // link's return would claim it with 3.
  for (const GenLink& link : fileLinks) {
    firstMatchCost.try_emplace(pairKey(link.to, link.from), link.tenthsKm / 30);
  }
  // Every node's links, either way round, for the trucks' walks.
  std::vector<std::vector<long>> neighbours(static_cast<std::size_t>(nodeCount) + 1);
  for (const GenLink& link : fileLinks) {
    // A pair that is linked twice is listed twice, so trucks choose it more often.
    neighbours[static_cast<std::size_t>(link.from)].push_back(link.to);
    neighbours[static_cast<std::size_t>(link.to)].push_back(link.from);
  }

  // The traffic file.
  Text tra;
  // Only the label shortens the seed, to nine digits at most; the draws use all of it.
  tra << "7.30," << static_cast<long>(trucks) << ",GENERATED REGION SEED "
      << static_cast<long>(seed % 1000000000);
  tra.endLine();
  for (long truck = 1; truck <= static_cast<long>(trucks); ++truck) {
    if (truck == 88 || truck == 99) continue;
    // used starts at 1 for the opening wait written just below.
    long used = 1, load = 0, at = factoryNode;
    tra << truck << "," << at << "," << at << ",0";
    tra.endLine();
    // Ends for certain: a wait adds 1 and a drive at least 30 / 30 = 1, so used climbs to the
    // budget.
    for (;;) {
      const std::vector<long>& around = neighbours[static_cast<std::size_t>(at)];
      if (random.below(4) == 0 || around.empty()) {
        if (used + 1 > timePointBudget) break;
        used += 1;
        // Load grows by 10 to 400 in steps of ten and is carried along on drives; it goes back to
        // 0 only with the next truck.
        load += random.between(1, 40) * 10;
        tra << truck << "," << at << "," << at << "," << load;
        tra.endLine();
        continue;
      }
      const long to = around[random.below(around.size())];
      // at() finds an entry for every neighbour, since both directions of each link were put in
      // the table.
      const long cost = firstMatchCost.at(pairKey(at, to));
      // Checked before the line is written, so a trip that does not fit leaves no trace: at used =
      // 95 a cost of 3 makes 98 and ends the list, even if a shorter link was at hand.
      if (used + cost > timePointBudget) break;
      used += cost;
      tra << truck << "," << at << "," << to << "," << load;
      tra.endLine();
      at = to;
    }
    tra << "88,0,0,0";
    tra.endLine();
  }
  tra << "99,0,0,0";
  tra.endLine();

  const std::filesystem::path netPath = out / (name + ".NET"), traPath = out / (name + ".TRA");
  // Both texts are complete by now, so a rejected option leaves no files behind. If the second
  // write fails, the .NET file stays.
  if (!net.writeTo(netPath)) return fail("cannot write " + netPath.string());
  if (!tra.writeTo(traPath)) return fail("cannot write " + traPath.string());
  return 0;
}
