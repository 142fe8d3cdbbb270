#pragma once

#include <string>
#include <vector>

#include "host/HostOptions.h"
#include "traffic/TripTiming.h"

namespace qx {

// The program's options (and the viewer's, which takes the same), read and checked.
struct ProgramOptions {
  std::string ui = "auto";  // "headless" whenever a key script is given
  std::string dataDirectory = ".";
  bool dataGiven = false;
  std::string keysFile;
  bool keysGiven = false;
  std::string snapDirectory = ".";
  std::string logFile;
  std::string fontFile;
  bool strict = false;
  HostOptions host;
  std::vector<std::string> files;  // the viewer's network and traffic files
  // The viewer's timing; the program plays every file by distance and refuses the option.
  TimingChoice timing = TimingChoice::asDescribed;
  bool timingGiven = false;
  // The viewer's roads as the map data drew them, drawn beneath the links; empty for none.
  std::string shapesFile;
};

// The program's command line, `args` without the program's name (and without "view" for
// the viewer). A mistake on it, or options that cannot go together, is a UsageError.
ProgramOptions parseProgramOptions(const std::vector<std::string>& args);

}  // namespace qx
