#include "viewer/ViewerCamera.h"

#include <algorithm>
#include <cmath>

#include "base/Rounding.h"
#include "viewer/ViewerLayout.h"

namespace qx {

using namespace viewerLayout;

ViewerCamera::ViewerCamera(const Network& network) {
  for (const Node& node : network.nodes) {
    if (!std::isfinite(node.x) || !std::isfinite(node.y)) continue;
    homeMinX_ = std::min(homeMinX_, node.x);
    homeMaxX_ = std::max(homeMaxX_, node.x);
    homeMinY_ = std::min(homeMinY_, node.y);
    homeMaxY_ = std::max(homeMaxY_, node.y);
  }
  // Far beyond the map the window could not be told from a point in single precision: the
  // centre stays within a million map units.
  constexpr float panLimit = 1e6f;
  homeMinX_ = std::max(homeMinX_, -panLimit);
  homeMinY_ = std::max(homeMinY_, -panLimit);
  homeMaxX_ = std::min(homeMaxX_, panLimit);
  homeMaxY_ = std::min(homeMaxY_, panLimit);
}

std::array<float, 4> ViewerCamera::window() const {
  const float half = homeHalfSpan / static_cast<float>(zoom_);
  return {centreX_ - half, centreY_ - half, centreX_ + half, centreY_ + half};
}

void ViewerCamera::zoomBy(int factor, std::optional<Point> at, std::optional<Point> selected) {
  const int zoom = factor > 0 ? std::min(zoom_ * 2, maxZoom) : std::max(zoom_ / 2, 1);
  if (zoom == zoom_) return;
  if (zoom == 1) {
    reset();
    return;
  }
  if (at) {
    // The point under the pointer stays where it is.
    const float keep = static_cast<float>(zoom_) / static_cast<float>(zoom);
    centreX_ = at->first + (centreX_ - at->first) * keep;
    centreY_ = at->second + (centreY_ - at->second) * keep;
  } else if (selected) {
    centreX_ = selected->first;
    centreY_ = selected->second;
  }
  zoom_ = zoom;
  pan(0, 0);
}

void ViewerCamera::pan(float dx, float dy) {
  if (zoom_ == 1) return;
  const float x = centreX_ + dx, y = centreY_ + dy;
  centreX_ = std::isfinite(x) ? std::clamp(x, homeMinX_, homeMaxX_) : homeCentre;
  centreY_ = std::isfinite(y) ? std::clamp(y, homeMinY_, homeMaxY_) : homeCentre;
}

float ViewerCamera::panStep() const {
  return homeHalfSpan / static_cast<float>(zoom_) / 2;
}

void ViewerCamera::reset() {
  zoom_ = 1;
  centreX_ = homeCentre;
  centreY_ = homeCentre;
}

void ViewerCamera::follow(std::optional<Point> place) {
  if (!follows() || !place) return;
  centreX_ = place->first;
  centreY_ = place->second;
  pan(0, 0);  // keeps the centre within the region
}

bool ViewerCamera::onMap(int x, int y) {
  return x >= mapLeft && x <= mapRight && y >= mapTop && y <= mapBottom;
}

ViewerCamera::Point ViewerCamera::mapPoint(int x, int y) const {
  const std::array<float, 4> w = window();
  return Point{w[0] + static_cast<float>(x - mapLeft) * (w[2] - w[0]) / (mapRight - mapLeft),
               w[1] + static_cast<float>(mapBottom - y) * (w[3] - w[1]) / (mapBottom - mapTop)};
}

std::pair<long, long> ViewerCamera::pixelOf(Point place) const {
  const auto [x1, y1, x2, y2] = window();
  const float scaleX = static_cast<float>(mapRight - mapLeft) / (x2 - x1);
  const float scaleY = static_cast<float>(mapBottom - mapTop) / (y2 - y1);
  const long px = mapLeft + static_cast<long>(roundToWhole((place.first - x1) * scaleX));
  const long py = mapTop + static_cast<long>(roundToWhole(static_cast<float>(mapBottom - mapTop) -
                                                          (place.second - y1) * scaleY));
  return {px, py};
}

LabelPlacement ViewerCamera::labelPlacement() const {
  // The labels keep their place beside the circles at every zoom: at the whole map these
  // are exactly the traffic display's scales and offsets.
  const auto [x1, y1, x2, y2] = window();
  const float zoom = static_cast<float>(zoom_);
  LabelPlacement placement;
  placement.scaleX = PlotFrame::scaleX * zoom;
  placement.offsetX = 1.0f - placement.scaleX * (x1 - 1.0f);
  placement.scaleY = PlotFrame::scaleY * zoom;
  placement.offsetY = static_cast<float>(PlotFrame::plotBottom) + placement.scaleY * (y1 - 1.0f);
  return placement;
}

}  // namespace qx
