#include "traffic/LinkIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qx {
namespace {

// How far numbered origins reach: beyond twice the links (and a little), a table by the
// origin's number would cost more than the links themselves.
std::uint64_t numberedReach(std::size_t links) {
  return std::min<std::uint64_t>(2 * static_cast<std::uint64_t>(links) + 64,
                                 std::numeric_limits<std::uint32_t>::max() - 2);
}

// The comparisons a search by halving makes at most among `count` entries.
std::size_t halvings(std::size_t count) {
  return static_cast<std::size_t>(std::bit_width(count));
}

}  // namespace

LinkIndex::LinkIndex(const Network& network) : network_(network) {
  const std::vector<Link>& links = network.links;
  const std::size_t count = links.size();
  if (count >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many links to index");
  }
  const std::uint64_t reach = numberedReach(count);
  std::uint32_t highest = 0, number = 0;
  for (const Link& link : links) {
    if (!std::isnan(link.destination) && wholeNumber(link.origin, reach, number)) {
      highest = std::max(highest, number);
    }
  }
  numberedUpTo_ = highest;

  // The links of each numbered origin together, in table order: counted, then placed.
  first_.assign(std::size_t{numberedUpTo_} + 2, 0);
  std::size_t otherCount = 0;
  for (const Link& link : links) {
    if (std::isnan(link.origin) || std::isnan(link.destination)) continue;
    if (wholeNumber(link.origin, numberedUpTo_, number)) {
      ++first_[number + 1];
    } else {
      ++otherCount;
    }
  }
  for (std::size_t k = 1; k < first_.size(); ++k) first_[k] += first_[k - 1];
  entries_ = std::make_unique_for_overwrite<Entry[]>(first_.back());
  others_.reserve(otherCount);
  // Each origin's place moves on as its links are placed, to where the next origin's
  // begins; then every place goes back by one origin.
  for (std::size_t i = 0; i < count; ++i) {
    const Link& link = links[i];
    if (std::isnan(link.origin) || std::isnan(link.destination)) continue;
    const auto place = static_cast<std::uint32_t>(i);
    if (wholeNumber(link.origin, numberedUpTo_, number)) {
      entries_[first_[number]++] = {bitsOf(link.destination), link.distanceKm, place};
    } else {
      others_.push_back({bitsOf(link.origin), bitsOf(link.destination), link.distanceKm, place});
    }
  }
  for (std::size_t k = first_.size() - 1; k > 0; --k) first_[k] = first_[k - 1];
  first_[0] = 0;

  // An origin of many links has them sorted by destination, the earliest of each kept: the
  // sort keeps the table order of equal destinations, and the later ones give way to
  // copies of the last kept, which a search by halving finds after it.
  const auto byDestination = [](const Entry& a, const Entry& b) {
    return a.destination < b.destination;
  };
  for (std::size_t k = 0; k + 1 < first_.size(); ++k) {
    Entry* const from = entries_.get() + first_[k];
    Entry* const to = entries_.get() + first_[k + 1];
    if (to - from <= static_cast<std::ptrdiff_t>(scannedUpTo)) continue;
    std::stable_sort(from, to, byDestination);
    Entry* const kept = std::unique(
        from, to, [](const Entry& a, const Entry& b) { return a.destination == b.destination; });
    std::fill(kept, to, *(kept - 1));
  }

  std::stable_sort(others_.begin(), others_.end(), [](const Other& a, const Other& b) {
    return a.origin != b.origin ? a.origin < b.origin : a.destination < b.destination;
  });
  others_.erase(std::unique(others_.begin(), others_.end(),
                            [](const Other& a, const Other& b) {
                              return a.origin == b.origin && a.destination == b.destination;
                            }),
                others_.end());
}

std::optional<std::uint32_t> LinkIndex::numberedEntry(std::uint32_t origin,
                                                      std::uint32_t destination) const {
  const std::uint32_t from = first_[origin], to = first_[origin + 1];
  if (to - from <= scannedUpTo) {
    for (std::uint32_t at = from; at < to; ++at) {
      if (entries_[at].destination == destination) return at;
    }
    return std::nullopt;
  }
  const Entry* const begin = entries_.get() + from;
  const Entry* const end = entries_.get() + to;
  const Entry* const found = std::lower_bound(
      begin, end, destination, [](const Entry& e, std::uint32_t d) { return e.destination < d; });
  if (found == end || found->destination != destination) return std::nullopt;
  return static_cast<std::uint32_t>(found - entries_.get());
}

const LinkIndex::Other* LinkIndex::other(std::uint32_t origin, std::uint32_t destination) const {
  const auto found = std::lower_bound(
      others_.begin(), others_.end(), std::pair{origin, destination},
      [](const Other& o, const std::pair<std::uint32_t, std::uint32_t>& key) {
        return o.origin != key.first ? o.origin < key.first : o.destination < key.second;
      });
  if (found == others_.end() || found->origin != origin || found->destination != destination) {
    return nullptr;
  }
  return &*found;
}

const Link* LinkIndex::find(float origin, float destination) const {
  if (std::isnan(origin) || std::isnan(destination)) return nullptr;
  if (std::uint32_t k = 0; numbered(origin, k)) {
    const std::optional<std::uint32_t> at = numberedEntry(k, bitsOf(destination));
    return at ? &network_.links[entries_[*at].link] : nullptr;
  }
  const Other* found = other(bitsOf(origin), bitsOf(destination));
  return found != nullptr ? &network_.links[found->link] : nullptr;
}

std::optional<float> LinkIndex::distanceElsewhere(float origin, float destination) const {
  if (std::isnan(origin) || std::isnan(destination)) return std::nullopt;
  if (std::uint32_t k = 0; numbered(origin, k)) {
    const std::optional<std::uint32_t> at = numberedEntry(k, bitsOf(destination));
    if (!at) return std::nullopt;
    return entries_[*at].distanceKm;
  }
  const Other* found = other(bitsOf(origin), bitsOf(destination));
  if (found == nullptr) return std::nullopt;
  return found->distanceKm;
}

std::size_t LinkIndex::longestProbe() const {
  std::size_t longest = halvings(others_.size());
  for (std::size_t k = 0; k + 1 < first_.size(); ++k) {
    const std::size_t links = first_[k + 1] - first_[k];
    longest = std::max(longest, links <= scannedUpTo ? links : halvings(links));
  }
  return longest;
}

}  // namespace qx
