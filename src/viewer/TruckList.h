#pragma once

// The panel's truck list: the trucks whose marker is in the window first, the search that
// filters it ('#' and a truck number, or '/' and a number or a node name), and how far down
// the list the panel shows it.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "network/Network.h"
#include "traffic/TruckSchedule.h"
#include "viewer/TruckPlaces.h"

namespace qx {

class TruckList {
 public:
  TruckList(const Network& network, const TruckSchedule& schedule, const TruckPlaces& places);

  // The search as typed: empty, or '#' or '/' and what follows.
  const std::string& search() const { return search_; }
  // While the search is being typed; after Enter it stays the list's filter.
  bool searching() const { return searching_; }
  // The first row shown, an index into the list.
  std::size_t top() const { return top_; }

  // The trucks listed `phase` past time point k with the map window `window`: those the
  // filter keeps, the ones whose marker is in the window first, each part by rising number.
  std::vector<long long> listed(const std::array<float, 4>& window, int k, double phase) const;

  // Begins a search with '#' or '/', at the top of the list.
  void startSearch(const std::string& key);
  // Drops the filter; false when there is none.
  bool dropFilter();

  enum class Typed {
    notSearch,  // the key is not one the search takes
    typed,
    finished,  // Enter on a search with something in it: finish() chooses a truck
  };
  // A key while searching: Enter finishes, Esc drops the search, Backspace drops a character
  // (all of it at the '#' or '/'), a character adds to it (after '#' only digits).
  Typed type(const std::string& key);
  // The truck of the number a finished search holds, when it is one of the trucks; without
  // one, a finished search selects the first truck listed.
  std::optional<long long> numberedTruck() const;

  void scrollToTop() { top_ = 0; }
  // Scrolls so that truck `selected`'s row of `list` (as listed()) is among the `rows`
  // shown.
  void keepInSight(const std::vector<long long>& list, long long selected, std::size_t rows);

 private:
  // Whether truck `n` passes the filter at time point k.
  bool matches(long long n, int k) const;

  const Network& network_;
  const TruckSchedule& schedule_;
  const TruckPlaces& places_;
  std::string search_;
  bool searching_ = false;
  std::size_t top_ = 0;
};

}  // namespace qx
