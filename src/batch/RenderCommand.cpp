#include "batch/Batch.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "base/CodePage437.h"
#include "base/FailureLine.h"
#include "base/Printable.h"
#include "files/OutputFile.h"
#include "files/OutputOverInput.h"
#include "host/NullHost.h"
#include "image/GifAnimation.h"
#include "image/PngFile.h"
#include "mapview/MapView.h"
#include "mapview/Playback.h"
#include "network/RoadShapes.h"
#include "screen/Font.h"
#include "screen/ScreenImage.h"
#include "traffic/Region.h"

namespace qx {

int runRenderCommand(const RenderOptions& options, std::ostream& err) {
  auto frameName = [&](int k) {
    char name[16];
    std::snprintf(name, sizeof name, "tp%03d.png", k);
    return (std::filesystem::path(options.outDirectory) / name).string();
  };
  // A GIF named as one of the frames would destroy it, or be destroyed by it.
  if (!options.gifFile.empty()) {
    for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
      if (sameOutputFile(options.gifFile, frameName(k))) {
        err << "qxrun: " << printable(options.gifFile) << ": named both as the GIF and as frame "
            << k << '\n';
        return 2;
      }
    }
  }
  {
    std::vector<std::string> outputs;
    for (int k = 1; k <= TruckSchedule::timePoints; ++k) outputs.push_back(frameName(k));
    if (!options.gifFile.empty()) outputs.push_back(options.gifFile);
    std::vector<InputFile> inputs = {dataInput(options.netFile), dataInput(options.traFile)};
    if (!options.fontFile.empty()) inputs.push_back(plainInput(options.fontFile));
    if (!options.shapesFile.empty()) inputs.push_back(plainInput(options.shapesFile));
    if (const auto clash = outputOverInput(outputs, inputs)) {
      err << "qxrun: " << printable(*clash) << '\n';
      return 2;
    }
  }
  Font font;
  try {
    font = Font::loadScreenFont(options.fontFile);
  } catch (const FontError& error) {
    err << "qxrun: " << printable(error.what()) << '\n';
    return 2;
  }
  LoadedRegion region;
  if (!loadRegion(options.netFile, &options.traFile, region, err, DataDirectory(),
                  options.timing)) {
    return 1;
  }
  std::vector<LinkShape> shapes;
  if (!options.shapesFile.empty()) {
    try {
      shapes = readRoadShapesFor(options.shapesFile, region.network);
    } catch (const Failure& failure) {
      printFailure(err, failure, options.shapesFile);
      return 1;
    }
  }

  std::string label;
  try {
    label = options.labelGiven
                ? cp437FromUtf8(options.label)
                : cp437Approximation(std::filesystem::path(options.netFile).filename().string());
  } catch (const std::invalid_argument&) {
    err << "qxrun: the label has a character that code page 437 does not have\n";
    return 2;
  }
  // The panel is 22 columns wide: a longer label would run over into the map.
  if (label.size() > 22) label.resize(22);

  try {
    std::error_code error;
    std::filesystem::create_directories(options.outDirectory, error);
    if (error) throw OutputError(options.outDirectory, systemReason(error.value()));
    auto display = std::make_unique<Display>();
    display->graphics.setFont(&font);
    NullHost host;
    TextConsole console(*display, host);
    GraphicsSurface& surface = display->graphics;
    drawMapFrame(console, surface);
    drawRoadShapes(surface, shapes);
    drawNetwork(surface, region.network);
    TrafficShowing showing(console, surface, region.schedule, region.network, label);
    std::unique_ptr<GifAnimation> gif;
    if (!options.gifFile.empty()) {
      gif = std::make_unique<GifAnimation>(options.gifFile, GraphicsSurface::width,
                                           GraphicsSurface::height, options.frameCs);
    }
    for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
      showing.showTimePoint(k);
      showing.writeKeyPrompt();
      const IndexedImage frame = imageOf(surface);
      writePng(frameName(k), frame, 4);  // 16 colours: 4 bits a pixel hold them all
      if (gif) gif->addFrame(frame);
      if (options.progress) err << "\rqxrun: rendering time point " << k << " of 100" << std::flush;
    }
    if (gif) gif->close();
    if (options.progress) err << '\n';
  } catch (const Failure& failure) {
    printFailure(err, failure, options.netFile);
    return 1;
  } catch (const std::bad_alloc&) {
    if (options.progress) err << '\n';
    printFailure(err, Failure(FailureKind::outOfMemory, "out of memory", options.traFile),
                 options.traFile);
    return 1;
  } catch (const std::exception& error) {
    if (options.progress) err << '\n';  // the failure on a line of its own
    err << "qxrun: " << printable(error.what()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qx
