// The panel's truck list: the trucks in the window first, and the search that filters it
// ('#' and a truck number, or '/' and a number or a node name).

#include <algorithm>
#include <string>
#include <vector>

#include "screen/Keys.h"
#include "viewer/Viewer.h"

namespace qx {
namespace {

constexpr std::size_t searchLength = 16;  // characters after the '#' or '/'

bool allDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<long long> Viewer::listed() const {
  const auto [x1, y1, x2, y2] = window();
  std::vector<long long> inView, rest;
  for (const long long n : places_.trucks()) {
    if (!matchesSearch(n)) continue;
    const Track* t = places_.track(n);
    const auto place = t != nullptr ? placeNow(*t) : std::nullopt;
    const bool seen = place && place->first >= x1 && place->first <= x2 && place->second >= y1 &&
                      place->second <= y2;
    (seen ? inView : rest).push_back(n);
  }
  inView.insert(inView.end(), rest.begin(), rest.end());
  return inView;
}

bool Viewer::matchesSearch(long long n) const {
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
  const ScheduleEntry entry = schedule_.entry(clock_.timePoint(), n);
  for (const float node : {entry.currentNode, entry.nextNode}) {
    const Node* at = network_.node(node);
    if (at != nullptr && upper(at->name).find(name) != std::string::npos) return true;
  }
  return false;
}

bool Viewer::typeSearch(const std::string& key) {
  if (key == keyText(Key::enter)) {
    finishSearch();
  } else if (key == keyText(Key::escape)) {
    searching_ = false;
    search_.clear();
  } else if (key == keyText(Key::backspace)) {
    search_.pop_back();
    if (search_.empty()) searching_ = false;
  } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= ' ' && key[0] != 127) {
    // After '#' only digits: the number of a truck.
    const bool digit = key[0] >= '0' && key[0] <= '9';
    if (search_.size() <= searchLength && (digit || search_[0] == '/')) {
      search_ += key;
    }
  } else {
    return false;
  }
  listTop_ = 0;
  keepSelectionListed();
  return true;
}

void Viewer::finishSearch() {
  searching_ = false;
  if (search_.size() <= 1) {
    search_.clear();
    return;
  }
  // A truck number selects that truck when it is one; anything else the first truck found.
  const std::string wanted = search_.substr(1);
  long long truck = 0;
  if (allDigits(wanted) && wanted.size() <= 18) {
    const long long n = std::stoll(wanted);
    if (std::binary_search(places_.trucks().begin(), places_.trucks().end(), n)) truck = n;
  }
  if (truck == 0) {
    const std::vector<long long> list = listed();
    if (!list.empty()) truck = list.front();
  }
  if (truck != 0) select(truck);
}

void Viewer::keepSelectionListed() {
  keepInSight(listed());
}

void Viewer::keepInSight(const std::vector<long long>& list) {
  const auto found = std::find(list.begin(), list.end(), selected_);
  if (found == list.end()) return;
  const auto index = static_cast<std::size_t>(found - list.begin());
  if (index < listTop_) listTop_ = index;
  if (index >= listTop_ + listRows) listTop_ = index - listRows + 1;
}

}  // namespace qx
