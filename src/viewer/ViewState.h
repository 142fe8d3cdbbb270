#pragma once

#include <cstddef>
#include <string>

#include "mapview/MapView.h"

namespace qx {

// Everything a picture of the viewer is drawn from.
struct ViewState {
  int timePoint = 1;  // 1 to 100
  double phase = 0;   // while playing: how far on towards the next time point, 0 to 1
  bool playing = false;
  int speed = 2;           // time points a second: 1, 2, 4, 8 or 16
  long long selected = 0;  // the selected truck, 0 for none
  std::string typed;       // the digits of a jump being typed
  // A truck search: '#' and a truck number, or '/' and a truck number or a node name. While
  // `searching` it is being typed; after Enter it stays the truck list's filter until Esc.
  std::string search;
  bool searching = false;
  int zoom = 1;           // 1, 2, 4, ... 64
  float centreX = 50.5f;  // the centre of the map-unit window shown
  float centreY = 50.5f;
  bool follow = false;  // the window follows the selected truck
  bool trails = false;  // every truck's recent way is drawn
  bool help = false;
  bool measures = false;  // the measures panel in place of the truck list
  NodeLabels labels = NodeLabels::numbers;
  std::size_t listTop = 0;  // the truck list's first row shown, an index into the list
};

}  // namespace qx
