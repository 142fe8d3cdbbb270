#pragma once

#include <string>

namespace qx {

// Settings of the interactive hosts, from the command line.
struct HostOptions {
  bool mute = false;
  int scale = 0;  // window: whole-number scale; 0 picks the largest that fits the display
  bool fullscreen = false;
  // key scripts: the viewer's snapshot pictures drawn afresh at this size (0: 640 x 480)
  int snapWidth = 0, snapHeight = 0;
  // terminal: how the graphics screen is shown: "auto" (asks the terminal), "kitty",
  // "sixel" or "blocks" (character cells)
  std::string graphics = "auto";
};

}  // namespace qx
