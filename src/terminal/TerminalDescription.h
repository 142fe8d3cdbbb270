#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qx {

// What the terminal description (terminfo) of $TERM says about the terminal on `fd`: how to
// switch to and from the separate full-screen buffer, how many colours it has, and the bytes
// its cursor, editing and function keys send. `found` is false when there is no description;
// the xterm forms are then assumed.
struct TerminalDescription {
  bool found = false;
  std::string enterFullScreen;  // empty when the terminal has no separate screen
  std::string leaveFullScreen;
  int colours = -1;                                       // -1: not known
  std::vector<std::pair<std::string, std::string>> keys;  // bytes, key text
};

TerminalDescription readTerminalDescription(int fd);

}  // namespace qx
