#pragma once

// What the viewer's two drawings share: the screen's own and the one made at any size.

#include "mapview/MapView.h"

namespace qx::viewerLayout {

inline constexpr float markerRadius = 0.4f;   // map units at the whole map, as on the display
inline constexpr float selectionRing = 1.3f;  // the ring around the selected truck's marker
inline constexpr int meshMarkerPixels = 3;    // the radius of a marker on a crowded map
inline constexpr int recentTrail = 10;        // time points of the trails of every truck
inline constexpr int outlineColour = 0;       // around the selected truck's way
inline constexpr int mapLeft = PlotFrame::plotLeft, mapRight = PlotFrame::plotRight;
inline constexpr int mapTop = PlotFrame::plotTop, mapBottom = PlotFrame::plotBottom;

}  // namespace qx::viewerLayout
