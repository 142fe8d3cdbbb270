// qxrun: the truck-traffic simulation. Parses the command line, picks a host and runs the
// program, or runs one of the batch commands.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "console/TextConsole.h"
#include "headless/HeadlessHost.h"
#include "headless/KeyScript.h"
#include "shell/Shell.h"
#include "terminal/TerminalHost.h"
#include "viewer/ViewerCommand.h"
#ifdef QXRUN_HAVE_WINDOW
#include "window/WindowHost.h"
#endif

namespace {

constexpr const char* usageText =
    R"(usage: qxrun [--ui auto|window|terminal|headless] [--data DIR] [--keys FILE]
             [--snap-dir DIR] [--log FILE] [--scale N] [--fullscreen] [--mute]
             [--font FILE] [--graphics auto|kitty|sixel|blocks]
       qxrun view NETFILE TRAFILE [the same options]
       qxrun NETFILE.NET TRAFILE.TRA [the same options]
       qxrun network NETFILE
       qxrun schedule NETFILE TRAFILE
       qxrun check NETFILE [TRAFILE]
       qxrun render NETFILE TRAFILE --out DIR [--gif FILE] [--label TEXT] [--font FILE]
       qxrun --help | --version

The truck-traffic simulation: choose a region, list its links, play its traffic.
"view" (or two files ending .NET and .TRA) opens the viewer: the region's traffic,
forward and back in time, with play, pause, jumps, trucks to pick out and zoom.
Its keys: ? or F1 in the viewer.

Options:
  --ui MODE       auto (default): a window where a display is available, else the
                  terminal; window; terminal; headless (no screen, keys from --keys)
  --data DIR      look the data files up in DIR (default: the current directory)
  --keys FILE     run from a key script (FILE - is standard input); implies headless
  --snap-dir DIR  where scripted runs write their snapshots (default: .)
  --log FILE      scripted runs: one line per event (beep, graphics, text, snap, end)
  --scale N       window: whole-number scale of the 640-pixel screen
  --fullscreen    window: start full screen (Alt+Enter toggles)
  --mute          no sound
  --font FILE     the 8 x 16 code page 437 PSF screen font (default: $QXRUN_FONT or
                  /usr/share/consolefonts/default8x16.psf.gz)
  --graphics MODE terminal: how the map is drawn: auto (default: pixels where the
                  terminal answers that it has kitty graphics or sixel, else character
                  cells), kitty, sixel, blocks (character cells)

Key scripts: each character is a key press; a line feed is Enter; {Enter} {Esc}
{Backspace} {Tab} {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del}
{F1}..{F10} {BackTab} {Break} name keys, {{ is "{", {snap NAME} writes
NAME.txt/.json/.png, {wait SECONDS} lets that much simulated time pass.

Batch commands print one line "qxrun: FILE[:LINE:COLUMN]: REASON" and exit 1 on a failure.
)";

struct UsageError {
  std::string message;
};

struct Options {
  std::string ui = "auto";
  std::string dataDirectory = ".";
  std::string keysFile;
  bool keysGiven = false;
  std::string snapDirectory = ".";
  std::string logFile;
  std::string fontFile;
  qx::HostOptions host;
  std::vector<std::string> files;  // the viewer's network and traffic files
};

int usageError(const std::string& message) {
  std::cerr << "qxrun: " << message << " (see qxrun --help)\n";
  return 2;
}

// The value after option `args[i]`, moving i past it.
std::string valueOf(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw UsageError{"option " + args[i] + " needs a value"};
  return args[++i];
}

int wholeNumberOption(const std::string& name, const std::string& text, int low, int high) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    if (used == text.size() && value >= low && value <= high) return value;
  } catch (const std::exception&) {
  }
  throw UsageError{name + " takes a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high)};
}

std::string readScript(const std::string& file) {
  std::ostringstream text;
  if (file == "-") {
    text << std::cin.rdbuf();
    return text.str();
  }
  // A directory opens like a file but reads as nothing, which would pass for an empty script.
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    throw UsageError{"cannot read the key script " + file + ": it is a directory"};
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UsageError{"cannot read the key script " + file};
  text << in.rdbuf();
  if (in.bad()) throw UsageError{"cannot read the key script " + file};
  return text.str();
}

int runBatch(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (command == "network") {
    if (args.size() != 2) throw UsageError{"network takes one file: qxrun network NETFILE"};
    return qx::runNetworkCommand(args[1], std::cout, std::cerr);
  }
  if (command == "schedule") {
    if (args.size() != 3) throw UsageError{"schedule takes two files: NETFILE TRAFILE"};
    return qx::runScheduleCommand(args[1], args[2], std::cout, std::cerr);
  }
  if (command == "check") {
    if (args.size() != 2 && args.size() != 3) {
      throw UsageError{"check takes NETFILE and optionally TRAFILE"};
    }
    return qx::runCheckCommand(args[1], args.size() == 3 ? &args[2] : nullptr, std::cout,
                               std::cerr);
  }
  // render
  qx::RenderOptions render;
  std::vector<std::string> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--out") {
      render.outDirectory = valueOf(args, i);
    } else if (args[i] == "--gif") {
      render.gifFile = valueOf(args, i);
    } else if (args[i] == "--label") {
      render.label = valueOf(args, i);
      render.labelGiven = true;
    } else if (args[i] == "--font") {
      render.fontFile = valueOf(args, i);
    } else if (args[i].starts_with("--")) {
      throw UsageError{"unknown option " + args[i] + " for render"};
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) throw UsageError{"render takes two files: NETFILE TRAFILE"};
  if (render.outDirectory.empty()) throw UsageError{"render needs --out DIR"};
  render.netFile = files[0];
  render.traFile = files[1];
  render.progress = isatty(STDERR_FILENO) != 0;
  return qx::runRenderCommand(render, std::cerr);
}

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--ui") {
      options.ui = valueOf(args, i);
      if (options.ui != "auto" && options.ui != "window" && options.ui != "terminal" &&
          options.ui != "headless") {
        throw UsageError{"--ui takes auto, window, terminal or headless"};
      }
    } else if (arg == "--data") {
      options.dataDirectory = valueOf(args, i);
    } else if (arg == "--keys") {
      options.keysFile = valueOf(args, i);
      options.keysGiven = true;
    } else if (arg == "--snap-dir") {
      options.snapDirectory = valueOf(args, i);
    } else if (arg == "--log") {
      options.logFile = valueOf(args, i);
    } else if (arg == "--scale") {
      options.host.scale = wholeNumberOption("--scale", valueOf(args, i), 1, 16);
    } else if (arg == "--fullscreen") {
      options.host.fullscreen = true;
    } else if (arg == "--mute") {
      options.host.mute = true;
    } else if (arg == "--font") {
      options.fontFile = valueOf(args, i);
    } else if (arg == "--graphics") {
      options.host.graphics = valueOf(args, i);
      if (options.host.graphics != "auto" && options.host.graphics != "kitty" &&
          options.host.graphics != "sixel" && options.host.graphics != "blocks") {
        throw UsageError{"--graphics takes auto, kitty, sixel or blocks"};
      }
    } else if (!arg.starts_with("-")) {
      options.files.push_back(arg);
    } else {
      throw UsageError{"unknown option " + arg};
    }
  }
  if (options.keysGiven) options.ui = "headless";
  return options;
}

std::unique_ptr<qx::Host> makeInteractiveHost(const Options& options) {
  std::string why;
  if (options.ui == "window" || options.ui == "auto") {
#ifdef QXRUN_HAVE_WINDOW
    bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (display || options.ui == "window") {
      if (auto host = qx::makeWindowHost(options.host, why)) return host;
    }
#else
    why = "this qxrun was built without the window";
#endif
    if (options.ui == "window") {
      std::cerr << "qxrun: cannot open the window: " << why << '\n';
      return nullptr;
    }
  }
  if (options.ui == "terminal" || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    if (auto host = qx::makeTerminalHost(options.host, why)) return host;
    std::cerr << "qxrun: cannot use the terminal: " << why << '\n';
    return nullptr;
  }
  std::cerr << "qxrun: no display and no terminal here: use --keys FILE for a scripted run\n";
  return nullptr;
}

// The host that the options ask for; nullptr when none can be had (the reason is printed).
std::unique_ptr<qx::Host> makeHost(const Options& options) {
  std::unique_ptr<qx::Host> host;
  if (options.ui == "headless") {
    std::error_code error;
    if (!std::filesystem::is_directory(options.snapDirectory, error)) {
      throw UsageError{"the snapshot directory " + options.snapDirectory + " does not exist"};
    }
    std::vector<qx::ScriptStep> script;
    if (options.keysGiven) {
      try {
        script = qx::parseKeyScript(readScript(options.keysFile));
      } catch (const qx::KeyScriptError& error) {
        throw UsageError{"key script " + options.keysFile + ": " + error.what()};
      }
    }
    try {
      host = std::make_unique<qx::HeadlessHost>(std::move(script), options.snapDirectory,
                                                options.logFile);
    } catch (const std::exception& error) {
      throw UsageError{error.what()};
    }
  } else {
    host = makeInteractiveHost(options);
  }
  return host;
}

// True when `name` ends in `suffix`, letter case aside.
bool endsWithNoCase(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != suffix[i]) return false;
  }
  return true;
}

int runViewerProgram(const Options& options) {
  if (options.files.size() != 2) throw UsageError{"view takes two files: NETFILE TRAFILE"};
  qx::Font font;
  try {
    font = qx::Font::load(options.fontFile.empty() ? qx::Font::defaultPath() : options.fontFile);
  } catch (const qx::FontError& error) {
    std::cerr << "qxrun: " << error.what() << '\n';
    return 2;
  }
  auto region = std::make_unique<qx::ViewerRegion>();
  if (!qx::loadViewerRegion(options.files[0], options.files[1],
                            qx::DataDirectory(options.dataDirectory), *region, std::cerr)) {
    return 1;
  }
  std::unique_ptr<qx::Host> host = makeHost(options);
  if (!host) return 2;
  auto display = std::make_unique<qx::Display>();
  display->graphics.setFont(&font);
  try {
    qx::runViewer(*display, *host, *region);
  } catch (const std::exception& error) {
    std::cerr << "qxrun: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

int runProgram(const Options& options) {
  if (!options.files.empty()) {
    if (options.files.size() == 2 && endsWithNoCase(options.files[0], ".NET") &&
        endsWithNoCase(options.files[1], ".TRA")) {
      return runViewerProgram(options);
    }
    throw UsageError{"unknown option " + options.files[0]};
  }
  qx::Font font;
  try {
    font = qx::Font::load(options.fontFile.empty() ? qx::Font::defaultPath() : options.fontFile);
  } catch (const qx::FontError& error) {
    std::cerr << "qxrun: " << error.what() << '\n';
    return 2;
  }

  std::unique_ptr<qx::Host> host = makeHost(options);
  if (!host) return 2;

  auto display = std::make_unique<qx::Display>();
  display->graphics.setFont(&font);
  qx::TextConsole console(*display, *host);
  qx::Program program(console, qx::DataDirectory(options.dataDirectory));
  try {
    program.run();
    host->finish(*display);
  } catch (const std::exception& error) {
    std::cerr << "qxrun: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    const bool batch = !args.empty() && (args[0] == "network" || args[0] == "schedule" ||
                                         args[0] == "check" || args[0] == "render");
    for (const std::string& arg : args) {
      if (batch) break;
      if (arg == "--help" || arg == "-h") {
        std::cout << usageText;
        return 0;
      }
      if (arg == "--version") {
        std::cout << "qxrun " << QXRUN_VERSION << '\n';
        return 0;
      }
    }
    if (batch) return runBatch(args);
    if (!args.empty() && args[0] == "view") {
      return runViewerProgram(parseOptions({args.begin() + 1, args.end()}));
    }
    return runProgram(parseOptions(args));
  } catch (const UsageError& error) {
    return usageError(error.message);
  }
}
