#include "viewer/Viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/Json.h"
#include "base/Rounding.h"
#include "host/Keys.h"
#include "traffic/Playback.h"
#include "viewer/MeasuresPanel.h"
#include "viewer/ViewerKeys.h"
#include "viewer/ViewerLayout.h"
#include "viewer/ViewerMap.h"

namespace qx {
namespace {

using namespace viewerLayout;

constexpr float homeCentre = 50.5f;  // the window (1, 1)-(100, 100)
constexpr float homeHalfSpan = 49.5f;
constexpr int speeds[] = {1, 2, 4, 8, 16};

// The side panel: columns 58 to 80 of the screen's 30 rows of text cells.
constexpr int panelColumn = 58;
constexpr int panelWidth = 23;
// Everything is text, in the 25 rows of the console's grid, so that a terminal can show the
// panel as text beside the shrunk map.
constexpr int firstTruckRow = 7;
constexpr int countRow = 20;
constexpr int chartTopRow = 21, chartBottomRow = 22;  // two rows of half blocks
constexpr int timelineRow = 23;
constexpr int scaleRow = 24;
constexpr int hintRow = 25;
constexpr int labelColour = 15, textColour = 7, playingColour = 14, typedColour = 15;
constexpr char dash[] = "-";

// The store chart and the timeline: the panel's 23 columns, each for a stretch of the day.
constexpr int stripLeft = (panelColumn - 1) * 8, stripWidth = panelWidth * 8;  // pixels
constexpr unsigned char lowerHalf = 0xdc, fullBlock = 0xdb, played = 0xcd, unplayed = 0xc4,
                        currentMark = 0x04;
constexpr int pickRadiusPixels = 6;
constexpr int dragThresholdPixels = 3;

// The panel column (0 to 22) whose stretch of the day holds time point k.
int stripCell(int k) {
  return (k - 1) * panelWidth / TruckSchedule::timePoints;
}

// `text` cut or padded with blanks to `width` characters.
std::string fitted(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string rightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A whole-number field of `width` characters for any value: the value rounded half to
// even when it fits, else in thousands (K), millions (M) or thousands of millions (G),
// else stars. Node numbers, loads and totals of any size keep the panel's columns.
std::string numberField(float value, std::size_t width) {
  if (!std::isfinite(value)) return std::string(width, '*');
  double scaled = value;
  for (const char* suffix : {"", "K", "M", "G", "T"}) {
    std::string text = std::to_string(roundToWhole(scaled)) + suffix;
    if (text.size() <= width && std::fabs(scaled) < 1e15) return rightAligned(text, width);
    scaled /= 1000;
  }
  return std::string(width, '*');
}

std::string jsonFloat(float value) {
  return jsonNumber(value);
}

float lengthOf(std::pair<float, float> a, std::pair<float, float> b) {
  return std::hypot(b.first - a.first, b.second - a.second);
}

// The point `fraction` (0 to 1) of the way along the polyline `points`.
std::pair<float, float> alongPolyline(const std::vector<std::pair<float, float>>& points,
                                      double fraction) {
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) total += lengthOf(points[i - 1], points[i]);
  if (total <= 0) return points.front();
  double wanted = fraction * total;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double piece = lengthOf(points[i - 1], points[i]);
    if (wanted <= piece && piece > 0) {
      const double f = wanted / piece;
      const auto [x1, y1] = points[i - 1];
      const auto [x2, y2] = points[i];
      return {static_cast<float>(x1 + (x2 - x1) * f), static_cast<float>(y1 + (y2 - y1) * f)};
    }
    wanted -= piece;
  }
  return points.back();
}

// The help: the key table in capitals, each action wrapped beside its keys.
constexpr std::size_t helpKeyWidth = 14, helpWidth = 42;
std::vector<std::string> helpLines() {
  auto capitals = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  };
  std::vector<std::string> lines{"KEYS OF THE VIEWER", ""};
  const std::size_t actionWidth = helpWidth - 1 - helpKeyWidth;
  for (const ViewerKeyHelp& entry : viewerKeys) {
    std::string line = fitted(capitals(entry.keys), helpKeyWidth);
    std::size_t used = 0;
    std::istringstream words{capitals(entry.action)};
    for (std::string word; words >> word;) {
      if (used > 0 && used + 1 + word.size() > actionWidth) {
        lines.push_back(line);
        line = std::string(helpKeyWidth, ' ');
        used = 0;
      }
      if (used > 0) {
        line += ' ';
        ++used;
      }
      line += word;
      used += word.size();
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

Viewer::Viewer(Display& display, const Network& network, const TruckSchedule& schedule,
               std::string label)
    : display_(display),
      network_(network),
      schedule_(schedule),
      label_(std::move(label)),
      startClock_(startClockMin(schedule.startTime)) {
  // The trucks 1 to the truck count; for a count no panel could mean, those that hold
  // entries.
  constexpr long long listsEveryTruckUpTo = 99999;
  const long long count = entriesOfCount(schedule.truckCount);
  if (count <= listsEveryTruckUpTo) {
    for (long long n = 1; n <= count; ++n) trucks_.push_back(n);
  } else {
    for (const auto& held : schedule.trucks) {
      if (held.first >= 1 && held.first <= count) trucks_.push_back(held.first);
    }
  }

  // The store of every time point at once, so that any time point can be shown at once.
  // The markers are worked out for the time point shown, from the runs.
  store_ = factoryStoreByTimePoint(schedule);
  for (const auto& held : schedule.trucks) {
    if (held.first > count) break;
    if (held.first < 1) continue;
    tracks_.push_back(Track{held.first, held.second});
  }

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
  state_.timePoint = firstTimePointWithMarkers();
  display_.describeView = [this] { return describeView(); };
  display_.drawScaled = [this](Canvas& canvas) { drawScaled(canvas); };
}

int Viewer::firstTimePointWithMarkers() const {
  // A truck that has a place keeps it: the first time point with one is found by halving.
  int first = TruckSchedule::timePoints + 1;
  for (const Track& t : tracks_) {
    int low = 1, high = std::min(first, static_cast<int>(TruckSchedule::timePoints) + 1);
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (placeAt(t, middle)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    first = std::min(first, low);
    if (first == 1) break;
  }
  return first > TruckSchedule::timePoints ? 1 : first;
}

Viewer::~Viewer() {
  display_.describeView = nullptr;
  display_.drawScaled = nullptr;
}

const Viewer::Track* Viewer::track(long long truck) const {
  auto found = std::lower_bound(tracks_.begin(), tracks_.end(), truck,
                                [](const Track& t, long long n) { return t.truck < n; });
  return found != tracks_.end() && found->truck == truck ? &*found : nullptr;
}

std::optional<std::pair<float, float>> Viewer::markerAt(long long truck, int k) const {
  const Track* t = track(truck);
  if (t == nullptr || k < 1 || k > TruckSchedule::timePoints) return std::nullopt;
  return placeAt(*t, k);
}

// Where the latest entry up to time point k that names nodes of the network puts the
// marker: a truck whose entry is empty (or names no node) keeps the place it last had.
std::optional<Viewer::Point> Viewer::placeAt(const Track& track, int k) const {
  const TruckTable::Runs runs = track.runs;
  auto run = std::upper_bound(runs.begin(), runs.end(), k,
                              [](int t, const ScheduleRun& r) { return t < r.first; });
  while (run != runs.begin()) {
    --run;
    for (int t = std::min(static_cast<int>(run->last), k); t >= run->first; --t) {
      if (auto place = markerPosition(run->entryAt(t), network_)) return place;
      // Every entry of a wait is the same, and every entry of a drive but the arrival names
      // the same two nodes: where one has no place, none before it in the run has.
      if (run->firstStep == 0 || !(run->arrives && t == run->last)) break;
    }
  }
  return std::nullopt;
}

std::string Viewer::clockText(int k) const {
  const long long clock = startClock_ + 5LL * (k - 1);
  const long long magnitude = clock < 0 ? -clock : clock;
  char text[48];
  std::snprintf(text, sizeof text, "%s%02lld.%02lld", clock < 0 ? "-" : "", magnitude / 60,
                magnitude % 60);
  return text;
}

std::vector<Viewer::Point> Viewer::road(const Track& track, int k) const {
  if (k < 1 || k >= TruckSchedule::timePoints) return {};
  const ScheduleEntry now = schedule_.entry(k, track.truck);
  const ScheduleEntry next = schedule_.entry(k + 1, track.truck);
  // Both entries name nodes of the network, so they are the places at k and k + 1.
  const auto from = markerPosition(now, network_);
  const auto to = markerPosition(next, network_);
  if (!from || !to) return {};
  const long long nowFrom = roundToWhole(now.currentNode), nowTo = roundToWhole(now.nextNode);
  const long long nextFrom = roundToWhole(next.currentNode), nextTo = roundToWhole(next.nextNode);
  if (nowFrom == nextFrom && nowTo == nextTo) return {*from, *to};  // on along the same way
  if (nowTo == nextFrom) {
    const Node* between = network_.node(now.nextNode);
    return {*from, {between->x, between->y}, *to};
  }
  return {};
}

std::optional<Viewer::Point> Viewer::placeNow(const Track& track) const {
  const auto place = placeAt(track, state_.timePoint);
  if (!place || state_.phase <= 0) return place;
  const auto way = road(track, state_.timePoint);
  if (way.empty()) return place;
  return alongPolyline(way, state_.phase);
}

std::vector<Viewer::Marker> Viewer::markers() const {
  std::vector<Marker> out;
  for (const Track& t : tracks_) {
    if (auto place = placeNow(t)) out.push_back({t.truck, place->first, place->second});
  }
  return out;
}

std::array<float, 4> Viewer::window() const {
  const float half = homeHalfSpan / static_cast<float>(state_.zoom);
  return {state_.centreX - half, state_.centreY - half, state_.centreX + half,
          state_.centreY + half};
}

std::string Viewer::describeView() const {
  std::string out = "{\"timePoint\":" + std::to_string(state_.timePoint) +
                    ",\"playing\":" + (state_.playing ? "true" : "false") +
                    ",\"speed\":" + std::to_string(state_.speed) + ",\"selectedTruck\":" +
                    (state_.selected != 0 ? std::to_string(state_.selected) : "null") +
                    ",\"store\":" + jsonFloat(storeAt(state_.timePoint)) + ",\"clock\":\"" +
                    clockText(state_.timePoint) + "\",\"window\":[";
  const auto w = window();
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i > 0) out += ',';
    out += jsonFloat(w[i]);
  }
  out += "],\"markers\":[";
  bool first = true;
  for (const Marker& m : markers()) {
    out += std::string(first ? "" : ",") + "{\"truck\":" + std::to_string(m.truck) +
           ",\"x\":" + jsonFloat(m.x) + ",\"y\":" + jsonFloat(m.y) + "}";
    first = false;
  }
  return out + "]}";
}

// ---- Drawing ----

void Viewer::write(int row, int column, const std::string& text, int colour) {
  GraphicsSurface& surface = display_.graphics;
  surface.setTextColour(colour);
  for (std::size_t i = 0; i < text.size(); ++i) {
    surface.paintScreenCell(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]));
  }
}

std::vector<std::pair<Viewer::Point, Viewer::Point>> Viewer::trailPieces(const Track& t,
                                                                         int fromK) const {
  std::vector<std::pair<Point, Point>> pieces;
  for (int k = std::max(1, fromK); k < state_.timePoint; ++k) {
    const auto way = road(t, k);
    for (std::size_t i = 1; i < way.size(); ++i) pieces.emplace_back(way[i - 1], way[i]);
  }
  // The part of the way already driven towards the next time point.
  if (state_.phase > 0) {
    const auto here = placeNow(t);
    const auto from = placeAt(t, state_.timePoint);
    if (here && from) pieces.emplace_back(*from, *here);
  }
  return pieces;
}

void Viewer::drawTrail(const Track& t, int fromK, int colour, bool outlined) {
  GraphicsSurface& surface = display_.graphics;
  const auto pieces = trailPieces(t, fromK);
  if (outlined) {
    // A dark band one pixel either side keeps the way apart from roads of any colour.
    const auto [x1, y1, x2, y2] = window();
    const float unitX = (x2 - x1) / static_cast<float>(mapRight - mapLeft);
    const float unitY = (y2 - y1) / static_cast<float>(mapBottom - mapTop);
    for (const auto& [a, b] : pieces) {
      for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        surface.drawLine(a.first + unitX * static_cast<float>(dx),
                         a.second + unitY * static_cast<float>(dy),
                         b.first + unitX * static_cast<float>(dx),
                         b.second + unitY * static_cast<float>(dy), outlineColour);
      }
    }
  }
  for (const auto& [a, b] : pieces) surface.drawLine(a.first, a.second, b.first, b.second, colour);
}

LabelPlacement Viewer::labelPlacement() const {
  // The labels keep their place beside the circles at every zoom: at the whole map these
  // are exactly the traffic display's scales and offsets.
  const auto [x1, y1, x2, y2] = window();
  const float zoom = static_cast<float>(state_.zoom);
  LabelPlacement placement;
  placement.scaleX = PlotFrame::scaleX * zoom;
  placement.offsetX = 1.0f - placement.scaleX * (x1 - 1.0f);
  placement.scaleY = PlotFrame::scaleY * zoom;
  placement.offsetY = static_cast<float>(PlotFrame::plotBottom) + placement.scaleY * (y1 - 1.0f);
  return placement;
}

void Viewer::draw() {
  GraphicsSurface& surface = display_.graphics;
  const auto [x1, y1, x2, y2] = window();
  const MapKey key{state_.zoom, state_.centreX, state_.centreY, state_.labels};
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
    mapDetail_ = drawViewerMap(*map_, network_, state_.labels, labelPlacement());
    ++mapVersion_;
    mapKey_ = key;
  }
  surface = *map_;
  const float zoom = static_cast<float>(state_.zoom);

  const Track* selected = track(state_.selected);
  if (state_.trails) {
    for (const Track& t : tracks_) {
      if (&t != selected) drawTrail(t, state_.timePoint - recentTrail, truckColour(t.truck));
    }
  }
  if (selected != nullptr) drawTrail(*selected, 1, truckColour(selected->truck), true);

  const float radius = markerRadius / zoom;
  const PixelLayer before = surface.layer();
  // On a crowded map the markers are discs in a dark ring, larger than the mesh's lines.
  const float pixel = (y2 - y1) / static_cast<float>(mapBottom - mapTop);
  auto drawMarker = [&](Point place, long long truck) {
    if (!mapDetail_.mesh) {
      surface.drawCircle(place.first, place.second, radius, truckColour(truck));
      return;
    }
    surface.setLayer(PixelLayer::frame);
    surface.drawCircle(place.first, place.second, pixel * (meshMarkerPixels + 1), outlineColour);
    surface.setLayer(PixelLayer::marker);
    for (int r = 1; r <= meshMarkerPixels; ++r) {
      surface.drawCircle(place.first, place.second, pixel * static_cast<float>(r),
                         truckColour(truck));
    }
  };
  surface.setLayer(PixelLayer::marker);  // hosts that share pixels keep the trucks visible
  for (const Track& t : tracks_) {
    if (t.truck == state_.selected) continue;  // drawn last, on top of the others
    if (auto place = placeNow(t)) drawMarker(*place, t.truck);
  }
  if (selected != nullptr) {
    if (auto place = placeNow(*selected)) {
      drawMarker(*place, selected->truck);
      surface.setLayer(PixelLayer::marker);
      surface.drawCircle(place->first, place->second, selectionRing / zoom, 15);
    }
  }
  surface.setLayer(before);

  surface.setViewport(0, 0, GraphicsSurface::width - 1, GraphicsSurface::height - 1);
  surface.clearWorldWindow();
  drawPanel();
  helpBox_.reset();
  if (state_.help) drawHelp();
}

void Viewer::drawPanel() {
  const int k = state_.timePoint;
  auto row = [&](int r, const std::string& text, int colour) {
    write(r, panelColumn, fitted(text, panelWidth), colour);
  };
  row(1, label_, labelColour);
  row(2, "TIME POINT " + rightAligned(std::to_string(k), 3) + "  " + rightAligned(clockText(k), 7),
      labelColour);
  row(3, "FACTORY STORE " + numberField(storeAt(k), 9), labelColour);
  row(4,
      std::string(state_.playing ? "PLAYING" : "PAUSED ") + " " +
          rightAligned(std::to_string(state_.speed), 2) + " TP/S",
      state_.playing ? playingColour : textColour);
  GraphicsSurface& surface = display_.graphics;
  if (state_.searching) {
    row(5, "FIND TRUCK " + state_.search, typedColour);
    surface.textCursor() = TextCursor{5, static_cast<int>(panelColumn + 11 + state_.search.size())};
  } else if (!state_.typed.empty()) {
    row(5, "GO TO TIME POINT " + state_.typed, typedColour);
    surface.textCursor() = TextCursor{5, static_cast<int>(panelColumn + 17 + state_.typed.size())};
  } else {
    std::string status = "ZOOM " + std::to_string(state_.zoom) + "X";
    if (state_.follow) status += " FOLLOW";
    if (state_.trails) status += " TRAILS";
    row(5, status, textColour);
  }
  row(6, "TRUCK  FROM    TO LOAD", labelColour);

  const std::vector<long long> list = listed();
  // The selected truck's row stays in sight as the trucks come into view and leave it.
  const auto selectedAt = std::find(list.begin(), list.end(), state_.selected);
  if (selectedAt != list.end()) {
    const auto index = static_cast<std::size_t>(selectedAt - list.begin());
    if (index < state_.listTop) state_.listTop = index;
    if (index >= state_.listTop + listRows) state_.listTop = index - listRows + 1;
  }
  const std::size_t top = std::min(state_.listTop, list.size());
  for (int i = 0; i < listRows; ++i) {
    const std::size_t index = top + static_cast<std::size_t>(i);
    const int r = firstTruckRow + i;
    if (index >= list.size()) {
      row(r, "", textColour);
      continue;
    }
    const long long n = list[index];
    ScheduleEntry entry = schedule_.entry(k, n);
    if (roundToWhole(entry.currentNode) == factoryNode &&
        roundToWhole(entry.nextNode) == factoryNode) {
      entry.load = 0;  // unloading at the factory now
    }
    const bool isSelected = n == state_.selected;
    std::string text = isSelected ? "\x10" : " ";
    text += numberField(static_cast<float>(n), 4);
    if (markerPosition(entry, network_)) {
      text += numberField(entry.currentNode, 6);
      text += numberField(entry.nextNode, 6);
      text += numberField(entry.load, 5);
    } else {
      // An entry that names no node of the network: the truck has no place yet or now.
      text += rightAligned(dash, 6) + rightAligned(dash, 6) + rightAligned(dash, 5);
    }
    text += isSelected ? "\x11" : " ";
    row(r, text, truckColour(n));
  }
  std::string count;
  if (list.size() > static_cast<std::size_t>(listRows)) {
    const std::size_t last = std::min(list.size(), top + listRows);
    count = std::string(top > 0 ? "\x18" : " ") + (last < list.size() ? "\x19" : " ") + " ROWS " +
            std::to_string(top + 1) + "-" + std::to_string(last) + " OF " +
            std::to_string(list.size());
  } else {
    count = " ";
    count += std::to_string(list.size());
    count += list.size() == 1 ? " TRUCK" : " TRUCKS";
  }
  if (!state_.searching && !state_.search.empty()) count += " " + state_.search;
  row(countRow, count, textColour);
  if (state_.measures) {
    if (!measuresPanel_) measuresPanel_ = std::make_unique<MeasuresPanel>(network_, schedule_);
    const int top = firstTruckRow - 1;  // from the list's heading to its count
    const auto lines = measuresPanel_->lines(state_.selected, k, countRow - top + 1, panelWidth);
    for (std::size_t i = 0; i < lines.size(); ++i)
      row(top + static_cast<int>(i), lines[i].text, lines[i].colour);
  }
  drawTimeline();
  row(scaleRow, "1         50        100", textColour);
  row(hintRow, "? HELP   Q LEAVE", textColour);
}

void Viewer::drawTimeline() {
  const int current = stripCell(state_.timePoint);
  // The store chart: for each column the store at the end of its stretch, in four steps of
  // half a row up to the day's highest; the columns played so far in light cyan.
  float top = 0;
  for (int t = 1; t <= TruckSchedule::timePoints; ++t) top = std::max(top, storeAt(t));
  std::string upper(panelWidth, ' '), lower(panelWidth, ' ');
  for (int c = 0; c < panelWidth; ++c) {
    const int last = std::min((c + 1) * TruckSchedule::timePoints / panelWidth + 1,
                              static_cast<int>(TruckSchedule::timePoints));
    const float value = storeAt(last);
    int level = 0;
    if (value > 0 && top > 0 && std::isfinite(top)) {
      level = std::clamp(static_cast<int>(roundToWhole(4.0 * value / top)), 1, 4);
    }
    lower[static_cast<std::size_t>(c)] = static_cast<char>(level >= 2   ? fullBlock
                                                           : level == 1 ? lowerHalf
                                                                        : ' ');
    upper[static_cast<std::size_t>(c)] = static_cast<char>(level == 4   ? fullBlock
                                                           : level == 3 ? lowerHalf
                                                                        : ' ');
  }
  for (int c = 0; c < panelWidth; ++c) {
    const int colour = c <= current ? 11 : 3;
    const auto index = static_cast<std::size_t>(c);
    write(chartTopRow, panelColumn + c, std::string(1, upper[index]), colour);
    write(chartBottomRow, panelColumn + c, std::string(1, lower[index]), colour);
    // The timeline: the day played so far, the current time point, the rest.
    if (c < current) {
      write(timelineRow, panelColumn + c, std::string(1, static_cast<char>(played)), 14);
    } else if (c == current) {
      write(timelineRow, panelColumn + c, std::string(1, static_cast<char>(currentMark)), 15);
    } else {
      write(timelineRow, panelColumn + c, std::string(1, static_cast<char>(unplayed)), 7);
    }
  }
}

void Viewer::drawHelp() {
  GraphicsSurface& surface = display_.graphics;
  static const std::vector<std::string> lines = helpLines();
  constexpr int left = 4, width = static_cast<int>(helpWidth) + 1;
  const int rows = static_cast<int>(lines.size());
  const int top = std::max(1, (GraphicsSurface::cellRows - rows - 2) / 2 + 1);
  for (int r = 0; r < rows + 2; ++r) {
    const std::string text = r == 0 || r == rows + 1 ? "" : lines[static_cast<std::size_t>(r - 1)];
    write(top + r, left, fitted(" " + text, static_cast<std::size_t>(width)), r == 1 ? 14 : 15);
  }
  const int x1 = (left - 1) * Font::glyphWidth, y1 = (top - 1) * Font::glyphHeight;
  const int x2 = x1 + width * Font::glyphWidth - 1, y2 = y1 + (rows + 2) * Font::glyphHeight - 1;
  surface.drawBox(static_cast<float>(x1 + 2), static_cast<float>(y1 + 4),
                  static_cast<float>(x2 - 2), static_cast<float>(y2 - 4), 7);
  helpBox_ = std::array<int, 4>{x1 + 2, y1 + 4, x2 - 2, y2 - 4};
}

// ---- Keys and mouse ----

void Viewer::goTo(int k) {
  state_.timePoint = std::clamp(k, 1, static_cast<int>(TruckSchedule::timePoints));
  state_.phase = 0;
  state_.playing = false;
  followSelection();
}

void Viewer::play(double nowS) {
  if (state_.timePoint >= TruckSchedule::timePoints) state_.timePoint = 1;  // once more
  state_.playing = true;
  state_.phase = 0;
  anchorClock_ = nowS;
  anchorTime_ = state_.timePoint;
}

void Viewer::pause() {
  state_.playing = false;
  state_.phase = 0;  // paused, every marker stands where its time point puts it
  followSelection();
}

void Viewer::advanceTo(double nowS) {
  if (!state_.playing) return;
  const double t = anchorTime_ + (nowS - anchorClock_) * state_.speed;
  if (t >= TruckSchedule::timePoints) {
    state_.timePoint = TruckSchedule::timePoints;
    pause();
    return;
  }
  const double whole = std::floor(std::max(t, 1.0));
  state_.timePoint = static_cast<int>(whole);
  state_.phase = std::max(t, 1.0) - whole;
  followSelection();
}

void Viewer::setSpeed(int speed, double nowS) {
  advanceTo(nowS);
  if (state_.playing) {
    anchorTime_ = state_.timePoint + state_.phase;
    anchorClock_ = nowS;
  }
  state_.speed = speed;
}

void Viewer::select(long long truck) {
  state_.selected = truck;
  keepSelectionListed();
  followSelection();
}

void Viewer::selectStep(int direction) {
  if (trucks_.empty()) return;
  auto found = std::lower_bound(trucks_.begin(), trucks_.end(), state_.selected);
  std::size_t index;
  if (state_.selected == 0 || found == trucks_.end() || *found != state_.selected) {
    index = direction > 0 ? 0 : trucks_.size() - 1;
  } else {
    const auto at = static_cast<std::size_t>(found - trucks_.begin());
    index = direction > 0 ? (at + 1) % trucks_.size() : (at + trucks_.size() - 1) % trucks_.size();
  }
  select(trucks_[index]);
}

void Viewer::followSelection() {
  if (!state_.follow || state_.zoom == 1) return;
  const Track* t = track(state_.selected);
  if (t == nullptr) return;
  if (auto place = placeNow(*t)) {
    state_.centreX = place->first;
    state_.centreY = place->second;
    pan(0, 0);  // keeps the centre within the region
  }
}

void Viewer::zoomBy(int factor, std::optional<Point> at) {
  const int zoom = factor > 0 ? std::min(state_.zoom * 2, maxZoom) : std::max(state_.zoom / 2, 1);
  if (zoom == state_.zoom) return;
  if (zoom == 1) {
    state_.zoom = 1;
    state_.centreX = homeCentre;
    state_.centreY = homeCentre;
    return;
  }
  if (at) {
    // The point under the pointer stays where it is.
    const float keep = static_cast<float>(state_.zoom) / static_cast<float>(zoom);
    state_.centreX = at->first + (state_.centreX - at->first) * keep;
    state_.centreY = at->second + (state_.centreY - at->second) * keep;
  } else if (const Track* t = track(state_.selected)) {
    if (auto place = placeNow(*t)) {
      state_.centreX = place->first;
      state_.centreY = place->second;
    }
  }
  state_.zoom = zoom;
  pan(0, 0);
}

void Viewer::pan(float dx, float dy) {
  if (state_.zoom == 1) return;
  const float x = state_.centreX + dx, y = state_.centreY + dy;
  state_.centreX = std::isfinite(x) ? std::clamp(x, homeMinX_, homeMaxX_) : homeCentre;
  state_.centreY = std::isfinite(y) ? std::clamp(y, homeMinY_, homeMaxY_) : homeCentre;
}

bool Viewer::handleKey(const std::string& key, double nowS) {
  advanceTo(nowS);
  if (state_.searching && typeSearch(key)) return true;
  if (key == "q" || key == "Q") return false;
  if (state_.help) {
    state_.help = false;  // any key closes the help
    return true;
  }
  const float step = homeHalfSpan / static_cast<float>(state_.zoom) / 2;
  const int k = state_.timePoint;
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    if (state_.typed.size() < 6) state_.typed += key;
    return true;
  }
  if (key == keyText(Key::backspace)) {
    if (!state_.typed.empty()) state_.typed.pop_back();
  } else if (key == keyText(Key::enter)) {
    if (!state_.typed.empty()) goTo(std::stoi(state_.typed));
    state_.typed.clear();
  } else if (key == keyText(Key::escape)) {
    if (!state_.typed.empty()) {
      state_.typed.clear();
    } else if (!state_.search.empty()) {
      state_.search.clear();
      keepSelectionListed();
    } else if (state_.selected != 0) {
      state_.selected = 0;
    } else {
      return false;
    }
  } else if (key == "#" || key == "/") {
    state_.typed.clear();
    state_.search = key;
    state_.searching = true;
    state_.listTop = 0;
  } else if (key == " ") {
    if (state_.playing) {
      pause();
    } else {
      play(nowS);
    }
  } else if (key == keyText(Key::right)) {
    goTo(k + 1);
  } else if (key == keyText(Key::left)) {
    goTo(k - 1);
  } else if (key == keyText(Key::pageDown)) {
    goTo(k + 10);
  } else if (key == keyText(Key::pageUp)) {
    goTo(k - 10);
  } else if (key == keyText(Key::home)) {
    goTo(1);
  } else if (key == keyText(Key::end)) {
    goTo(TruckSchedule::timePoints);
  } else if (key == "+" || key == "=" || key == "-") {
    const auto at = std::find(std::begin(speeds), std::end(speeds), state_.speed);
    if (key == "-" && at != std::begin(speeds)) setSpeed(*(at - 1), nowS);
    if (key != "-" && at + 1 != std::end(speeds)) setSpeed(*(at + 1), nowS);
  } else if (key == keyText(Key::tab)) {
    selectStep(1);
  } else if (key == keyText(Key::backTab)) {
    selectStep(-1);
  } else if (key == "i" || key == "I") {
    zoomBy(1, std::nullopt);
  } else if (key == "o" || key == "O") {
    zoomBy(-1, std::nullopt);
  } else if (key == "w" || key == "W" || key == keyText(Key::up)) {
    pan(0, step);
  } else if (key == "s" || key == "S" || key == keyText(Key::down)) {
    pan(0, -step);
  } else if (key == "a" || key == "A") {
    pan(-step, 0);
  } else if (key == "d" || key == "D") {
    pan(step, 0);
  } else if (key == "r" || key == "R") {
    state_.zoom = 1;
    state_.centreX = homeCentre;
    state_.centreY = homeCentre;
  } else if (key == "f" || key == "F") {
    state_.follow = !state_.follow;
    followSelection();
  } else if (key == "m" || key == "M") {
    state_.measures = !state_.measures;
  } else if (key == "t" || key == "T") {
    state_.trails = !state_.trails;
  } else if (key == "l" || key == "L") {
    state_.labels = static_cast<NodeLabels>((static_cast<int>(state_.labels) + 1) % 4);
  } else if (key == "?" || key == keyText(Key::f1)) {
    state_.help = true;
  }
  return true;
}

std::optional<long long> Viewer::truckAtPixel(int x, int y) const {
  // The nearest marker within a few pixels of the point, mapped as the surface maps it.
  const auto [x1, y1, x2, y2] = window();
  const float scaleX = static_cast<float>(mapRight - mapLeft) / (x2 - x1);
  const float scaleY = static_cast<float>(mapBottom - mapTop) / (y2 - y1);
  std::optional<long long> best;
  long bestDistance = pickRadiusPixels * pickRadiusPixels + 1;
  for (const Marker& m : markers()) {
    const long px = mapLeft + static_cast<long>(roundToWhole((m.x - x1) * scaleX));
    const long py = mapTop + static_cast<long>(roundToWhole(static_cast<float>(mapBottom - mapTop) -
                                                            (m.y - y1) * scaleY));
    const long dx = px - x, dy = py - y;
    if (dx * dx + dy * dy < bestDistance ||
        (m.truck == state_.selected && best && dx * dx + dy * dy == bestDistance)) {
      bestDistance = dx * dx + dy * dy;
      best = m.truck;
    }
  }
  return best;
}

bool Viewer::handleMouse(const MouseEvent& event, double nowS) {
  advanceTo(nowS);
  const bool onMap =
      event.x >= mapLeft && event.x <= mapRight && event.y >= mapTop && event.y <= mapBottom;
  const std::array<float, 4> w = window();
  auto mapUnits = [&w](int x, int y) {
    return Point{w[0] + static_cast<float>(x - mapLeft) * (w[2] - w[0]) / (mapRight - mapLeft),
                 w[1] + static_cast<float>(mapBottom - y) * (w[3] - w[1]) / (mapBottom - mapTop)};
  };
  switch (event.kind) {
    case MouseEvent::Kind::wheel:
      if (!onMap || event.wheel == 0) return false;
      zoomBy(event.wheel > 0 ? 1 : -1, mapUnits(event.x, event.y));
      return true;
    case MouseEvent::Kind::press:
      if (event.button != 1) return false;
      if (state_.help) {
        state_.help = false;
        return true;
      }
      if (onMap) {
        pressed_ = true;
        dragged_ = false;
        pressX_ = lastX_ = event.x;
        pressY_ = lastY_ = event.y;
        return false;
      }
      if (event.x >= stripLeft && event.y / Font::glyphHeight + 1 == timelineRow) {
        goTo((event.x - stripLeft) * TruckSchedule::timePoints / stripWidth + 1);
        return true;
      }
      if (event.x >= (panelColumn - 1) * Font::glyphWidth && !state_.measures) {
        const int row = event.y / Font::glyphHeight + 1;
        const std::size_t index = state_.listTop + static_cast<std::size_t>(row - firstTruckRow);
        if (row >= firstTruckRow && row < firstTruckRow + listRows) {
          const std::vector<long long> list = listed();
          if (index < list.size()) {
            select(list[index]);
            return true;
          }
        }
      }
      return false;
    case MouseEvent::Kind::move:
      if (!pressed_) return false;
      if (std::abs(event.x - pressX_) > dragThresholdPixels ||
          std::abs(event.y - pressY_) > dragThresholdPixels) {
        dragged_ = true;
      }
      if (!dragged_ || state_.zoom == 1) return false;
      {
        const auto from = mapUnits(lastX_, lastY_), to = mapUnits(event.x, event.y);
        state_.follow = false;
        pan(from.first - to.first, from.second - to.second);
      }
      lastX_ = event.x;
      lastY_ = event.y;
      return true;
    case MouseEvent::Kind::release:
      if (event.button != 1 || !pressed_) return false;
      pressed_ = false;
      if (dragged_) return false;
      if (auto truck = truckAtPixel(pressX_, pressY_)) {
        select(*truck);
        return true;
      }
      return false;
  }
  return false;
}

void Viewer::run(Host& host) {
  host.wantMouse(true);
  bool changed = true;
  for (;;) {
    if (state_.playing) {
      advanceTo(host.clockSeconds());
      changed = true;
    }
    if (changed) draw();
    changed = false;
    const KeyEvent event = host.takeKey(display_, state_.playing ? frameIntervalMs : -1);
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
