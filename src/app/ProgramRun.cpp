#include "app/ProgramRun.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "app/CommandLine.h"
#include "app/HostChoice.h"
#include "base/Failure.h"
#include "base/FailureLine.h"
#include "base/Printable.h"
#include "console/TextConsole.h"
#include "files/DataDirectory.h"
#include "network/RoadShapes.h"
#include "program/Program.h"
#include "screen/Display.h"
#include "screen/Font.h"
#include "viewer/ViewerCommand.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// The installed sample regions: share/qxrun beside the program's bin directory.
std::optional<DataDirectory> installedSamples() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const fs::path samples = program.parent_path().parent_path() / "share" / "qxrun";
  if (!fs::is_directory(samples, error)) return std::nullopt;
  return DataDirectory(samples);
}

// The screen font, or nullopt with the reason told.
std::optional<Font> screenFont(const ProgramOptions& options) {
  try {
    return Font::loadScreenFont(options.fontFile);
  } catch (const FontError& error) {
    std::cerr << "qxrun: " << printable(error.what()) << '\n';
    return std::nullopt;
  }
}

}  // namespace

int runViewerProgram(const ProgramOptions& options) {
  if (options.files.size() != 2) throw UsageError{"view takes two files: NETFILE TRAFILE"};
  std::optional<Font> font = screenFont(options);
  if (!font) return 2;
  auto region = std::make_unique<ViewerRegion>();
  if (!loadRegion(options.files[0], &options.files[1], *region, std::cerr,
                  DataDirectory(options.dataDirectory), options.timing)) {
    return 1;
  }
  nameViewerRegion(*region, options.files[0]);
  if (!options.shapesFile.empty()) {
    try {
      region->shapes = readRoadShapesFor(options.shapesFile, region->network);
    } catch (const Failure& failure) {
      printFailure(std::cerr, failure, options.shapesFile);
      return 1;
    }
  }
  std::unique_ptr<Host> host = makeHost(options);
  if (!host) return 2;
  auto display = std::make_unique<Display>();
  display->graphics.setFont(&*font);
  try {
    runViewer(*display, *host, *region);
  } catch (const std::bad_alloc&) {
    printFailure(std::cerr, Failure(FailureKind::outOfMemory, "out of memory", options.files[1]),
                 options.files[1]);
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "qxrun: " << printable(error.what()) << '\n';
    return 1;
  }
  return 0;
}

int runProgram(const ProgramOptions& options) {
  if (!options.files.empty()) {
    // Two files ending in .NET and .TRA open the viewer on them.
    if (options.files.size() == 2 && hasExtension(options.files[0], ".NET") &&
        hasExtension(options.files[1], ".TRA")) {
      return runViewerProgram(options);
    }
    if (options.files.size() == 2) {
      throw UsageError{
          "two files open the viewer when the first ends in .NET and the second in "
          ".TRA: " +
          options.files[0] + " " + options.files[1]};
    }
    throw UsageError{"unexpected argument " + options.files[0]};
  }
  if (options.timingGiven) {
    throw UsageError{
        "--timing goes with the viewer's two files: the program plays every file "
        "by distance"};
  }
  if (!options.shapesFile.empty()) {
    throw UsageError{"--shapes goes with the viewer's two files: the program draws the links only"};
  }
  std::optional<Font> font = screenFont(options);
  if (!font) return 2;
  const bool scripted = options.ui == "headless";
  std::unique_ptr<Host> host = makeHost(options);
  if (!host) return 2;

  auto display = std::make_unique<Display>();
  display->graphics.setFont(&*font);
  TextConsole console(*display, *host);
  Program program(console, DataDirectory(options.dataDirectory),
                  options.dataGiven ? std::nullopt : installedSamples());
  try {
    program.run();
    host->finish(*display);
  } catch (const std::bad_alloc&) {
    std::cerr << "qxrun: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "qxrun: " << printable(error.what()) << '\n';
    return 1;
  }
  // A scripted run has told each failure as it came; after a window or a terminal has been
  // given back, they are told here, where they can still be read.
  if (!scripted) {
    for (const std::string& failure : program.failures()) {
      std::cerr << "qxrun: " << printable(failure) << '\n';
    }
  }
  return options.strict && !program.failures().empty() ? 1 : 0;
}

}  // namespace qx
