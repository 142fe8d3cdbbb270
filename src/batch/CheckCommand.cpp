#include "batch/Batch.h"

#include "batch/FailureLine.h"
#include "batch/Region.h"

namespace qx {

int runCheckCommand(const std::string& netFile, const std::string* traFile, std::ostream& out,
                    std::ostream& err) {
  long found = 0;
  auto problems = [&](const DataProblem& problem) {
    out << problem.file << ':' << problem.line << ':' << problem.column << ": " << problem.message
        << '\n';
    ++found;
  };
  LoadedRegion region;
  std::string failedFile;
  if (auto failure = loadRegion(netFile, traFile, region, failedFile, problems)) {
    printFailurePlace(out, *failure, failedFile, true);
    out << ": " << failure->what()
        << ": the load fails here and the program shows its error report\n";
    ++found;
  }
  if (!out) {
    err << "qxrun: cannot write the report\n";
    return 1;
  }
  return found == 0 ? 0 : 1;
}

}  // namespace qx
