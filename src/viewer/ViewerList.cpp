// The panel's truck list: the trucks in the window first, and the search that filters it
// ('#' and a truck number, or '/' and a number or a node name).

#include <algorithm>
#include <string>
#include <vector>

#include "host/Keys.h"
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
  for (const long long n : trucks_) {
    if (!matchesSearch(n)) continue;
    const Track* t = track(n);
    const auto place = t != nullptr ? placeNow(*t) : std::nullopt;
    const bool seen = place && place->first >= x1 && place->first <= x2 && place->second >= y1 &&
                      place->second <= y2;
    (seen ? inView : rest).push_back(n);
  }
  inView.insert(inView.end(), rest.begin(), rest.end());
  return inView;
}

bool Viewer::matchesSearch(long long n) const {
  if (state_.search.size() <= 1) return true;
  const std::string wanted = state_.search.substr(1);
  if (allDigits(wanted)) return std::to_string(n).starts_with(wanted);
  // A node name: the truck is at the node or drives from or to it now, in any letter case.
  auto upper = [](std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  const std::string name = upper(wanted);
  const ScheduleEntry entry = schedule_.entry(state_.timePoint, n);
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
    state_.searching = false;
    state_.search.clear();
  } else if (key == keyText(Key::backspace)) {
    state_.search.pop_back();
    if (state_.search.empty()) state_.searching = false;
  } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= ' ' && key[0] != 127) {
    // After '#' only digits: the number of a truck.
    const bool digit = key[0] >= '0' && key[0] <= '9';
    if (state_.search.size() <= searchLength && (digit || state_.search[0] == '/')) {
      state_.search += key;
    }
  } else {
    return false;
  }
  state_.listTop = 0;
  keepSelectionListed();
  return true;
}

void Viewer::finishSearch() {
  state_.searching = false;
  if (state_.search.size() <= 1) {
    state_.search.clear();
    return;
  }
  // A truck number selects that truck when it is one; anything else the first truck found.
  const std::string wanted = state_.search.substr(1);
  long long truck = 0;
  if (allDigits(wanted) && wanted.size() <= 18) {
    const long long n = std::stoll(wanted);
    if (std::binary_search(trucks_.begin(), trucks_.end(), n)) truck = n;
  }
  if (truck == 0) {
    const std::vector<long long> list = listed();
    if (!list.empty()) truck = list.front();
  }
  if (truck != 0) select(truck);
}

void Viewer::keepSelectionListed() {
  const std::vector<long long> list = listed();
  const auto found = std::find(list.begin(), list.end(), state_.selected);
  if (found == list.end()) return;
  const auto index = static_cast<std::size_t>(found - list.begin());
  if (index < state_.listTop) state_.listTop = index;
  if (index >= state_.listTop + listRows) state_.listTop = index - listRows + 1;
}

}  // namespace qx
