#include "viewer/TruckList.h"

#include <algorithm>

#include "host/Keys.h"

namespace qx {
namespace {

constexpr std::size_t searchLength = 16;  // characters after the '#' or '/'

bool allDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TruckList::TruckList(const Network& network, const TruckSchedule& schedule,
                     const TruckPlaces& places)
    : network_(network), schedule_(schedule), places_(places) {}

std::vector<long long> TruckList::listed(const std::array<float, 4>& window, int k,
                                         double phase) const {
  const auto [x1, y1, x2, y2] = window;
  std::vector<long long> inView, rest;
  for (const long long n : places_.trucks()) {
    if (!matches(n, k)) continue;
    const TruckPlaces::Track* t = places_.track(n);
    const auto place = t != nullptr ? places_.placeOnWay(*t, k, phase) : std::nullopt;
    const bool seen = place && place->first >= x1 && place->first <= x2 && place->second >= y1 &&
                      place->second <= y2;
    (seen ? inView : rest).push_back(n);
  }
  inView.insert(inView.end(), rest.begin(), rest.end());
  return inView;
}

bool TruckList::matches(long long n, int k) const {
  if (search_.size() <= 1) return true;
  const std::string wanted = search_.substr(1);
  if (allDigits(wanted)) return std::to_string(n).starts_with(wanted);
  // A node name: the truck is at the node or drives from or to it now, in any letter case.
  auto upper = [](std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  const std::string name = upper(wanted);
  const ScheduleEntry entry = schedule_.entry(k, n);
  for (const float node : {entry.currentNode, entry.nextNode}) {
    const Node* at = network_.node(node);
    if (at != nullptr && upper(at->name).find(name) != std::string::npos) return true;
  }
  return false;
}

void TruckList::startSearch(const std::string& key) {
  search_ = key;
  searching_ = true;
  top_ = 0;
}

bool TruckList::dropFilter() {
  if (search_.empty()) return false;
  search_.clear();
  return true;
}

TruckList::Typed TruckList::type(const std::string& key) {
  if (key == keyText(Key::enter)) {
    searching_ = false;
    if (search_.size() <= 1) {
      search_.clear();
      return Typed::typed;
    }
    return Typed::finished;
  }
  if (key == keyText(Key::escape)) {
    searching_ = false;
    search_.clear();
  } else if (key == keyText(Key::backspace)) {
    search_.pop_back();
    if (search_.empty()) searching_ = false;
  } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= ' ' && key[0] != 127) {
    // After '#' only digits: the number of a truck.
    const bool digit = key[0] >= '0' && key[0] <= '9';
    if (search_.size() <= searchLength && (digit || search_[0] == '/')) search_ += key;
  } else {
    return Typed::notSearch;
  }
  return Typed::typed;
}

std::optional<long long> TruckList::numberedTruck() const {
  const std::string wanted = search_.substr(1);
  if (allDigits(wanted) && wanted.size() <= 18) {
    const long long n = std::stoll(wanted);
    const std::vector<long long>& trucks = places_.trucks();
    if (std::binary_search(trucks.begin(), trucks.end(), n)) return n;
  }
  return std::nullopt;
}

void TruckList::keepInSight(const std::vector<long long>& list, long long selected,
                            std::size_t rows) {
  const auto found = std::find(list.begin(), list.end(), selected);
  if (found == list.end()) return;
  const auto index = static_cast<std::size_t>(found - list.begin());
  if (index < top_) top_ = index;
  if (index >= top_ + rows) top_ = index - rows + 1;
}

}  // namespace qx
