#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qx {

// The batch commands. Each returns the exit status and writes its output to `out`, its
// failure line to `err`.
int runNetworkCommand(const std::string& netFile, std::ostream& out, std::ostream& err);
int runScheduleCommand(const std::string& netFile, const std::string& traFile, std::ostream& out,
                       std::ostream& err);
int runCheckCommand(const std::string& netFile, const std::string* traFile, std::ostream& out,
                    std::ostream& err);

struct RenderOptions {
  std::string netFile, traFile, outDirectory, gifFile, label, fontFile;
  bool labelGiven = false;
  bool progress = false;  // a progress line on the error stream
};
int runRenderCommand(const RenderOptions& options, std::ostream& err);

// One self-contained web page that plays the region's traffic, written whole or not at all.
struct ReportOptions {
  std::string netFile, traFile, outFile, label;
  bool labelGiven = false;
};
int runReportCommand(const ReportOptions& options, std::ostream& err);

// The shortest decimal form that reads back as the same single-precision value.
std::string shortestForm(float value);

}  // namespace qx
