// The table of ways on a generated region, by both timings: what one search from each place
// finds (stopped once every place is settled) is what the ways themselves drive, link by
// link, as the traffic loader counts them.

#include "planner/RoadTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <queue>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TempDirectory.h"
#include "files/DataDirectory.h"
#include "network/NetworkLoader.h"
#include "traffic/LinkIndex.h"

namespace qx::test {
namespace {

TEST(RoadTimes, TheTableIsWhatTheWaysDrive) {
  TempDirectory dir;
  const std::string make = std::string("'") + QXRUN_GENREGION +
                           "' --seed 9 --nodes 2000 --links 6000 --trucks 1 --name GEN --out '" +
                           dir.path().string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  Network network;
  loadNetwork("GEN.NET", network, DataDirectory(dir.path()), nullptr);
  const LinkIndex links(network);
  std::vector<int> places{10};
  for (int node = 7; node <= 2000; node += 13) places.push_back(node);

  for (const Timing timing : {Timing::distance, Timing::road}) {
    SCOPED_TRACE(timingName(timing));
    const RoadTimes roads(network, places, timing);
    int reached = 0;
    for (std::size_t from = 0; from < places.size(); from += 7) {
      for (std::size_t to = 0; to < places.size(); to += 5) {
        if (from == to || roads.timePoints(from, to) >= RoadTimes::noRoad) continue;
        ++reached;
        const std::vector<int> way = roads.way(from, to);
        ASSERT_GE(way.size(), 2u);
        EXPECT_EQ(way.front(), places[from]);
        EXPECT_EQ(way.back(), places[to]);
        long long timePoints = 0;
        double km = 0;
        for (std::size_t i = 1; i < way.size(); ++i) {
          const Link* link = links.find(static_cast<float>(way[i - 1]), static_cast<float>(way[i]));
          ASSERT_NE(link, nullptr);
          timePoints += tripTimePoints(*link, timing);
          km += link->distanceKm;
          // Between two places that are not the factory, no way passes through it.
          if (from != 0 && to != 0 && i + 1 < way.size()) {
            EXPECT_NE(way[i], RoadTimes::factory);
          }
        }
        EXPECT_EQ(timePoints, roads.timePoints(from, to)) << from << " to " << to;
        EXPECT_FLOAT_EQ(static_cast<float>(km), roads.km(from, to)) << from << " to " << to;
      }
    }
    EXPECT_GT(reached, 600);  // nearly every pair is joined
  }
}

// A plain search to hold the table and the ways against, over the same arcs: the first link
// of each pair of node numbers (as LinkIndex finds it), a node's arcs by the number they lead
// to, time points as the schedule counts them (1 to 200), no way on from the factory but
// the factory's own. One Dijkstra search with a heap settles every node it reaches, least
// time points first; among equal time points, the node whose label first took them first.
// A label is bettered only by fewer time points, or as many and fewer km, and the node
// before it is the one that bettered it last; so where two ways tie in time points and km,
// the way is the one through the node settled first.
struct ReferenceWays {
  struct Arc {
    int to;
    long long timePoints;
    float km;
  };
  struct Label {
    long long timePoints = RoadTimes::noRoad;
    double km = 0;
    int previous = 0;
  };
  std::vector<std::vector<Arc>> arcs;  // by node number

  ReferenceWays(const Network& network, Timing timing) : arcs(network.nodes.size() + 1) {
    const LinkIndex index(network);
    const auto count = static_cast<float>(network.nodes.size());
    for (const Link& link : network.links) {
      const float a = link.origin, b = link.destination;
      if (!(a >= 1 && a <= count && a == std::floor(a) && b >= 1 && b <= count &&
            b == std::floor(b)) ||
          a == b || index.find(a, b) != &link) {
        continue;
      }
      const long long steps = tripTimePoints(link, timing);
      if (steps >= 1 && steps <= 200) {
        arcs[static_cast<std::size_t>(a)].push_back({static_cast<int>(b), steps, link.distanceKm});
      }
    }
    for (auto& out : arcs) {
      std::sort(out.begin(), out.end(), [](const Arc& x, const Arc& y) { return x.to < y.to; });
    }
  }

  std::vector<Label> from(int source) const {
    std::vector<Label> labels(arcs.size());
    std::vector<bool> settled(arcs.size(), false);
    using Entry = std::tuple<long long, long long, int>;  // time points, order, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    long long order = 0;
    labels[static_cast<std::size_t>(source)] = {0, 0.0, 0};
    open.push({0, order++, source});
    while (!open.empty()) {
      const auto [t, unused, node] = open.top();
      open.pop();
      const auto at = static_cast<std::size_t>(node);
      if (settled[at] || labels[at].timePoints != t) continue;
      settled[at] = true;
      if (node == RoadTimes::factory && node != source) continue;
      for (const Arc& arc : arcs[at]) {
        const long long nt = t + arc.timePoints;
        const double nd = labels[at].km + static_cast<double>(arc.km);
        Label& next = labels[static_cast<std::size_t>(arc.to)];
        if (nt >= RoadTimes::noRoad || nt > next.timePoints ||
            (nt == next.timePoints && !(nd < next.km))) {
          continue;
        }
        const bool newTime = nt != next.timePoints;
        next = {nt, nd, node};
        if (newTime) open.push({nt, order++, arc.to});
      }
    }
    return labels;
  }
};

// A square grid of side n (node k at row (k - 1) / n), every link of the same km both ways:
// many ways tie in time points and km. Where `shortKm` is above 0, the links along every
// fifth row are that long instead. Node n * n + 1 stands alone.
Network tieGrid(int n, float km, float shortKm) {
  Network network;
  network.nodes.resize(static_cast<std::size_t>(n * n + 1));
  auto join = [&](int a, int b, float km) {
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      Link link;
      link.origin = static_cast<float>(from);
      link.destination = static_cast<float>(to);
      link.distanceKm = km;
      link.speedKmh = 30;
      link.durationMin = km * 2;
      network.links.push_back(link);
    }
  };
  for (int k = 1; k <= n * n; ++k) {
    if (k % n != 0) join(k, k + 1, shortKm > 0 && (k - 1) / n % 5 == 0 ? shortKm : km);
    if (k + n <= n * n) join(k, k + n, km);
  }
  return network;
}

TEST(RoadTimes, TheTableAndTheWaysAreThoseOfAPlainSearch) {
  TempDirectory dir;
  struct Region {
    std::string name;
    std::string generate;  // genregion's options, or empty for the grid
    int step;              // places every `step` nodes from node 3
    bool ties;             // whether some ways tie in time points and km
    float shortKm = 0;     // the grid's short links
  };
  const std::vector<Region> regions{
      {"dense", "--seed 9 --nodes 2000 --links 6000", 29, true},
      // Few links beyond the tree: long ways of many links, and fewer ties.
      {"sparse", "--seed 21 --nodes 3000 --links 3300", 41, false},
      {"grid", "", 7, true},
      // Under road timing, links of 1 m beside links of 3 km: km that no unit sums exactly
      // in 32 bits an arc, so that the labels are pairs of time points and km.
      {"grid of short links", "", 7, true, 0.001f},
  };
  for (const Region& region : regions) {
    SCOPED_TRACE(region.name);
    Network network;
    if (region.generate.empty()) {
      network = tieGrid(24, 3, region.shortKm);
    } else {
      const std::string make = std::string("'") + QXRUN_GENREGION + "' " + region.generate +
                               " --trucks 1 --name " + region.name + " --out '" +
                               dir.path().string() + "'";
      ASSERT_EQ(std::system(make.c_str()), 0);
      loadNetwork(region.name + ".NET", network, DataDirectory(dir.path()), nullptr);
    }
    const int nodes = static_cast<int>(network.nodes.size());
    std::vector<int> places{10};
    for (int node = 3; node <= nodes; node += region.step) places.push_back(node);
    places.push_back(places[3]);  // a place twice
    places.push_back(nodes);      // the grid's lone node: no way to or from it

    for (const Timing timing : {Timing::distance, Timing::road}) {
      SCOPED_TRACE(timingName(timing));
      const ReferenceWays reference(network, timing);
      const RoadTimes oneCore(network, places, timing, 1);
      const RoadTimes threeCores(network, places, timing, 3);
      int ties = 0;
      for (std::size_t from = 0; from < places.size(); ++from) {
        const std::vector<ReferenceWays::Label> labels = reference.from(places[from]);
        for (std::size_t to = 0; to < places.size(); ++to) {
          const ReferenceWays::Label& label = labels[static_cast<std::size_t>(places[to])];
          const int timePoints = static_cast<int>(label.timePoints);
          const float km = timePoints < RoadTimes::noRoad ? static_cast<float>(label.km) : 0;
          for (const RoadTimes* roads : {&oneCore, &threeCores}) {
            ASSERT_EQ(roads->timePoints(from, to), timePoints) << from << " to " << to;
            ASSERT_EQ(roads->km(from, to), km) << from << " to " << to;
          }
          std::vector<int> way;
          if (from == to) {
            way = {places[to]};
          } else if (timePoints < RoadTimes::noRoad) {
            for (int at = places[to]; at != places[from];
                 at = labels[static_cast<std::size_t>(at)].previous) {
              way.push_back(at);
            }
            way.push_back(places[from]);
            std::reverse(way.begin(), way.end());
          }
          ASSERT_EQ(oneCore.way(from, to), way) << from << " to " << to;
          ASSERT_EQ(threeCores.way(from, to), way) << from << " to " << to;
        }
        // The ties the order above decides: a place reached as quickly, in time points and
        // km, from another node than the one its way comes by.
        for (std::size_t u = 1; u < reference.arcs.size(); ++u) {
          const ReferenceWays::Label& before = labels[u];
          if (before.timePoints >= RoadTimes::noRoad ||
              (static_cast<int>(u) == RoadTimes::factory && places[from] != RoadTimes::factory)) {
            continue;
          }
          for (const ReferenceWays::Arc& arc : reference.arcs[u]) {
            const ReferenceWays::Label& label = labels[static_cast<std::size_t>(arc.to)];
            if (label.previous != static_cast<int>(u) &&
                std::find(places.begin(), places.end(), arc.to) != places.end() &&
                before.timePoints + arc.timePoints == label.timePoints &&
                before.km + static_cast<double>(arc.km) == label.km) {
              ++ties;
            }
          }
        }
      }
      if (region.ties) {
        EXPECT_GT(ties, 0);
      }
    }
  }
}

}  // namespace
}  // namespace qx::test
