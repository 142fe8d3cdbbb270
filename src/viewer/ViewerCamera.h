#pragma once

// The viewer's camera: which window of map units the map shows (a zoom of 1 to 64 about a
// centre), panning it within the region, following a truck, and the way between map units
// and the pixels of the screen's map rectangle.

#include <array>
#include <optional>
#include <utility>

#include "mapview/MapView.h"
#include "network/Network.h"

namespace qx {

class ViewerCamera {
 public:
  using Point = std::pair<float, float>;
  static constexpr int maxZoom = 64;
  static constexpr float homeCentre = 50.5f;  // the window (1, 1)-(100, 100)
  static constexpr float homeHalfSpan = 49.5f;

  // The centre pans within the box of the network's nodes (and at least (1, 1)-(100, 100)).
  explicit ViewerCamera(const Network& network);

  int zoom() const { return zoom_; }
  float centreX() const { return centreX_; }
  float centreY() const { return centreY_; }
  bool following() const { return follow_; }
  // The map-unit window shown: x1, y1, x2, y2.
  std::array<float, 4> window() const;

  // Twice or half the zoom (factor > 0: in). The point `at` stays where it is; without one
  // the window centres on `selected` when there is such a place. Out to a zoom of 1 the
  // whole map is shown again.
  void zoomBy(int factor, std::optional<Point> at, std::optional<Point> selected);
  // Moves the centre by map units, kept within the region; the whole map does not move.
  void pan(float dx, float dy);
  // A key's pan: a quarter of the window.
  float panStep() const;
  // The whole map.
  void reset();
  void toggleFollow() { follow_ = !follow_; }
  void stopFollowing() { follow_ = false; }
  // Whether the window is to follow the selected truck now (following and zoomed in).
  bool follows() const { return follow_ && zoom_ != 1; }
  // While it follows: centres on `place`, kept within the region.
  void follow(std::optional<Point> place);

  // Whether a screen pixel lies in the map's rectangle.
  static bool onMap(int x, int y);
  // The map units at a screen pixel of the map.
  Point mapPoint(int x, int y) const;
  // The screen pixel of a place in map units, as the graphics surface maps it.
  std::pair<long, long> pixelOf(Point place) const;
  // Where the node labels go at the window shown.
  LabelPlacement labelPlacement() const;

 private:
  float homeMinX_ = 1, homeMinY_ = 1, homeMaxX_ = 100, homeMaxY_ = 100;  // pan limits
  int zoom_ = 1;
  float centreX_ = homeCentre;  // the centre of the window shown
  float centreY_ = homeCentre;
  bool follow_ = false;
};

}  // namespace qx
