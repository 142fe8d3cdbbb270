#include "traffic/LinkIndex.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <utility>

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

// Networks of every kind of node number, an origin with a few links, one with many, numbers
// given again and again: each look-up finds what a search through the whole table finds.
TEST(LinkIndex, FindsWhatASearchThroughTheTableFinds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> numbers = {0,    -0.0f, 1,  2,    3,     7,   8,   9,   10,
                                      2.5f, -1,    -3, 1e9f, 3e38f, 200, 201, nan, 4294967296.0f};
  std::mt19937 random(35);
  for (int round = 0; round < 40; ++round) {
    std::vector<Link> links;
    const int count = 1 + static_cast<int>(random() % 400);
    // Now and then an origin of many links: most start at node 1 or 2.
    const unsigned crowd = round % 3 == 0 ? 2 : 20;
    for (int i = 0; i < count; ++i) {
      const float origin =
          random() % crowd == 0 ? numbers[random() % 3 + 2] : numbers[random() % numbers.size()];
      links.push_back(
          link(origin, numbers[random() % numbers.size()], static_cast<float>(1 + random() % 90)));
    }
    const Network network = networkOf(links);
    const LinkIndex index(network);
    for (const float from : numbers) {
      for (const float to : numbers) {
        const Link* first = nullptr;
        for (const Link& each : network.links) {
          if (each.origin == from && each.destination == to) {
            first = &each;
            break;
          }
        }
        ASSERT_EQ(index.find(from, to), first) << round << ": " << from << " -> " << to;
        const std::optional<float> distance = index.firstDistance(from, to);
        ASSERT_EQ(distance.has_value(), first != nullptr);
        if (first != nullptr) {
          ASSERT_EQ(*distance, first->distanceKm);
        }
      }
    }
    // An origin of 400 links is searched by halving, not stepped through.
    EXPECT_LE(index.longestProbe(), 16u);
  }
}

// The inverse of x -> x * c modulo 2^64 for an odd c.
std::uint64_t inverseOf(std::uint64_t c) {
  std::uint64_t inverse = c;
  for (int i = 0; i < 6; ++i) inverse *= 2 - c * inverse;
  return inverse;
}

// The pair of node numbers whose bits a 64-bit mix without a key (x ^= x >> 33, times
// 0xff51afd7ed558ccd, x ^= x >> 33, times 0xc4ceb9fe1a85ec53, x ^= x >> 33) turns into `mixed`.
std::pair<std::uint32_t, std::uint32_t> unmixed(std::uint64_t mixed) {
  std::uint64_t key = mixed;
  key ^= key >> 33;  // undoes itself: the shift is more than half the width
  key *= inverseOf(0xc4ceb9fe1a85ec53ull);
  key ^= key >> 33;
  key *= inverseOf(0xff51afd7ed558ccdull);
  key ^= key >> 33;
  return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
}

// 80,000 links whose node numbers a fixed mix sends to one slot of the table (a load of
// 80,000 links has 262,144 slots): with the run's key they spread like any others, so that
// no look-up steps through more than a few dozen slots, where the fixed mix made one run of
// 80,000 and the load quadratic.
TEST(LinkIndex, NodeNumbersChosenToCollideStillSpreadOut) {
  constexpr std::size_t count = 80000;
  constexpr std::uint64_t slots = 262144;
  Network network;
  for (std::uint64_t r = 1; network.links.size() < count; ++r) {
    const auto [from, to] = unmixed(r * slots);
    const float origin = std::bit_cast<float>(from), destination = std::bit_cast<float>(to);
    // Numbers that are NaN, or -0 (which the index takes as 0), would not keep their slot.
    if (std::isnan(origin) || std::isnan(destination) || from == 0x80000000u || to == 0x80000000u) {
      continue;
    }
    network.links.push_back(link(origin, destination, 3));
  }
  network.fileLinkCount = count;
  const LinkIndex index(network);
  EXPECT_LE(index.longestProbe(), 100u);
  for (const Link& each : network.links) {
    ASSERT_EQ(index.find(each.origin, each.destination), &each);
  }
}

}  // namespace
}  // namespace qx
