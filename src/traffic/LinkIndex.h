#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "network/Network.h"

namespace qx {

// Finds the first link of a network, in table order (the file's links, then the return
// links), whose origin and destination equal two node numbers exactly, as a search through
// the whole table would. Built once per load; it keeps a reference to the network, which
// must outlive it and stay unchanged.
//
// Node numbers are nearly always the whole numbers of the nodes' places in the file: the
// links from such an origin lie together, found through a table by the origin's number, in
// table order when they are a few (each look-up goes through them all), else sorted by
// destination and found by halving. Links from any other origin (a fraction, a negative
// number, or one far beyond the table's count of links) are sorted by both numbers and found
// by halving. No choice of numbers makes a look-up cost more than that.
class LinkIndex {
 public:
  explicit LinkIndex(const Network& network);

  // The first link from `origin` to `destination`, or nullptr when no link joins them in
  // that direction. Numbers compare as floats do: -0 equals 0, and a NaN equals nothing.
  const Link* find(float origin, float destination) const;
  // The distanceKm of that link, taken from the index itself (one memory access fewer than
  // through the link), or nullopt when there is none.
  std::optional<float> firstDistance(float origin, float destination) const {
    // The usual look-up, among the few links of a numbered origin, is made here.
    std::uint32_t k = 0;
    if (numbered(origin, k) && !std::isnan(destination)) {
      const std::uint32_t from = first_[k], to = first_[k + 1];
      if (to - from <= scannedUpTo) {
        const std::uint32_t bits = bitsOf(destination);
        for (std::uint32_t at = from; at < to; ++at) {
          if (entries_[at].destination == bits) return entries_[at].distanceKm;  // the first
        }
        return std::nullopt;
      }
    }
    return distanceElsewhere(origin, destination);
  }
  // Asks the memory early for where a look-up of links from `origin` begins, and then, once
  // that has come, for the links themselves: a look-up in the index of a large network waits
  // for the memory twice.
  void prefetchStart(float origin) const {
    if (std::uint32_t k = 0; numbered(origin, k)) __builtin_prefetch(first_.data() + k);
  }
  void prefetchLinks(float origin) const {
    if (std::uint32_t k = 0; numbered(origin, k)) __builtin_prefetch(entries_.get() + first_[k]);
  }
  // The most entries a look-up compares.
  std::size_t longestProbe() const;

 private:
  // The destination's bits, the distance and the place in the table (from 0) of a link
  // from a numbered origin. (Left unset when made: the build sets each once.)
  struct Entry {
    std::uint32_t destination;
    float distanceKm;
    std::uint32_t link;
  };
  // A link from an origin that is not numbered.
  struct Other {
    std::uint32_t origin = 0, destination = 0;
    float distanceKm = 0;
    std::uint32_t link = 0;  // its place in the table, from 0
  };
  // Links from one origin beyond this many are searched by halving.
  static constexpr std::uint32_t scannedUpTo = 8;

  // Whether `number` is a whole number from 0 to `upTo`, and which.
  static bool wholeNumber(float number, std::uint64_t upTo, std::uint32_t& whole) {
    if (!(number >= 0.0f && number < 4294967296.0f)) return false;  // (and not NaN)
    whole = static_cast<std::uint32_t>(number);
    return whole <= upTo && static_cast<float>(whole) == number;
  }
  // Whether `origin` is a numbered origin, and which.
  bool numbered(float origin, std::uint32_t& k) const {
    return wholeNumber(origin, numberedUpTo_, k);
  }
  static std::uint32_t bitsOf(float number) {
    // Adding 0 turns -0 into +0, so that the two equal numbers have the same bits.
    return std::bit_cast<std::uint32_t>(number + 0.0f);
  }
  // The entry (its place) of the first link from `origin` to `destination`, or nothing.
  std::optional<std::uint32_t> numberedEntry(std::uint32_t origin, std::uint32_t destination) const;
  const Other* other(std::uint32_t origin, std::uint32_t destination) const;
  std::optional<float> distanceElsewhere(float origin, float destination) const;

  const Network& network_;
  std::uint32_t numberedUpTo_ = 0;    // origins 0 to this are numbered
  std::vector<std::uint32_t> first_;  // the first entry of each numbered origin, and the end
  std::unique_ptr<Entry[]> entries_;
  std::vector<Other> others_;  // by origin, then destination
};

}  // namespace qx
