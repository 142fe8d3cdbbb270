#include "traffic/LinkIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace qx {
namespace {

Link link(float origin, float destination, float km) {
  return {origin, destination, km, 40, km / 40 * 60};
}

// File links, then their return links, as the network loader leaves them.
Network networkOf(std::vector<Link> fileLinks) {
  Network network;
  network.links = fileLinks;
  network.fileLinkCount = fileLinks.size();
  for (Link back : fileLinks) {
    std::swap(back.origin, back.destination);
    network.links.push_back(back);
  }
  return network;
}

TEST(LinkIndex, FindsTheFirstLinkInTableOrder) {
  const Network network = networkOf({
      link(1, 2, 10),     // 1: its return link 2 -> 1 comes after link 3
      link(2, 1, 20),     // 2: 2 -> 1 as a file link, before the return link of 1
      link(1, 2, 30),     // 3: a second 1 -> 2, never the first
      link(3, 4, 40),     // 4: 4 -> 3 only as a return link
      link(2.5f, 7, 6),   // 5: node numbers are compared as they are, not rounded
      link(-0.0f, 5, 9),  // 6: -0 is 0
  });
  const LinkIndex index(network);
  struct Case {
    float from, to;
    int linkNumber;  // from 1; 0 for none
  } cases[] = {
      {1, 2, 1}, {2, 1, 2}, {3, 4, 4},     {4, 3, 10}, {2.5f, 7, 5}, {7, 2.5f, 11}, {2, 7, 0},
      {3, 7, 0}, {0, 5, 6}, {-0.0f, 5, 6}, {5, 0, 12}, {1, 1, 0},    {9, 9, 0},     {1, 3, 0},
  };
  for (const Case& c : cases) {
    const Link* found = index.find(c.from, c.to);
    const int number = found == nullptr ? 0 : static_cast<int>(found - network.links.data()) + 1;
    EXPECT_EQ(number, c.linkNumber) << c.from << " -> " << c.to;
    const std::optional<float> distance = index.firstDistance(c.from, c.to);
    EXPECT_EQ(distance.has_value(), found != nullptr) << c.from << " -> " << c.to;
    if (found != nullptr && distance) {
      EXPECT_EQ(*distance, found->distanceKm);
    }
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(index.find(nan, 2), nullptr);
  EXPECT_EQ(index.find(1, nan), nullptr);
  EXPECT_FALSE(index.firstDistance(nan, nan));
}

TEST(LinkIndex, EmptyNetworkAndManyLinks) {
  const Network none;
  EXPECT_EQ(LinkIndex(none).find(0, 0), nullptr);

  // Many links between nearby numbers, each pair twice: the first of each pair is found.
  std::vector<Link> links;
  for (int k = 1; k <= 5000; ++k) links.push_back(link(k, k + 1, 3));
  for (int k = 1; k <= 5000; ++k) links.push_back(link(k, k + 1, 6));
  const Network network = networkOf(links);
  const LinkIndex index(network);
  for (int k = 1; k <= 5000; ++k) {
    ASSERT_EQ(index.find(k, k + 1), &network.links[k - 1]) << k;
    ASSERT_EQ(index.find(k + 1, k), &network.links[10000 + k - 1]) << k;
  }
  EXPECT_EQ(index.find(5001, 5003), nullptr);
}

}  // namespace
}  // namespace qx
