#include "app/ProgramOptions.h"

#include <cstddef>

#include "app/CommandLine.h"
#include "app/OptionValues.h"

namespace qx {

ProgramOptions parseProgramOptions(const std::vector<std::string>& args) {
  const Arguments arguments = parseArguments(args, 0, commandOptions(""), {});
  ProgramOptions options;
  options.files = arguments.others;
  options.ui = choiceOption(arguments, "", "--ui");
  options.dataGiven = arguments.has("--data");
  options.dataDirectory = arguments.value("--data", ".");
  options.keysGiven = arguments.has("--keys");
  options.keysFile = arguments.value("--keys");
  options.snapDirectory = arguments.value("--snap-dir", ".");
  options.logFile = arguments.value("--log");
  options.fontFile = arguments.value("--font");
  options.strict = arguments.has("--strict");
  if (arguments.has("--scale")) {
    options.host.scale = wholeNumberOption("--scale", arguments.value("--scale"), 1, 16);
  }
  options.host.fullscreen = arguments.has("--fullscreen");
  if (arguments.has("--size")) {
    const std::string size = arguments.value("--size");
    const std::size_t cross = size.find('x');
    const auto bad = [] {
      return UsageError{"--size takes WIDTHxHEIGHT, each a whole number from 64 to 8192"};
    };
    if (cross == std::string::npos) throw bad();
    try {
      options.host.snapWidth = wholeNumberOption("--size", size.substr(0, cross), 64, 8192);
      options.host.snapHeight = wholeNumberOption("--size", size.substr(cross + 1), 64, 8192);
    } catch (const UsageError&) {
      throw bad();
    }
    if (!arguments.has("--keys")) {
      throw UsageError{"--size sizes the pictures of a key script's snapshots: it needs --keys"};
    }
  }
  options.host.mute = arguments.has("--mute");
  options.timingGiven = arguments.has("--timing");
  options.timing = timingOption(arguments, "");
  options.shapesFile = arguments.value("--shapes");
  if (arguments.has("--graphics")) {
    options.host.graphics = choiceOption(arguments, "", "--graphics");
  }
  // A key script runs without a screen: a window or terminal asked for by name would be
  // ignored, so both are refused rather than silently dropped.
  if (options.keysGiven) {
    if (options.ui == "window" || options.ui == "terminal") {
      throw UsageError{"--keys runs without a screen: it cannot go with --ui " + options.ui};
    }
    options.ui = "headless";
  } else if (options.ui == "headless") {
    throw UsageError{"--ui headless needs --keys FILE, the key script to run"};
  }
  return options;
}

}  // namespace qx
