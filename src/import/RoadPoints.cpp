#include "import/RoadPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "base/CodePage437.h"
#include "base/Failure.h"
#include "base/Rounding.h"
#include "import/NearIndex.h"
#include "import/RoadGraph.h"

namespace qx {
namespace {

constexpr double snapReachKm = 2;
constexpr double passKm = 0.05;    // a road this near a point passes it
constexpr double nearKm = 0.06;    // roads this near a point are cut into short pieces
constexpr double pieceKm = 0.01;   // which are at most this long
constexpr double sampleKm = 0.05;  // the roads are found by points this far apart along them
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// A straight piece of road between two nodes of a way.
struct Segment {
  std::uint32_t a = 0, b = 0;  // node indices of OsmRoads
  float speedClass = 5;
  bool oneway = false;
};

// Where a point meets its road.
struct Snap {
  std::uint32_t segment = none;
  double t = 0;  // along the segment from a to b
  double km = INFINITY;
};

// The roads as straight segments, found by their nearness to a place.
class RoadSegments {
 public:
  explicit RoadSegments(const OsmRoads& roads) {
    points_.reserve(roads.positions.size());
    for (const OsmPosition& at : roads.positions) points_.push_back(earthPoint(at.lon(), at.lat()));
    std::vector<std::uint32_t> parent(roads.positions.size());
    std::iota(parent.begin(), parent.end(), 0u);
    for (const OsmWay& way : roads.ways) {
      for (std::uint32_t i = way.first + 1; i < way.first + way.count; ++i) {
        const std::uint32_t a = roads.wayNodes[i - 1], b = roads.wayNodes[i];
        if (a == b) continue;
        segments_.push_back({a, b, way.speedClass, way.oneway});
        const std::uint32_t ra = root(parent, a), rb = root(parent, b);
        if (ra != rb) parent[ra] = rb;
      }
    }
    component_.resize(roads.positions.size());
    componentSize_.assign(roads.positions.size(), 0);
    for (std::uint32_t n = 0; n < component_.size(); ++n) {
      component_[n] = root(parent, n);
      ++componentSize_[component_[n]];
    }
    for (std::uint32_t s = 0; s < segments_.size(); ++s) {
      const EarthPoint& a = points_[segments_[s].a];
      const EarthPoint& b = points_[segments_[s].b];
      const int steps = std::max(1, static_cast<int>(std::ceil(chordKm(a, b) / sampleKm)));
      for (int i = 0; i <= steps; ++i) index_.add(along(a, b, static_cast<double>(i) / steps), s);
    }
    index_.build();
  }

  const std::vector<Segment>& segments() const { return segments_; }
  const EarthPoint& point(std::uint32_t node) const { return points_[node]; }
  std::uint32_t component(std::uint32_t segment) const { return component_[segments_[segment].a]; }
  std::size_t componentSize(std::uint32_t component) const { return componentSize_[component]; }

  // How near `p` comes to segment `s`, and where.
  Snap meet(const EarthPoint& p, std::uint32_t s) const {
    const EarthPoint& a = points_[segments_[s].a];
    const EarthPoint& b = points_[segments_[s].b];
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double length2 = dx * dx + dy * dy + dz * dz;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return {s, t, chordKm(p, along(a, b, t))};
  }

  // The segment nearest to `p` within `reachKm` among those that `wanted` takes (the first
  // of equally near ones): the nearest sample of one, then every sample of those a half
  // step farther, where the nearest segment has one.
  template <typename Wanted>
  Snap nearest(const EarthPoint& p, double reachKm, Wanted wanted) const {
    const auto first = index_.nearest(p, reachKm + sampleKm / 2, wanted);
    if (!first) return Snap{};
    Snap best;
    index_.forEachWithin(p, first->second + sampleKm / 2, [&](std::uint32_t s, double) {
      if (!wanted(s)) return;
      const Snap snap = meet(p, s);
      if (snap.km < best.km || (snap.km == best.km && s < best.segment)) best = snap;
    });
    if (best.km > reachKm) return Snap{};
    return best;
  }

  // Calls found(segment, snap) for each segment within `km` of `p`, each once.
  template <typename Found>
  void forEachNear(const EarthPoint& p, double km, Found found) const {
    std::unordered_set<std::uint32_t> seen;
    index_.forEachWithin(p, km + sampleKm / 2, [&](std::uint32_t s, double) {
      if (!seen.insert(s).second) return;
      const Snap snap = meet(p, s);
      if (snap.km <= km) found(s, snap);
    });
  }

  static EarthPoint along(const EarthPoint& a, const EarthPoint& b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
  }

 private:
  static std::uint32_t root(std::vector<std::uint32_t>& parent, std::uint32_t n) {
    while (parent[n] != n) {
      parent[n] = parent[parent[n]];
      n = parent[n];
    }
    return n;
  }

  std::vector<EarthPoint> points_;
  std::vector<Segment> segments_;
  std::vector<std::uint32_t> component_, componentSize_;
  NearIndex index_;
};

std::string metres(double km) {
  return std::to_string(static_cast<long long>(std::lround(km * 1000))) + " m";
}

// Each point where it meets its road: the factory first, on the largest web of roads within
// reach, then the others on the roads that the factory's reach.
std::vector<Snap> snapPoints(const RoadSegments& roads, const std::vector<CollectionPoint>& points,
                             std::size_t factory, const std::string& file) {
  std::vector<Snap> snaps(points.size());
  const auto placeOf = [&](std::size_t i) { return earthPoint(points[i].lon, points[i].lat); };
  const auto tooFar = [&](std::size_t i) {
    return Failure(FailureKind::badData,
                   "the point " + points[i].name + " lies more than 2 km from every road", file);
  };
  std::uint32_t largest = none;
  roads.forEachNear(placeOf(factory), snapReachKm, [&](std::uint32_t s, const Snap&) {
    const std::uint32_t c = roads.component(s);
    if (largest == none || roads.componentSize(c) > roads.componentSize(largest)) largest = c;
  });
  if (largest == none) throw tooFar(factory);
  snaps[factory] = roads.nearest(placeOf(factory), snapReachKm,
                                 [&](std::uint32_t s) { return roads.component(s) == largest; });
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == factory) continue;
    snaps[i] = roads.nearest(placeOf(i), snapReachKm,
                             [&](std::uint32_t s) { return roads.component(s) == largest; });
    if (snaps[i].segment != none) continue;
    const Snap any = roads.nearest(placeOf(i), snapReachKm, [](std::uint32_t) { return true; });
    if (any.segment == none) throw tooFar(i);
    throw Failure(FailureKind::badData,
                  "no road joins the point " + points[i].name +
                      " to the factory: its nearest road, " + metres(any.km) +
                      " away, meets none of the roads that reach the factory",
                  file);
  }
  return snaps;
}

// The roads as a graph for the searches: the nodes of the ways and, as nodes of their own,
// the points where they meet the roads; the roads near a point cut into pieces of 10 m, so
// that where a road passes a point is known to a few metres.
struct SearchGraph {
  std::vector<std::pair<double, double>> lonLats;  // of every vertex
  struct Edge {
    std::uint32_t a, b;
    double km, hours;
    float speedClass;
    bool oneway;
  };
  std::vector<Edge> edges;
  std::vector<std::uint32_t> start;  // of each vertex's entries in `next`
  std::vector<std::uint32_t> next;   // edges, by vertex
  std::vector<std::uint32_t> pointVertex;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> zones;  // vertex -> points
};

SearchGraph searchGraph(const OsmRoads& roads, const RoadSegments& segments,
                        const std::vector<Snap>& snaps, const std::array<float, 5>& speedsKmh) {
  SearchGraph graph;
  graph.lonLats.reserve(roads.positions.size() + snaps.size());
  for (const OsmPosition& at : roads.positions) graph.lonLats.emplace_back(at.lon(), at.lat());
  // The cuts of each segment: (t, vertex).
  std::unordered_map<std::uint32_t, std::vector<std::pair<double, std::uint32_t>>> cuts;
  const auto& list = segments.segments();
  auto vertexAt = [&](std::uint32_t s, double t) {
    const auto& [lonA, latA] = graph.lonLats[list[s].a];
    const auto& [lonB, latB] = graph.lonLats[list[s].b];
    graph.lonLats.emplace_back(longitudeDifference(lonA + t * longitudeDifference(lonB, lonA), 0),
                               latA + t * (latB - latA));
    const auto vertex = static_cast<std::uint32_t>(graph.lonLats.size() - 1);
    cuts[s].emplace_back(t, vertex);
    return vertex;
  };
  for (const Snap& snap : snaps) graph.pointVertex.push_back(vertexAt(snap.segment, snap.t));
  std::vector<std::vector<std::uint32_t>> nearSegments(snaps.size());
  std::vector<std::uint32_t> cutFine;
  for (std::size_t i = 0; i < snaps.size(); ++i) {
    const auto& [lon, lat] = graph.lonLats[graph.pointVertex[i]];
    segments.forEachNear(earthPoint(lon, lat), nearKm, [&](std::uint32_t s, const Snap&) {
      nearSegments[i].push_back(s);
      cutFine.push_back(s);
    });
  }
  std::sort(cutFine.begin(), cutFine.end());
  cutFine.erase(std::unique(cutFine.begin(), cutFine.end()), cutFine.end());
  for (const std::uint32_t s : cutFine) {
    const double km = chordKm(segments.point(list[s].a), segments.point(list[s].b));
    const int pieces = static_cast<int>(std::ceil(km / pieceKm));
    for (int i = 1; i < pieces; ++i) vertexAt(s, static_cast<double>(i) / pieces);
  }
  auto addEdge = [&](std::uint32_t a, std::uint32_t b, const Segment& segment) {
    const auto& [lonA, latA] = graph.lonLats[a];
    const auto& [lonB, latB] = graph.lonLats[b];
    const double km = groundKm(lonA, latA, lonB, latB);
    const float speed = speedsKmh[static_cast<std::size_t>(segment.speedClass) - 1];
    graph.edges.push_back({a, b, km, km / speed, segment.speedClass, segment.oneway});
  };
  for (std::uint32_t s = 0; s < list.size(); ++s) {
    const auto found = cuts.find(s);
    if (found == cuts.end()) {
      addEdge(list[s].a, list[s].b, list[s]);
      continue;
    }
    auto& points = found->second;
    std::sort(points.begin(), points.end());
    std::uint32_t from = list[s].a;
    for (const auto& [t, vertex] : points) {
      addEdge(from, vertex, list[s]);
      from = vertex;
    }
    addEdge(from, list[s].b, list[s]);
  }
  // Each vertex's edges.
  graph.start.assign(graph.lonLats.size() + 1, 0);
  for (const auto& edge : graph.edges) {
    ++graph.start[edge.a + 1];
    ++graph.start[edge.b + 1];
  }
  std::partial_sum(graph.start.begin(), graph.start.end(), graph.start.begin());
  graph.next.resize(2 * graph.edges.size());
  std::vector<std::uint32_t> fill(graph.start.begin(), graph.start.end() - 1);
  for (std::uint32_t e = 0; e < graph.edges.size(); ++e) {
    graph.next[fill[graph.edges[e].a]++] = e;
    graph.next[fill[graph.edges[e].b]++] = e;
  }
  // The points each vertex near them lies within 50 m of.
  for (std::size_t i = 0; i < snaps.size(); ++i) {
    const auto& [lon, lat] = graph.lonLats[graph.pointVertex[i]];
    const EarthPoint at = earthPoint(lon, lat);
    for (std::uint32_t s : nearSegments[i]) {
      auto consider = [&](std::uint32_t vertex) {
        const auto& [vLon, vLat] = graph.lonLats[vertex];
        if (chordKm(at, earthPoint(vLon, vLat)) > passKm) return;
        auto& zone = graph.zones[vertex];
        if (zone.empty() || zone.back() != i) zone.push_back(static_cast<std::uint32_t>(i));
      };
      consider(list[s].a);
      consider(list[s].b);
      if (const auto found = cuts.find(s); found != cuts.end()) {
        for (const auto& [t, vertex] : found->second) consider(vertex);
      }
    }
  }
  for (auto& [vertex, zone] : graph.zones) {
    std::sort(zone.begin(), zone.end());
    zone.erase(std::unique(zone.begin(), zone.end()), zone.end());
  }
  return graph;
}

// A link found: the quickest road from point `from` to point `to`.
struct FoundLink {
  std::uint32_t from = 0, to = 0;
  double km = 0, hours = 0;
  bool oneway = false;
  std::vector<std::pair<double, double>> shape;
};

// The searches from every point, one after another, over the same scratch tables.
class LinkSearch {
 public:
  LinkSearch(const SearchGraph& graph, std::size_t points, bool shapes)
      : graph_(graph),
        points_(points),
        shapes_(shapes),
        hours_(graph.lonLats.size(), INFINITY),
        via_(graph.lonLats.size(), none),
        allowed_(graph.lonLats.size(), any),
        pointOf_(graph.lonLats.size(), none),
        reached_(points, false) {
    for (std::uint32_t i = 0; i < graph.pointVertex.size(); ++i) pointOf_[graph.pointVertex[i]] = i;
  }

  // The links from point `from` to the points after it in the file.
  void searchFrom(std::uint32_t from, std::vector<FoundLink>& links, std::size_t& steps,
                  const std::string& file) {
    reset();
    from_ = from;
    std::size_t pending = points_ - 1 - from;
    if (pending == 0) return;
    const std::uint32_t start = graph_.pointVertex[from];
    set(start, 0, none, any);
    std::size_t live = 1;
    while (!queue_.empty()) {
      const Entry entry = queue_.top();
      queue_.pop();
      if (entry.live) --live;
      if (entry.hours > hours_[entry.vertex]) continue;  // a quicker way got there since
      if (++steps > mostSearchSteps) {
        throw Failure(FailureKind::badData,
                      "joining " + std::to_string(points_) +
                          " points over so many roads takes more than " +
                          std::to_string(mostSearchSteps) +
                          " steps of search: give fewer points or the roads of a smaller area",
                      file);
      }
      const std::uint32_t vertex = entry.vertex;
      const std::uint32_t point = pointOf_[vertex];
      if (point != none && point != from && !reached_[point]) {
        reached_[point] = true;
        if (point > from) {
          --pending;
          if (allows(allowed_[vertex], point)) links.push_back(link(from, point));
        }
        if (pending == 0) break;
      }
      if (!entry.live && live == 0) break;  // every way onward passes other points
      for (std::uint32_t k = graph_.start[vertex]; k < graph_.start[vertex + 1]; ++k) {
        const auto& edge = graph_.edges[graph_.next[k]];
        const std::uint32_t other = edge.a == vertex ? edge.b : edge.a;
        const double hours = entry.hours + edge.hours;
        if (hours < hours_[other]) {
          const std::uint32_t allowed = passing(allowed_[vertex], other);
          if (set(other, hours, graph_.next[k], allowed)) ++live;
        }
      }
    }
  }

 private:
  // Which points a way may still end at: any, none, or one of the sets in sets_.
  static constexpr std::uint32_t any = 0, noPoint = 1;

  struct Entry {
    double hours;
    std::uint32_t vertex;
    bool live;
    bool operator>(const Entry& other) const {
      return hours != other.hours ? hours > other.hours : vertex > other.vertex;
    }
  };

  void reset() {
    for (std::uint32_t vertex : touched_) {
      hours_[vertex] = INFINITY;
      via_[vertex] = none;
      allowed_[vertex] = any;
    }
    touched_.clear();
    std::fill(reached_.begin(), reached_.end(), false);
    sets_.assign(2, {});
    queue_ = {};
  }

  bool set(std::uint32_t vertex, double hours, std::uint32_t via, std::uint32_t allowed) {
    if (hours_[vertex] == INFINITY) touched_.push_back(vertex);
    hours_[vertex] = hours;
    via_[vertex] = via;
    allowed_[vertex] = allowed;
    const bool live = allowed == any || (allowed != noPoint && stillWanted(allowed));
    queue_.push({hours, vertex, live});
    return live;
  }

  // A point after the one searched from that is not yet reached among `allowed`.
  bool stillWanted(std::uint32_t allowed) const {
    for (std::uint32_t point : sets_[allowed]) {
      if (point > from_ && !reached_[point]) return true;
    }
    return false;
  }

  bool allows(std::uint32_t allowed, std::uint32_t point) const {
    if (allowed == any) return true;
    if (allowed == noPoint) return false;
    const auto& points = sets_[allowed];
    return std::binary_search(points.begin(), points.end(), point);
  }

  // What a way may end at once it has come to `vertex`: near points other than the one it
  // started from, only at those points.
  std::uint32_t passing(std::uint32_t allowed, std::uint32_t vertex) {
    const auto found = graph_.zones.find(vertex);
    if (found == graph_.zones.end() || allowed == noPoint) return allowed;
    const auto& zone = found->second;
    if (std::binary_search(zone.begin(), zone.end(), from_)) return allowed;  // the start's
    std::vector<std::uint32_t> kept;
    if (allowed == any) {
      kept = zone;
    } else {
      const auto& before = sets_[allowed];
      std::set_intersection(before.begin(), before.end(), zone.begin(), zone.end(),
                            std::back_inserter(kept));
      if (kept.size() == before.size()) return allowed;
    }
    if (kept.empty()) return noPoint;
    sets_.push_back(std::move(kept));
    return static_cast<std::uint32_t>(sets_.size() - 1);
  }

  FoundLink link(std::uint32_t from, std::uint32_t to) const {
    FoundLink found;
    found.from = from;
    found.to = to;
    std::uint32_t vertex = graph_.pointVertex[to];
    if (shapes_) found.shape.push_back(graph_.lonLats[vertex]);
    while (via_[vertex] != none) {
      const auto& edge = graph_.edges[via_[vertex]];
      found.km += edge.km;
      found.hours += edge.hours;
      found.oneway = found.oneway || edge.oneway;
      vertex = edge.a == vertex ? edge.b : edge.a;
      if (shapes_) found.shape.push_back(graph_.lonLats[vertex]);
    }
    std::reverse(found.shape.begin(), found.shape.end());
    return found;
  }

  const SearchGraph& graph_;
  std::size_t points_;
  bool shapes_;
  std::vector<double> hours_;
  std::vector<std::uint32_t> via_, allowed_, pointOf_;
  std::vector<bool> reached_;
  std::vector<std::uint32_t> touched_;
  std::vector<std::vector<std::uint32_t>> sets_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
  std::uint32_t from_ = 0;
};

std::size_t chosenFactory(const std::vector<CollectionPoint>& points, const std::string& factory,
                          const std::string& pointsFile) {
  if (!factory.empty()) {
    const std::string wanted = upperCp437(cp437Approximation(factory, ControlCharacters::replace));
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (upperCp437(points[i].name) == wanted) return i;
    }
    throw Failure(FailureKind::badData, "the factory " + factory + " is none of the points",
                  pointsFile);
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (upperCp437(points[i].name).find("FACTORY") != std::string::npos) return i;
  }
  throw Failure(FailureKind::badData,
                "no point is the factory: name it with --factory NAME, or give it a name that "
                "holds FACTORY",
                pointsFile);
}

// The points that no link joins to the factory, as a failure naming them.
void requireJoined(const RoadGraph& graph, std::size_t factory, const std::string& file) {
  const std::vector<bool> reached = reachedFrom(graph, factory);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    if (!reached[i]) names.push_back(graph.nodes[i].name);
  }
  if (names.empty()) return;
  std::string list = names[0];
  for (std::size_t i = 1; i < names.size() && i < 3; ++i) {
    list += (i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  if (names.size() > 3) list += " and " + std::to_string(names.size() - 3) + " more";
  throw Failure(FailureKind::badData,
                "no road joins " + std::string(names.size() == 1 ? "the point " : "the points ") +
                    list + " to the factory without passing other points",
                file);
}

}  // namespace

ImportedRegion osmPointsNetwork(const OsmRoads& roads, const std::vector<CollectionPoint>& points,
                                const RegionChoice& choice, std::vector<std::string>& warnings,
                                const std::string& file, const std::string& pointsFile) {
  if (points.size() < factoryNumber) {
    throw Failure(FailureKind::badData,
                  "it holds " + std::to_string(points.size()) +
                      (points.size() == 1 ? " point" : " points") +
                      ", fewer than the 10 a region needs: the factory is node 10",
                  pointsFile);
  }
  const std::size_t factory = chosenFactory(points, choice.factory, pointsFile);
  if (roads.ways.empty()) {
    throw Failure(FailureKind::badData, "no roads: no way is tagged as a road trucks can use",
                  file);
  }
  const RoadSegments segments(roads);
  const std::vector<Snap> snaps = snapPoints(segments, points, factory, pointsFile);
  const SearchGraph search = searchGraph(roads, segments, snaps, choice.speedsKmh);
  std::vector<FoundLink> links;
  LinkSearch searcher(search, points.size(), choice.shapes);
  std::size_t steps = 0;
  for (std::uint32_t from = 0; from < points.size(); ++from) {
    searcher.searchFrom(from, links, steps, file);
  }
  RoadGraph graph;
  for (std::size_t i = 0; i < points.size(); ++i) {
    RoadNode node;
    std::tie(node.x, node.y) = search.lonLats[search.pointVertex[i]];
    node.name = points[i].name;
    node.anchor = true;
    graph.nodes.push_back(std::move(node));
  }
  std::size_t oneways = 0;
  for (FoundLink& found : links) {
    Road road{found.from, found.to, found.km,
              nearestSpeedClass(found.hours > 0 ? found.km / found.hours : choice.speedsKmh[0],
                                choice.speedsKmh)};
    oneways += found.oneway;
    if (choice.shapes) graph.addShape(road, std::move(found.shape));
    if (road.km < shortestRoadKm && !choice.keepShort) {
      warnings.push_back("the road from " + graph.nodes[road.from].name + " to " +
                         graph.nodes[road.to].name + " is " +
                         shortestForm(static_cast<float>(road.km)) +
                         " km long: lengthened to 3 km, the shortest a trip can drive");
      road.km = shortestRoadKm;
    }
    graph.roads.push_back(road);
  }
  requireJoined(graph, factory, pointsFile);
  if (choice.keepShort) warnOfShortRoads(graph, warnings);
  if (oneways > 0) {
    warnings.push_back(
        std::to_string(oneways) +
        (oneways == 1 ? " link follows one-way roads" : " links follow one-way roads") +
        ", driven both ways: every link of a network has its return link");
  }
  ImportedRegion region;
  region.placement = placeOnMap(graph, warnings);
  region.network = numberedNetwork(graph, factory, choice.speedsKmh, file);
  region.shapes = linkShapes(graph, region.network);
  // Node numbers as numberedNetwork gives them: the others in order around node 10.
  for (std::size_t i = 0, other = 0; i < points.size(); ++i) {
    std::size_t number = factoryNumber;
    if (i != factory) number = ++other < factoryNumber ? other : other + 1;
    region.summary.push_back("node " + std::to_string(number) + ", " +
                             utf8FromCp437(points[i].name) + ": snapped " + metres(snaps[i].km) +
                             " to the road");
  }
  return region;
}

}  // namespace qx
