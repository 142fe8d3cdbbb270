/*
 * Builds the JSON text by hand in one string: the state's scalar fields first, then the window's
 * four numbers as an array, then one object per marker in the order given.
 */
#include "viewer/ViewerSnapshot.h"

#include "base/Json.h"

namespace qx {

std::string viewJson(const ViewState& state, float store, const std::string& clock,
                     const std::array<float, 4>& window, const std::vector<TruckMarker>& markers) {
  // A selected value of 0 means no truck and is written as null.
  std::string out = "{\"timePoint\":" + std::to_string(state.timePoint) +
                    ",\"playing\":" + (state.playing ? "true" : "false") +
                    ",\"speed\":" + std::to_string(state.speed) + ",\"selectedTruck\":" +
                    (state.selected != 0 ? std::to_string(state.selected) : "null") +
                    ",\"store\":" + jsonNumber(store) + ",\"clock\":\"" + clock + "\",\"window\":[";
  for (std::size_t i = 0; i < window.size(); ++i) {
    if (i > 0) out += ',';
    out += jsonNumber(window[i]);
  }
  out += "],\"markers\":[";
  bool first = true;
  for (const TruckMarker& m : markers) {
    // The first piece is made a std::string because + cannot join two character pointers.
    out += std::string(first ? "" : ",") + "{\"truck\":" + std::to_string(m.truck) +
           ",\"x\":" + jsonNumber(m.x) + ",\"y\":" + jsonNumber(m.y) + "}";
    first = false;
  }
  return out + "]}";
}

}  // namespace qx
