#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "network/Network.h"
#include "traffic/TruckSchedule.h"

namespace qx {

struct ReportOptions {
  std::string netFile, traFile, outFile, label;
  bool labelGiven = false;
};

// `qxrun report`: one self-contained web page that plays the region's traffic. Writes the
// page whole or not at all; returns the exit status, with the failure line on `err`.
int runReportCommand(const ReportOptions& options, std::ostream& err);

// The page for a loaded region. `label` is UTF-8.
std::string reportPageOf(const Network& network, const TruckSchedule& schedule,
                         const std::string& label);

// `text` (UTF-8) as a JSON string that can stand inside a script element: besides what JSON
// requires, <, > and & are escaped, so that no text can end the element or open a comment.
std::string scriptSafeJsonString(std::string_view text);

// Writes `content` to `path` so that the file is either complete or untouched: a temporary
// file beside it, renamed over it once everything is written. Throws std::runtime_error,
// its message "FILE: reason".
void writeFileWhole(const std::string& path, std::string_view content);

}  // namespace qx
