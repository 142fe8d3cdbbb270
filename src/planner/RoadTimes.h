#pragma once

#include <cstdint>
#include <vector>

#include "network/Network.h"
#include "traffic/TrafficFormat.h"
#include "traffic/TripTiming.h"

namespace qx {

// Travel between the places a plan visits, in the terms of the truck schedule: a trip from
// node a to node b drives the first link from a to b in table order and takes the time
// points of the timing the plan is played by (tripTimePoints); under distance timing a link
// shorter than 3 km cannot be driven and is never used. Ways are the quickest in time
// points, ties by fewer km. A way between two places that are not the factory never passes
// through the factory, where a loaded truck would unload.
class RoadTimes {
 public:
  static constexpr int factory = factoryNode;
  static constexpr int noRoad = INT16_MAX;

  // `places` are node numbers; place 0 is the factory, which must be node 10 of the network.
  // The table's searches share up to `cores` cores; 0 lets the table choose (see
  // defaultCores). The table and the ways are the same for every count.
  RoadTimes(const Network& network, std::vector<int> places, Timing timing = Timing::distance,
            int cores = 0);

  Timing timing() const { return timing_; }

  std::size_t placeCount() const { return places_.size(); }
  int node(std::size_t place) const { return places_[place]; }

  // Time points and km from one place to another; noRoad where no way joins them.
  int timePoints(std::size_t from, std::size_t to) const { return timePoints_[from * n_ + to]; }
  float km(std::size_t from, std::size_t to) const { return km_[from * n_ + to]; }

  // A wait at a place: one time point, or where the network has a link from the node to
  // itself, the trip drives that link. waitTimePoints is 0 where no wait can be made (that
  // link cannot be driven: under distance timing, one shorter than 3 km).
  int waitTimePoints(std::size_t place) const { return waits_[place].timePoints; }
  float waitKm(std::size_t place) const { return waits_[place].km; }

  // The nodes of the way from one place to another, both ends included: the way the search
  // from `from` settles `to` by, found by a search over only the nodes that some quickest
  // way between the two passes through.
  std::vector<int> way(std::size_t from, std::size_t to) const;

  // The cores a table of `places` places on a region of `arcs` drivable links shares when
  // the caller leaves it to the table: one where the searches are over in a blink, else up
  // to eight, and no more than the machine has.
  static int defaultCores(std::size_t places, std::size_t arcs);

 private:
  // An arc of the searches: to a node's index, with its km as a whole number of kmUnit_
  // where wholeKm_ (every sum of km a search makes is then exact), else the float's bits.
  struct Arc {
    std::uint32_t to;
    std::uint32_t km;
  };
  struct Wait {
    int timePoints = 1;
    float km = 0;
  };
  struct Search;
  struct TimeBall;
  struct WayScratch;
  Search& scratch() const;
  // The quickest ways from the node of index `source` until every place is settled, or only
  // the node of index `target` when it is not 0; `ways` keeps the node before each. Where
  // `within` is given, only the nodes it marks are labelled.
  template <bool wholeKm>
  void search(std::uint32_t source, std::uint32_t target, Search& labels, bool ways,
              const std::uint8_t* within = nullptr) const;
  // The time points of the quickest ways from `start` (or, `backward`, to it) up to
  // `radius`, by the rules of a search from the node of index `source`.
  void timeBall(TimeBall& ball, std::uint32_t start, int radius, bool backward,
                std::uint32_t source) const;
  // Marks in `scratch.onWay` every node on a quickest way in time points from `source` to
  // `target`, which take `timePoints`.
  void markQuickest(std::uint32_t source, std::uint32_t target, int timePoints,
                    WayScratch& scratch) const;
  // The row of the table from place `from`, by one search.
  void tableRow(std::size_t from, Search& labels);
  // The index of a node of the network (from 1), or 0.
  std::uint32_t indexOf(int node) const;

  Timing timing_;
  std::vector<int> places_;
  std::size_t n_ = 0;
  int nodeCount_ = 0;
  // Searches number the nodes by indices of their own (from 1), in an order that keeps
  // neighbours close in memory; arcs and labels go by index.
  std::vector<std::uint32_t> index_;     // by node number
  std::vector<int> nodeOf_;              // by index
  std::vector<std::uint32_t> firstArc_;  // arcs of index k: firstArc_[k] to firstArc_[k + 1]
  std::vector<Arc> arcs_;                // to an index
  std::vector<std::uint8_t> arcSteps_;   // the time points of each arc, 1 to 200
  // The same arcs by the node they lead to: firstBackArc_, backArcs_ (from an index) and
  // backArcSteps_ as the three above.
  std::vector<std::uint32_t> firstBackArc_;
  std::vector<Arc> backArcs_;
  std::vector<std::uint8_t> backArcSteps_;
  std::uint32_t factoryIndex_ = 0;
  bool wholeKm_ = false;
  int kmUnitExponent_ = 0;  // kmUnit_ is 2 to this power
  std::vector<Wait> waits_;
  std::vector<std::uint8_t> isPlace_;  // by index
  std::size_t distinctPlaces_ = 0;
  std::vector<std::int16_t> timePoints_;
  std::vector<float> km_;
};

}  // namespace qx
