#pragma once

#include <array>
#include <string_view>

#include "host/Keys.h"

namespace qx {

// What a key or a mouse gesture of the viewer does.
enum class ViewerAction {
  none,
  playPause,
  nextTimePoint,
  previousTimePoint,
  tenOn,
  tenBack,
  firstTimePoint,
  lastTimePoint,
  typeDigit,
  goToTyped,
  dropTyped,
  faster,
  slower,
  nextTruck,
  previousTruck,
  findTruck,  // '#': a truck number follows
  find,       // '/': a truck number or a node name follows
  escape,     // drops typing, filter, selection, else leaves
  zoomIn,
  zoomOut,
  wholeMap,
  panUp,
  panLeft,
  panDown,
  panRight,
  follow,
  trails,
  measures,
  labels,
  help,
  leave,
  pick,           // a click: a truck on the map, a time on the timeline, a row of the list
  zoomAtPointer,  // the wheel over the map
  dragMap,        // a drag on the map
};

// One way of asking for an action: a named key (host/Keys.h), a character, a letter in
// either case, any digit, or a gesture of the mouse.
struct ViewerInput {
  enum class Kind { none, named, character, letter, digit, click, wheel, drag };
  Kind kind = Kind::none;
  Key key = Key::enter;  // of a named key
  char character = 0;    // of a character; of a letter, its small form
  ViewerAction action = ViewerAction::none;
};

constexpr ViewerInput namedKey(Key key, ViewerAction action) {
  return {ViewerInput::Kind::named, key, 0, action};
}
constexpr ViewerInput characterKey(char c, ViewerAction action) {
  return {ViewerInput::Kind::character, Key::enter, c, action};
}
constexpr ViewerInput letterKey(char small, ViewerAction action) {
  return {ViewerInput::Kind::letter, Key::enter, small, action};
}
constexpr ViewerInput digitKey(ViewerAction action) {
  return {ViewerInput::Kind::digit, Key::enter, 0, action};
}
constexpr ViewerInput mouseInput(ViewerInput::Kind kind, ViewerAction action) {
  return {kind, Key::enter, 0, action};
}

// Every key of the viewer and what it does: the viewer takes its actions from this table,
// its help draws it (in capitals, each action wrapped at 27 characters), and
// `qxrun view --help` and the manual page list it as it stands. The help stays left of the
// panel and within 24 rows, so that a terminal of 80 x 24 shows all of it as text: keep the
// actions short. The host's break key leaves too, whatever the table says.
struct ViewerKeyHelp {
  std::string_view keys;    // at most 13 characters
  std::string_view action;  // no full stop
  std::array<ViewerInput, 6> inputs;
};

inline constexpr std::array<ViewerKeyHelp, 21> viewerKeys{{
    {"Space", "play / pause", {characterKey(' ', ViewerAction::playPause)}},
    {"Right Left",
     "next / previous time point",
     {namedKey(Key::right, ViewerAction::nextTimePoint),
      namedKey(Key::left, ViewerAction::previousTimePoint)}},
    {"PgDn PgUp",
     "ten time points on / back",
     {namedKey(Key::pageDown, ViewerAction::tenOn), namedKey(Key::pageUp, ViewerAction::tenBack)}},
    {"Home End",
     "time point 1 / 100",
     {namedKey(Key::home, ViewerAction::firstTimePoint),
      namedKey(Key::end, ViewerAction::lastTimePoint)}},
    {"0-9 Enter",
     "jump to a time point",
     {digitKey(ViewerAction::typeDigit), namedKey(Key::enter, ViewerAction::goToTyped)}},
    {"Backspace", "drop a typed character", {namedKey(Key::backspace, ViewerAction::dropTyped)}},
    {"+ -",
     "speed 1 to 16 TP/s (= is +)",
     {characterKey('+', ViewerAction::faster), characterKey('=', ViewerAction::faster),
      characterKey('-', ViewerAction::slower)}},
    {"Tab Shift+Tab",
     "next / previous truck",
     {namedKey(Key::tab, ViewerAction::nextTruck),
      namedKey(Key::backTab, ViewerAction::previousTruck)}},
    {"# N Enter", "select truck N", {characterKey('#', ViewerAction::findTruck)}},
    {"/ TEXT Enter", "find by truck or node name", {characterKey('/', ViewerAction::find)}},
    {"Esc",
     "drop typing, filter, selection, else leave",
     {namedKey(Key::escape, ViewerAction::escape)}},
    {"I O R",
     "zoom in / out / whole map",
     {letterKey('i', ViewerAction::zoomIn), letterKey('o', ViewerAction::zoomOut),
      letterKey('r', ViewerAction::wholeMap)}},
    {"WASD Up Down",
     "pan up, left, down, right",
     {letterKey('w', ViewerAction::panUp), letterKey('a', ViewerAction::panLeft),
      letterKey('s', ViewerAction::panDown), letterKey('d', ViewerAction::panRight),
      namedKey(Key::up, ViewerAction::panUp), namedKey(Key::down, ViewerAction::panDown)}},
    {"F", "follow the selected truck", {letterKey('f', ViewerAction::follow)}},
    {"T", "trails of every truck", {letterKey('t', ViewerAction::trails)}},
    {"M", "measures in place of trucks", {letterKey('m', ViewerAction::measures)}},
    {"L", "cycle the node labels", {letterKey('l', ViewerAction::labels)}},
    {"? F1",
     "this help (a key closes it)",
     {characterKey('?', ViewerAction::help), namedKey(Key::f1, ViewerAction::help)}},
    {"Q Break", "leave the viewer", {letterKey('q', ViewerAction::leave)}},
    {"Click",
     "select a truck or a time",
     {mouseInput(ViewerInput::Kind::click, ViewerAction::pick)}},
    {"Wheel Drag",
     "zoom / pan",
     {mouseInput(ViewerInput::Kind::wheel, ViewerAction::zoomAtPointer),
      mouseInput(ViewerInput::Kind::drag, ViewerAction::dragMap)}},
}};

}  // namespace qx
