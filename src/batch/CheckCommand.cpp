#include <cctype>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "batch/FailureLine.h"
#include "batch/Region.h"
#include "screen/Rounding.h"
#include "traffic/Playback.h"

namespace qx {
namespace {

// One finding: an error is where the loaders fail, a warning what they accept although it
// is probably not meant.
struct Finding {
  std::string file;
  long line = 0, column = 0;  // 0: no place in the file
  bool error = false;
  std::string message;
};

std::string place(const Finding& finding) {
  std::string text = finding.file;
  if (finding.line > 0) {
    text += ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column);
  }
  return text;
}

std::string plural(long long count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

int runCheckCommand(const std::string& netFile, const std::string* traFile, std::ostream& out,
                    std::ostream& /*err*/, const CheckOptions& options) {
  std::vector<Finding> findings;
  auto problems = [&](const DataProblem& problem) {
    findings.push_back({problem.file, problem.line, problem.column, false, problem.message});
  };
  LoadedRegion region;
  std::string failedFile;
  const std::optional<Failure> failure = loadRegion(netFile, traFile, region, failedFile, problems);
  if (failure) {
    Finding finding{failure->file().empty() ? failedFile : failure->file(), failure->line(),
                    failure->column(), true, failure->what()};
    if (failure->kind() != FailureKind::open) {
      finding.message += ": the load fails here and the program shows its error report";
    }
    findings.push_back(std::move(finding));
  }
  long long errors = 0, warnings = 0;
  for (const Finding& finding : findings) ++(finding.error ? errors : warnings);

  // What each clean file holds, for the summary.
  struct Summary {
    std::string file, text;
  };
  std::vector<Summary> summaries;
  if (!failure) {
    const Network& network = region.network;
    summaries.push_back(
        {netFile,
         plural(static_cast<long long>(network.nodes.size()), "node", "nodes") + ", " +
             plural(static_cast<long long>(network.fileLinkCount), "link", "links") + ", " +
             plural(static_cast<long long>(network.polygons.size()), "outline", "outlines")});
    if (traFile != nullptr) {
      summaries.push_back(
          {*traFile, plural(entriesOfCount(region.schedule.truckCount), "truck", "trucks") +
                         " from " + clockText(region.schedule.startTime, 1)});
    }
  }

  if (options.json) {
    out << "{\"files\":[";
    for (std::size_t i = 0; i < summaries.size(); ++i) {
      out << (i ? "," : "") << "{\"file\":" << jsonText(summaries[i].file)
          << ",\"summary\":" << jsonText(summaries[i].text) << '}';
    }
    out << "],\"findings\":[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
      const Finding& finding = findings[i];
      out << (i ? "," : "") << "{\"file\":" << jsonText(finding.file)
          << ",\"line\":" << finding.line << ",\"column\":" << finding.column << ",\"severity\":\""
          << (finding.error ? "error" : "warning") << "\",\"message\":" << jsonText(finding.message)
          << '}';
    }
    out << "],\"errors\":" << errors << ",\"warnings\":" << warnings << "}\n";
  } else {
    for (const Finding& finding : findings) {
      out << place(finding) << (finding.error ? ": error: " : ": warning: ") << finding.message
          << '\n';
    }
    // A clean file gets one line that says what it holds.
    for (const Summary& summary : summaries) {
      bool clean = true;
      for (const Finding& finding : findings) clean = clean && finding.file != summary.file;
      if (clean) out << summary.file << ": " << summary.text << ": no problems\n";
    }
  }
  out.flush();
  if (!out) return 1;  // the caller says why the output did not arrive
  return errors > 0 || (options.strict && warnings > 0) ? 1 : 0;
}

}  // namespace qx
