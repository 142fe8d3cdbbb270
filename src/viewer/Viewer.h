#pragma once

// The viewer: a region's traffic on the map with free movement in time. It draws every
// picture afresh (frame, network, trails, markers, side panel, timeline, store chart) into
// the graphics screen of the Display and meets the outside only through the Host: keys and
// mouse events in, the picture out, the host's clock for playing.
//
// Viewer owns the parts and wires them: the clock (ViewerClock), the camera (ViewerCamera),
// where the markers stand (TruckPlaces), the truck list and its search (TruckList), the panel
// (ViewerPanel) and the help (ViewerHelp), the mouse's gestures (MouseGesture); keys and gestures
// do what the key table (viewer/ViewerKeys.h) says.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "mapview/MapView.h"
#include "network/Network.h"
#include "screen/Display.h"
#include "traffic/TruckSchedule.h"
#include "viewer/MouseGesture.h"
#include "viewer/TruckList.h"
#include "viewer/TruckPlaces.h"
#include "viewer/ViewState.h"
#include "viewer/ViewerCamera.h"
#include "viewer/ViewerClock.h"
#include "viewer/ViewerKeys.h"
#include "viewer/ViewerMap.h"
#include "viewer/ViewerPanel.h"
#include "viewer/ViewerScene.h"

namespace qx {

class Viewer {
 public:
  static constexpr int frameIntervalMs = 33;  // while playing
  static constexpr int maxZoom = ViewerCamera::maxZoom;
  static constexpr int listRows = ViewerPanel::listRows;  // truck rows of the panel

  // `shapes`, when given, are the network's roads as the map data drew them (checked against
  // it by shapesMismatch), drawn beneath the links; they must outlive the viewer.
  Viewer(Display& display, const Network& network, const TruckSchedule& schedule, std::string label,
         const std::vector<LinkShape>* shapes = nullptr);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // Shows the viewer on `host` until the user leaves it (q, Break, Esc with nothing to
  // clear, closing the window or the end of a key script). Graphics mode must be on.
  void run(Host& host);

  // A key text as the host gives it, at the host's clock `nowS`. False: leave the viewer.
  bool handleKey(const std::string& key, double nowS);
  // True when the event changed what is shown.
  bool handleMouse(const MouseEvent& event, double nowS);
  // While playing: moves time on to the clock `nowS`; stops at time point 100.
  void advanceTo(double nowS);

  // Draws the whole picture for the current state.
  void draw();
  // The picture of the last draw() made afresh at the canvas's size: the 640 x 480 layout
  // scaled by the largest factor that fits, centred; lines, circles, markers and text scaled,
  // showing the roads and labels that draw() chose.
  void drawScaled(Canvas& canvas) const;

  // Everything the picture is drawn from, as it stands now.
  ViewState state() const;
  // What the last drawing of the map left out.
  const MapDetail& mapDetail() const { return mapDetail_; }
  // The map-unit window shown: x1, y1, x2, y2.
  std::array<float, 4> window() const { return camera_.window(); }
  // The "view" object of a snapshot.
  std::string describeView() const;
  // Every truck number the viewer knows, rising.
  const std::vector<long long>& trucks() const { return places_.trucks(); }
  // The trucks the panel's list holds now, in its order: those the search filter keeps,
  // the ones whose marker is in the window first, each part by rising number.
  std::vector<long long> listed() const;
  // The first time point at which some truck has a marker (1 when none ever has).
  int firstTimePointWithMarkers() const { return places_.firstTimePointWithMarkers(); }

  using Marker = TruckMarker;
  // Every marker as drawn now, by rising truck number.
  std::vector<Marker> markers() const;
  // The marker's place at time point k exactly: the traffic display's marker of that time
  // point (a truck with an empty entry keeps the place it last had).
  std::optional<std::pair<float, float>> markerAt(long long truck, int k) const;
  // The factory store at time point k, as the traffic display totals it.
  float storeAt(int k) const { return panel_.storeAt(k); }
  // The clock of time point k as HH.MM.
  std::string clockText(int k) const { return clock_.clockText(k); }

 private:
  using Point = std::pair<float, float>;
  using Track = TruckPlaces::Track;

  std::optional<Point> placeNow(const Track& track) const;
  std::vector<std::pair<Point, Point>> trailPieces(const Track& track, int fromK) const;
  std::optional<Point> selectedPlace() const;
  // What the picture shows over the map now (the map as last chosen).
  ViewerScene scene() const;
  // The truck whose number shows because the pointer is on its marker, 0 for none.
  long long hovered() const;

  // What an action of the key table does; false: leave the viewer.
  bool perform(ViewerAction action, const std::string& key, double nowS);
  bool performGesture(ViewerAction action, const MouseGesture::Gesture& gesture);
  void goTo(int k);  // pauses
  void pause();
  void select(long long truck);
  void selectStep(int direction);
  void zoomBy(int factor, std::optional<Point> at);
  void followSelection();
  void keepSelectionListed();
  bool typeSearch(const std::string& key);  // false: the key is not the search's
  std::optional<long long> truckAtPixel(int x, int y) const;

  Display& display_;
  const Network& network_;
  MapShapes shapes_;
  TruckPlaces places_;
  TruckList list_;
  ViewerClock clock_;
  ViewerCamera camera_;
  ViewerPanel panel_;
  MouseGesture mouse_;

  long long selected_ = 0;  // the selected truck, 0 for none
  // Where the pointer stands on the map, in screen pixels, when it is there.
  std::optional<std::pair<int, int>> pointer_;
  // Two trucks share a colour: the selected and the hovered marker show their numbers.
  bool coloursRepeat_ = false;
  std::string typed_;  // the digits of a jump being typed
  bool trails_ = false;
  bool help_ = false;
  bool measures_ = false;
  NodeLabels labels_ = NodeLabels::numbers;

  // The map as the window shows it (frame, network, labels), drawn again only when the
  // window or the labels change: every picture starts from a copy of it.
  struct MapKey {
    int zoom;
    float centreX, centreY;
    NodeLabels labels;
    bool operator==(const MapKey&) const = default;
  };
  std::unique_ptr<GraphicsSurface> map_;
  MapKey mapKey_{};
  MapDetail mapDetail_{};
  ViewerScene scene_;             // what the last draw() showed over the map
  std::uint64_t mapVersion_ = 0;  // how many times the map has been drawn
  // The frame and map of drawScaled at the size last asked for, and the map drawn then.
  mutable std::unique_ptr<Canvas> scaledMap_;
  mutable std::uint64_t scaledMapOf_ = 0;
  // The last picture drawScaled made, and the text cells as it wrote them.
  mutable std::unique_ptr<Canvas> scaledPicture_;
  mutable std::vector<GraphicsCell> scaledCells_;
};

}  // namespace qx
