#include "network/Network.h"

#include "base/Rounding.h"

namespace qx {

const Node* Network::node(float number) const {
  long long k = roundToWhole(number);
  if (k < 1 || k > static_cast<long long>(nodes.size())) return nullptr;
  return &nodes[static_cast<std::size_t>(k - 1)];
}

}  // namespace qx
