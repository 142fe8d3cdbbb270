#include "traffic/LinkIndex.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qx {

LinkIndex::LinkIndex(const Network& network) : network_(network) {
  const std::size_t count = network.links.size();
  if (count >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many links to index");
  }
  // Open addressing at a load of at most one half.
  slots_.assign(std::bit_ceil(count * 2 + 2), 0);
  mask_ = slots_.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const Link& link = network.links[i];
    if (std::isnan(link.origin) || std::isnan(link.destination)) continue;
    const std::uint64_t key = keyOf(link.origin, link.destination);
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & mask_) {
      if (slots_[slot] == 0) {
        slots_[slot] = static_cast<std::uint32_t>(i + 1);
        break;
      }
      const Link& held = network.links[slots_[slot] - 1];
      if (keyOf(held.origin, held.destination) == key) break;  // an earlier link comes first
    }
  }
}

const Link* LinkIndex::find(float origin, float destination) const {
  if (std::isnan(origin) || std::isnan(destination)) return nullptr;
  const std::uint64_t key = keyOf(origin, destination);
  for (std::size_t slot = slotOf(key); slots_[slot] != 0; slot = (slot + 1) & mask_) {
    const Link& link = network_.links[slots_[slot] - 1];
    if (link.origin == origin && link.destination == destination) return &link;
  }
  return nullptr;
}

std::uint64_t LinkIndex::keyOf(float origin, float destination) {
  // Adding 0 turns -0 into +0, so that the two equal numbers have one key.
  const std::uint64_t high = std::bit_cast<std::uint32_t>(origin + 0.0f);
  const std::uint64_t low = std::bit_cast<std::uint32_t>(destination + 0.0f);
  return high << 32 | low;
}

std::size_t LinkIndex::slotOf(std::uint64_t key) const {
  // A 64-bit mix spreads nearby node numbers over the whole table.
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ull;
  key ^= key >> 33;
  return static_cast<std::size_t>(key) & mask_;
}

}  // namespace qx
