#pragma once

// The viewer: a region's traffic on the map with free movement in time. It draws every
// picture afresh (frame, network, trails, markers, side panel, timeline, store chart) into
// the graphics screen of the Display and meets the outside only through the Host: keys and
// mouse events in, the picture out, the host's clock for playing.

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
#include "viewer/ViewerMap.h"

namespace qx {

class MeasuresPanel;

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
  std::size_t listTop = 0;  // the truck list's first row shown, an index into listed()
};

class Viewer {
 public:
  static constexpr int frameIntervalMs = 33;  // while playing
  static constexpr int maxZoom = 64;
  static constexpr int listRows = 13;  // truck rows of the panel

  Viewer(Display& display, const Network& network, const TruckSchedule& schedule,
         std::string label);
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

  const ViewState& state() const { return state_; }
  // What the last drawing of the map left out.
  const MapDetail& mapDetail() const { return mapDetail_; }
  // The map-unit window shown: x1, y1, x2, y2.
  std::array<float, 4> window() const;
  // The "view" object of a snapshot.
  std::string describeView() const;
  // Every truck number the viewer knows, rising.
  const std::vector<long long>& trucks() const { return trucks_; }
  // The trucks the panel's list holds now, in its order: those the search filter keeps,
  // the ones whose marker is in the window first, each part by rising number.
  std::vector<long long> listed() const;
  // The first time point at which some truck has a marker (1 when none ever has).
  int firstTimePointWithMarkers() const;

  struct Marker {
    long long truck;
    float x, y;
  };
  // Every marker as drawn now, by rising truck number.
  std::vector<Marker> markers() const;
  // The marker's place at time point k exactly: the traffic display's marker of that time
  // point (a truck with an empty entry keeps the place it last had).
  std::optional<std::pair<float, float>> markerAt(long long truck, int k) const;
  // The factory store at time point k, as the traffic display totals it.
  float storeAt(int k) const { return store_[static_cast<std::size_t>(k - 1)]; }
  // The clock of time point k as HH.MM.
  std::string clockText(int k) const;

 private:
  using Point = std::pair<float, float>;
  // One truck that holds entries, and the runs it holds them as.
  struct Track {
    long long truck;
    TruckTable::Runs runs;
  };

  const Track* track(long long truck) const;
  // The track's marker place at time point k exactly.
  std::optional<Point> placeAt(const Track& track, int k) const;
  // The road from the track's place at time point k to its place at k + 1, through the node
  // between when there is one; empty when the truck does not drive from one to the other
  // (it stands, has no place, or turns up elsewhere): then it waits and jumps.
  std::vector<Point> road(const Track& track, int k) const;
  std::optional<Point> placeNow(const Track& track) const;
  // The way the track drove from time point fromK to now, piece by piece.
  std::vector<std::pair<Point, Point>> trailPieces(const Track& track, int fromK) const;
  void drawTrail(const Track& track, int fromK, int colour, bool outlined = false);
  // Where the node labels go at the current window.
  LabelPlacement labelPlacement() const;
  void drawPanel();
  void drawTimeline();
  void drawHelp();
  void write(int row, int column, const std::string& text, int colour);

  void goTo(int k);  // pauses
  void play(double nowS);
  void pause();
  void setSpeed(int speed, double nowS);
  void select(long long truck);
  void selectStep(int direction);
  void zoomBy(int factor, std::optional<Point> at);
  void pan(float dx, float dy);
  void followSelection();
  void keepSelectionListed();
  // Whether truck `n` passes the search filter at the time point shown.
  bool matchesSearch(long long n) const;
  bool typeSearch(const std::string& key);  // false: the key is not the search's
  void finishSearch();
  std::optional<long long> truckAtPixel(int x, int y) const;

  Display& display_;
  const Network& network_;
  const TruckSchedule& schedule_;
  std::string label_;
  std::vector<long long> trucks_;
  std::vector<Track> tracks_;
  std::array<float, TruckSchedule::timePoints> store_{};
  long long startClock_ = 0;
  float homeMinX_ = 1, homeMinY_ = 1, homeMaxX_ = 100, homeMaxY_ = 100;  // pan limits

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
  std::unique_ptr<MeasuresPanel> measuresPanel_;  // made when first shown
  MapDetail mapDetail_{};
  std::uint64_t mapVersion_ = 0;  // how many times the map has been drawn
  // The frame and map of drawScaled at the size last asked for, and the map drawn then.
  mutable std::unique_ptr<Canvas> scaledMap_;
  mutable std::uint64_t scaledMapOf_ = 0;
  // The last picture drawScaled made, and the text cells as it wrote them.
  mutable std::unique_ptr<Canvas> scaledPicture_;
  mutable std::vector<GraphicsCell> scaledCells_;
  std::optional<std::array<int, 4>> helpBox_;  // the help's frame, in screen pixels

  ViewState state_;
  double anchorClock_ = 0;  // playing: the clock and time point when it last started
  double anchorTime_ = 1;

  // The mouse: a left press on the map that may become a drag.
  bool pressed_ = false;
  bool dragged_ = false;
  int pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
};

}  // namespace qx
