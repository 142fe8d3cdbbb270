// qxrun sheets: the drivers' sheets of a plan, one printed page per truck.

#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "base/FailureLine.h"
#include "base/Printable.h"
#include "batch/Batch.h"
#include "batch/DriverSheets.h"
#include "batch/PageTemplate.h"
#include "files/DataDirectory.h"
#include "files/OutputFile.h"
#include "files/OutputOverInput.h"
#include "traffic/Region.h"

namespace qx {

int runSheetsCommand(const SheetsOptions& options, std::ostream& err) {
  if (const auto clash = outputOverInput(
          {options.outFile}, {dataInput(options.netFile), dataInput(options.traFile)})) {
    err << "qxrun: " << printable(*clash) << '\n';
    return 2;
  }
  const std::optional<std::string> label =
      pageLabel(options.labelGiven ? &options.label : nullptr, options.netFile, err);
  if (!label) return 2;
  try {
    LoadedRegion region;
    if (!loadRegion(options.netFile, &options.traFile, region, err, DataDirectory(),
                    options.timing)) {
      return 1;
    }
    OutputFile file(options.outFile);
    writeSheetsPage(region.network, region.schedule, *label,
                    std::filesystem::path(options.traFile).filename().string(),
                    [&](std::string_view piece) { file.write(piece); });
    file.commit();
  } catch (const std::bad_alloc&) {
    err << "qxrun: " << printable(options.traFile) << ": out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    err << "qxrun: " << printable(error.what()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qx
