#pragma once

#include <cstdint>
#include <vector>

#include "network/Network.h"

namespace qx {

// Finds the first link of a network, in table order (the file's links, then the return
// links), whose origin and destination equal two node numbers exactly, as a search through
// the whole table would, in constant time. Built once per load; it keeps a reference to the
// network, which must outlive it and stay unchanged.
class LinkIndex {
 public:
  explicit LinkIndex(const Network& network);

  // The first link from `origin` to `destination`, or nullptr when no link joins them in
  // that direction. Numbers compare as floats do: -0 equals 0, and a NaN equals nothing.
  const Link* find(float origin, float destination) const;

 private:
  static std::uint64_t keyOf(float origin, float destination);
  std::size_t slotOf(std::uint64_t key) const;

  const Network& network_;
  std::vector<std::uint32_t> slots_;  // link number (from 1), 0 for an empty slot
  std::size_t mask_ = 0;
};

}  // namespace qx
