#include "viewer/Viewer.h"

#include <algorithm>
#include <string>

#include "mapview/TruckColours.h"
#include "traffic/DayClock.h"
#include "viewer/ViewerHelp.h"
#include "viewer/ViewerLayout.h"
#include "viewer/ViewerScreen.h"
#include "viewer/ViewerSnapshot.h"

namespace qx {

using namespace viewerLayout;

Viewer::Viewer(Display& display, const Network& network, const TruckSchedule& schedule,
               std::string label, const std::vector<LinkShape>* shapes)
    : display_(display),
      network_(network),
      shapes_(mapShapesOf(shapes)),
      places_(network, schedule),
      list_(network, schedule, places_),
      clock_(startClockMin(schedule.startTime), places_.firstTimePointWithMarkers()),
      camera_(network),
      panel_(network, schedule, std::move(label)) {
  std::array<bool, 16> colours{};
  for (const Track& t : places_.tracks()) {
    bool& seen = colours[static_cast<std::size_t>(truckColour(t.truck) & 15)];
    coloursRepeat_ = coloursRepeat_ || seen;
    seen = true;
  }
  scene_.window = camera_.window();
  scene_.map = &mapDetail_;
  display_.describeView = [this] { return describeView(); };
  display_.drawScaled = [this](Canvas& canvas) { drawScaled(canvas); };
}

Viewer::~Viewer() {
  display_.describeView = nullptr;
  display_.drawScaled = nullptr;
}

ViewState Viewer::state() const {
  ViewState s;
  s.timePoint = clock_.timePoint();
  s.phase = clock_.phase();
  s.playing = clock_.playing();
  s.speed = clock_.speed();
  s.selected = selected_;
  s.typed = typed_;
  s.search = list_.search();
  s.searching = list_.searching();
  s.zoom = camera_.zoom();
  s.centreX = camera_.centreX();
  s.centreY = camera_.centreY();
  s.follow = camera_.following();
  s.trails = trails_;
  s.help = help_;
  s.measures = measures_;
  s.labels = labels_;
  s.listTop = list_.top();
  return s;
}

std::optional<std::pair<float, float>> Viewer::markerAt(long long truck, int k) const {
  const Track* t = places_.track(truck);
  if (t == nullptr || k < 1 || k > TruckSchedule::timePoints) return std::nullopt;
  return places_.placeAt(*t, k);
}

std::optional<Viewer::Point> Viewer::placeNow(const Track& track) const {
  return places_.placeOnWay(track, clock_.timePoint(), clock_.phase());
}

std::optional<Viewer::Point> Viewer::selectedPlace() const {
  const Track* t = places_.track(selected_);
  return t != nullptr ? placeNow(*t) : std::nullopt;
}

std::vector<std::pair<Viewer::Point, Viewer::Point>> Viewer::trailPieces(const Track& t,
                                                                         int fromK) const {
  return places_.trailPieces(t, fromK, clock_.timePoint(), clock_.phase());
}

std::vector<long long> Viewer::listed() const {
  return list_.listed(window(), clock_.timePoint(), clock_.phase());
}

std::vector<Viewer::Marker> Viewer::markers() const {
  return places_.markers(clock_.timePoint(), clock_.phase());
}

std::string Viewer::describeView() const {
  const int k = clock_.timePoint();
  return viewJson(state(), storeAt(k), clockText(k), window(), markers());
}

// ---- The picture ----

namespace {

// The group of the colour cycle a truck's marker shows by its pattern.
ViewerScene::Pattern patternOf(long long truck) {
  const long long group = (truck - 1) / truckColourCycle;
  return static_cast<ViewerScene::Pattern>((group % 4 + 4) % 4);
}

}  // namespace

long long Viewer::hovered() const {
  if (!coloursRepeat_ || !pointer_) return 0;
  return truckAtPixel(pointer_->first, pointer_->second).value_or(0);
}

ViewerScene Viewer::scene() const {
  ViewerScene s;
  s.window = window();
  s.zoom = static_cast<float>(camera_.zoom());
  s.map = &mapDetail_;
  const int k = clock_.timePoint();
  const Track* selected = places_.track(selected_);
  if (trails_) {
    for (const Track& t : places_.tracks()) {
      if (&t != selected) {
        s.trails.push_back({trailPieces(t, k - recentTrail), truckColour(t.truck), false});
      }
    }
  }
  if (selected != nullptr) {
    s.trails.push_back({trailPieces(*selected, 1), truckColour(selected->truck), true});
  }
  auto marker = [&](const Track& t, Point place) {
    s.markers.push_back({place, t.truck, truckColour(t.truck), patternOf(t.truck)});
  };
  for (const Track& t : places_.tracks()) {
    if (t.truck == selected_) continue;  // drawn last, on top of the others
    if (auto place = placeNow(t)) marker(t, *place);
  }
  if (selected != nullptr) {
    if (auto place = placeNow(*selected)) {
      marker(*selected, *place);
      s.selection = *place;
    }
  }
  // The numbers of the selected and the hovered truck, where their markers are in the
  // window: above and to the right, else where the map leaves room.
  auto number = [&](long long truck) {
    const Track* t = places_.track(truck);
    const std::optional<Point> place = t != nullptr ? placeNow(*t) : std::nullopt;
    if (!place) return;
    const auto [px, py] = camera_.pixelOf(*place);
    if (!ViewerCamera::onMap(static_cast<int>(px), static_cast<int>(py))) return;
    const long x = px - mapLeft, y = py - mapTop;
    const long width =
        static_cast<long>(std::to_string(truck).size()) * Font::glyphWidth + 2L * numberPadX;
    const long height = Font::glyphHeight + 2 * numberPadY;
    long left = x + numberOffset;
    if (left + width > mapWidth) left = x - numberOffset - width + 1;
    long top = y - numberOffset - height + 1;
    if (top < 0) top = y + numberOffset;
    left = std::clamp(left, 0L, std::max(0L, mapWidth - width));
    top = std::clamp(top, 0L, std::max(0L, mapHeight - height));
    s.numbers.push_back({truck, truckColour(truck), left, top, width, height});
  };
  if (coloursRepeat_) {
    const long long pointed = hovered();
    if (selected_ != 0) number(selected_);
    if (pointed != 0 && pointed != selected_) number(pointed);
  }
  return s;
}

void Viewer::draw() {
  GraphicsSurface& surface = display_.graphics;
  const auto [x1, y1, x2, y2] = window();
  const MapKey key{camera_.zoom(), camera_.centreX(), camera_.centreY(), labels_};
  if (!map_ || !(mapKey_ == key) || map_->font() != surface.font()) {
    if (!map_) map_ = std::make_unique<GraphicsSurface>();
    map_->setFont(surface.font());
    if (map_->graphicsMode()) {
      map_->clearScreen();
    } else {
      map_->enterGraphicsMode();
    }
    drawFrameLines(*map_);
    map_->setViewport(mapLeft, mapTop, mapRight, mapBottom);
    map_->setWorldWindow(x1, y1, x2, y2);
    mapDetail_ =
        chooseViewerMap(*map_, network_, labels_, camera_.labelPlacement(), MapLevels{}, shapes_);
    paintViewerMap(*map_, network_, mapDetail_);
    ++mapVersion_;
    mapKey_ = key;
  }
  surface = *map_;
  scene_ = scene();
  paintScene(surface, scene_);

  surface.setViewport(0, 0, GraphicsSurface::width - 1, GraphicsSurface::height - 1);
  surface.clearWorldWindow();
  // The selected truck's row stays in sight as the trucks come into view and leave it.
  const std::vector<long long> list = listed();
  list_.keepInSight(list, selected_, listRows);
  panel_.draw(surface, state(), clockText(clock_.timePoint()), list);
  if (help_) scene_.helpBox = drawViewerHelp(surface);
}

void Viewer::run(Host& host) {
  host.wantMouse(true);
  bool changed = true;
  for (;;) {
    if (clock_.playing()) {
      advanceTo(host.clockSeconds());
      changed = true;
    }
    if (changed) draw();
    changed = false;
    const KeyEvent event = host.takeKey(display_, clock_.playing() ? frameIntervalMs : -1);
    if (event.type == KeyEvent::Type::brk) break;
    if (event.type == KeyEvent::Type::key) {
      if (!handleKey(event.text, host.clockSeconds())) break;
      changed = true;
    } else if (event.type == KeyEvent::Type::mouse) {
      changed = handleMouse(event.mouse, host.clockSeconds());
    }
  }
  host.wantMouse(false);
}

}  // namespace qx
