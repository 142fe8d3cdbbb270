#pragma once

// Where each truck's marker stands: at a time point exactly (the traffic display's marker of
// that time point), on its way between two time points while playing, and the way it drove.

#include <optional>
#include <utility>
#include <vector>

#include "network/Network.h"
#include "traffic/TruckSchedule.h"

namespace qx {

struct TruckMarker {
  long long truck;
  float x, y;
};

class TruckPlaces {
 public:
  using Point = std::pair<float, float>;
  // One truck that holds entries, and the runs it holds them as.
  struct Track {
    long long truck;
    TruckTable::Runs runs;
  };

  TruckPlaces(const Network& network, const TruckSchedule& schedule);

  // Every truck number the viewer knows, rising: 1 to the truck count, or for a count no
  // panel could mean, those that hold entries.
  const std::vector<long long>& trucks() const { return trucks_; }
  // The trucks that hold entries, by rising number.
  const std::vector<Track>& tracks() const { return tracks_; }
  const Track* track(long long truck) const;

  // The track's marker place at time point k exactly: where the latest entry up to k that
  // names nodes of the network puts it (a truck with an empty entry keeps its last place).
  std::optional<Point> placeAt(const Track& track, int k) const;
  // The road from the track's place at time point k to its place at k + 1, through the node
  // between when there is one; empty when the truck does not drive from one to the other
  // (it stands, has no place, or turns up elsewhere): then it waits and jumps.
  std::vector<Point> road(const Track& track, int k) const;
  // The place `phase` (0 to 1) of the way on from time point k towards k + 1.
  std::optional<Point> placeOnWay(const Track& track, int k, double phase) const;
  // The way the track drove from time point fromK to `phase` past time point k, piece by
  // piece.
  std::vector<std::pair<Point, Point>> trailPieces(const Track& track, int fromK, int k,
                                                   double phase) const;
  // Every marker `phase` past time point k, by rising truck number.
  std::vector<TruckMarker> markers(int k, double phase) const;
  // The first time point at which some truck has a marker (1 when none ever has).
  int firstTimePointWithMarkers() const;

 private:
  const Network& network_;
  const TruckSchedule& schedule_;
  std::vector<long long> trucks_;
  std::vector<Track> tracks_;
};

}  // namespace qx
