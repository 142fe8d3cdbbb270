#pragma once

// The "view" object of a snapshot of the viewer: the time point, playing and speed, the
// selected truck, the store, the clock, the window shown and every marker.

#include <array>
#include <string>
#include <vector>

#include "viewer/TruckPlaces.h"
#include "viewer/ViewState.h"

namespace qx {

std::string viewJson(const ViewState& state, float store, const std::string& clock,
                     const std::array<float, 4>& window, const std::vector<TruckMarker>& markers);

}  // namespace qx
