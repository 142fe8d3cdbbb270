// qxrun report: one self-contained web page that plays a region's plans.

#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/FailureLine.h"
#include "base/Printable.h"
#include "batch/Batch.h"
#include "batch/PageTemplate.h"
#include "batch/Report.h"
#include "files/DataDirectory.h"
#include "files/OutputFile.h"
#include "files/OutputOverInput.h"
#include "network/RoadShapes.h"
#include "traffic/Region.h"
#include "traffic/TrafficLoader.h"

namespace qx {
namespace {

// Thrown past the page writer when a later plan does not load (its failure already said).
struct PlanNotLoaded {};

}  // namespace

int runReportCommand(const ReportOptions& options, std::ostream& err) {
  std::vector<InputFile> inputs{dataInput(options.netFile)};
  for (const std::string& traFile : options.traFiles) inputs.push_back(dataInput(traFile));
  if (!options.shapesFile.empty()) inputs.push_back(plainInput(options.shapesFile));
  if (const auto clash = outputOverInput({options.outFile}, inputs)) {
    err << "qxrun: " << printable(*clash) << '\n';
    return 2;
  }
  const std::optional<std::string> label =
      pageLabel(options.labelGiven ? &options.label : nullptr, options.netFile, err);
  if (!label) return 2;

  // The file being worked on, for the line that says memory ran out.
  std::string current = options.netFile;
  try {
    LoadedRegion region;
    if (!loadRegion(options.netFile, nullptr, region, err)) return 1;
    std::vector<LinkShape> shapes;
    if (!options.shapesFile.empty()) {
      current = options.shapesFile;
      try {
        shapes = readRoadShapesFor(options.shapesFile, region.network);
      } catch (const Failure& failure) {
        printFailure(err, failure, options.shapesFile);
        return 1;
      }
    }
    const DataDirectory directory(".");
    // Loads plan p in place of the one before, or prints the failure line.
    auto loadPlan = [&](std::size_t p) {
      current = options.traFiles[p];
      region.schedule = TruckSchedule{};
      try {
        region.schedule =
            loadTraffic(current, region.network, directory, nullptr, {}, options.timing);
      } catch (const Failure& failure) {
        printFailure(err, failure, current);
        return false;
      }
      current = options.outFile;
      return true;
    };
    // Each plan is loaded when its turn comes, over the one network, and written at once:
    // only one schedule is held at a time. The first is loaded before the page is begun.
    if (!loadPlan(0)) return 1;
    OutputFile file(options.outFile);
    writeReportPage(
        region.network, *label, options.traFiles.size(),
        [&](std::size_t p) {
          // A plan that does not load ends the page: the rest is never written.
          if (p > 0 && !loadPlan(p)) throw PlanNotLoaded{};
          // A plan is named by its file, without the directories typed.
          return ReportPlan{std::filesystem::path(options.traFiles[p]).filename().string(),
                            &region.schedule};
        },
        [&](std::string_view piece) { file.write(piece); },
        options.shapesFile.empty() ? nullptr : &shapes);
    file.commit();
  } catch (const PlanNotLoaded&) {
    return 1;
  } catch (const std::bad_alloc&) {
    err << "qxrun: " << printable(current) << ": out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    err << "qxrun: " << printable(error.what()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qx
