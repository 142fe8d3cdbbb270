// genosm: writes a made-up OpenStreetMap region as .osm.pbf, for the import's benchmark:
// a square grid of residential streets (most of the bytes), crossed by a few primary roads
// with a village at each crossing and a tea factory at the middle one. The same options give
// the same file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <osmium/builder/attr.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/memory/buffer.hpp>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: genosm [--grid N] [--every K] FILE.osm.pbf\n"
    "\n"
    "  --grid N   streets of N x N nodes, 20 m apart (default 2000)\n"
    "  --every K  a primary road along every K-th row and column (default 250)\n";

using namespace osmium::builder::attr;  // NOLINT: the builder's attribute vocabulary

constexpr double spacingDegrees = 0.00018;  // about 20 m
constexpr double originLon = 35.0, originLat = -0.6;

// splitmix64: the same jitter on every machine, so that the nodes do not compress to nothing.
std::uint64_t jitterState = 1;
double jitter() {
  std::uint64_t z = (jitterState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return (static_cast<double>(z % 1000) / 1000 - 0.5) * spacingDegrees / 2;
}

}  // namespace

int main(int argc, char** argv) {
  long grid = 2000, every = 250;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--grid") == 0 && i + 1 < argc) {
      grid = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc) {
      every = std::atol(argv[++i]);
    } else if (argv[i][0] != '-' && file == nullptr) {
      file = argv[i];
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  if (file == nullptr || grid < 2 || grid > 20000 || every < 1) {
    std::fputs(usage, stderr);
    return 2;
  }
  osmium::io::Header header;
  header.set("generator", "genosm");
  osmium::io::Writer writer(osmium::io::File(file, "pbf"), header, osmium::io::overwrite::allow);
  osmium::memory::Buffer buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
  auto flush = [&] {
    if (buffer.committed() > (16 << 20)) {
      writer(std::move(buffer));
      buffer = osmium::memory::Buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
    }
  };
  auto id = [&](long row, long column) { return row * grid + column + 1; };
  const long middle = (grid / every / 2) * every;
  for (long row = 0; row < grid; ++row) {
    for (long column = 0; column < grid; ++column) {
      const osmium::Location location(originLon + column * spacingDegrees + jitter(),
                                      originLat + row * spacingDegrees + jitter());
      if (row % every == 0 && column % every == 0) {
        const bool factory = row == middle && column == middle;
        const std::string name = factory ? std::string("TEA FACTORY")
                                         : "VILLAGE " + std::to_string(row / every) + "-" +
                                               std::to_string(column / every);
        osmium::builder::add_node(buffer, _id(id(row, column)), _version(1), _location(location),
                                  _tag("place", "village"), _tag("name", name));
      } else {
        osmium::builder::add_node(buffer, _id(id(row, column)), _version(1), _location(location));
      }
      flush();
    }
  }
  long wayId = 1;
  // Streets in pieces of at most 500 nodes; the primary roads whole, each along its line.
  auto addWay = [&](long fixed, bool alongRow, long from, long to, const char* highway) {
    std::vector<osmium::object_id_type> nodes;
    for (long i = from; i <= to; ++i) nodes.push_back(alongRow ? id(fixed, i) : id(i, fixed));
    osmium::builder::add_way(buffer, _id(wayId++), _version(1), _nodes(nodes),
                             _tag("highway", highway));
    flush();
  };
  for (int direction = 0; direction < 2; ++direction) {
    for (long fixed = 0; fixed < grid; ++fixed) {
      for (long from = 0; from + 1 < grid; from += 499) {
        addWay(fixed, direction == 0, from, std::min(from + 499, grid - 1), "residential");
      }
      if (fixed % every == 0) addWay(fixed, direction == 0, 0, grid - 1, "primary");
    }
  }
  writer(std::move(buffer));
  writer.close();
  return 0;
}
