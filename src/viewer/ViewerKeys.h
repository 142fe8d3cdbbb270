#pragma once

#include <array>
#include <string_view>

namespace qx {

// Every key of the viewer and what it does: the viewer's help draws this table (in capitals,
// each action wrapped at 27 characters), and `qxrun view --help` and the manual page list it
// as it stands. The help stays left of the panel and within 24 rows, so that a terminal of
// 80 x 24 shows all of it as text: keep the actions short.
struct ViewerKeyHelp {
  std::string_view keys;    // at most 13 characters
  std::string_view action;  // no full stop
};

inline constexpr std::array<ViewerKeyHelp, 21> viewerKeys{{
    {"Space", "play / pause"},
    {"Right Left", "next / previous time point"},
    {"PgDn PgUp", "ten time points on / back"},
    {"Home End", "time point 1 / 100"},
    {"0-9 Enter", "jump to a time point"},
    {"Backspace", "drop a typed character"},
    {"+ -", "speed 1 to 16 TP/s (= is +)"},
    {"Tab Shift+Tab", "next / previous truck"},
    {"# N Enter", "select truck N"},
    {"/ TEXT Enter", "find by truck or node name"},
    {"Esc", "drop typing, filter, selection, else leave"},
    {"I O R", "zoom in / out / whole map"},
    {"WASD Up Down", "pan up, left, down, right"},
    {"F", "follow the selected truck"},
    {"T", "trails of every truck"},
    {"M", "measures in place of trucks"},
    {"L", "cycle the node labels"},
    {"? F1", "this help (a key closes it)"},
    {"Q Break", "leave the viewer"},
    {"Click", "select a truck or a time"},
    {"Wheel Drag", "zoom / pan"},
}};

}  // namespace qx
