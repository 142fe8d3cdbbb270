#include "app/HostChoice.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

#include "app/CommandLine.h"
#include "app/KeyScriptFile.h"
#include "app/OutputClashes.h"
#include "base/Printable.h"
#include "headless/HeadlessHost.h"
#include "headless/KeyScript.h"
#include "host/HostModule.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// --ui window, terminal or auto: the window where there is a display (or it is asked for),
// else the terminal where standard input and output are one (or it is asked for).
std::unique_ptr<Host> makeInteractiveHost(const ProgramOptions& options) {
  std::string why;
  if (options.ui == "window" || options.ui == "auto") {
#ifdef QXRUN_HAVE_WINDOW
    bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (display || options.ui == "window") {
      if (auto host = loadHostModule("window", options.host, why)) return host;
    }
#else
    why = "this qxrun was built without the window";
#endif
    if (options.ui == "window") {
      std::cerr << "qxrun: cannot open the window: " << printable(why) << '\n';
      return nullptr;
    }
  }
  if (options.ui == "terminal" || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    if (auto host = loadHostModule("terminal", options.host, why)) return host;
    std::cerr << "qxrun: cannot use the terminal: " << printable(why) << '\n';
    return nullptr;
  }
  std::cerr << "qxrun: no display and no terminal here: use --keys FILE for a scripted run\n";
  return nullptr;
}

// --keys FILE: the headless host playing the key script.
std::unique_ptr<Host> makeScriptedHost(const ProgramOptions& options) {
  std::error_code error;
  fs::create_directories(options.snapDirectory, error);
  if (!fs::is_directory(options.snapDirectory, error)) {
    throw UsageError{"cannot make the snapshot directory " + options.snapDirectory};
  }
  KeyScript script;
  try {
    script = KeyScript(readKeyScriptFile(options.keysFile));
  } catch (const KeyScriptError& error) {
    throw UsageError{"key script " + options.keysFile + ": " + error.what()};
  }
  refuseOutputClashes(options, script);
  try {
    auto host =
        std::make_unique<HeadlessHost>(std::move(script), options.snapDirectory, options.logFile);
    host->setSnapshotSize(options.host.snapWidth, options.host.snapHeight);
    return host;
  } catch (const std::exception& error) {
    throw UsageError{error.what()};
  }
}

}  // namespace

std::unique_ptr<Host> makeHost(const ProgramOptions& options) {
  if (options.ui != "headless") return makeInteractiveHost(options);
  return makeScriptedHost(options);
}

}  // namespace qx
