#pragma once

#include <array>
#include <string_view>

namespace qx {

// Every key of the viewer and what it does: the viewer's help draws this table (in capitals,
// each action wrapped at 54 characters), and `qxrun view --help` and the manual page list it
// as it stands.
struct ViewerKeyHelp {
  std::string_view keys;    // at most 14 characters
  std::string_view action;  // no full stop
};

inline constexpr std::array<ViewerKeyHelp, 22> viewerKeys{{
    {"Space", "play / pause"},
    {"Right Left", "next / previous time point"},
    {"PgDn PgUp", "ten time points on / back"},
    {"Home End", "time point 1 / 100"},
    {"0-9 Enter", "jump to a time point"},
    {"Backspace", "drop a typed character"},
    {"+ -", "speed 1 2 4 8 16 TP/s (= is +)"},
    {"Tab Shift+Tab", "next / previous truck"},
    {"# N Enter", "select truck N"},
    {"/ TEXT Enter", "list the trucks numbered so or at a node named so; Enter selects the first"},
    {"Esc", "drop the typing, the filter, the selection, else leave"},
    {"I O", "zoom in / out"},
    {"W A S D", "pan up / left / down / right"},
    {"Up Down", "pan up / down"},
    {"R", "the whole map"},
    {"F", "follow the selected truck"},
    {"T", "trails of every truck"},
    {"M", "measures of the plan and the selected truck, in place of the list"},
    {"L", "labels: node numbers, names, none, digits of the names"},
    {"? F1", "this help (any key closes it)"},
    {"Q Break", "leave the viewer"},
    {"Mouse",
     "click a truck or its row to select it, click the timeline to jump, the wheel zooms, "
     "a drag pans"},
}};

}  // namespace qx
