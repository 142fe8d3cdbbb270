#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/Rounding.h"  // shortestForm
#include "network/EarthPlacement.h"
#include "planner/PlanCheck.h"
#include "planner/Planner.h"
#include "traffic/TripTiming.h"

namespace qx {

// The batch commands. Each returns the exit status and writes its output to `out`, its
// failure line to `err`.
// `geojson`: a GeoJSON FeatureCollection in map units instead of the JSON object.
// `placement`: the GeoJSON in longitude and latitude instead of map units.
int runNetworkCommand(const std::string& netFile, std::ostream& out, std::ostream& err,
                      bool geojson = false, const EarthPlacement* placement = nullptr);

struct ScheduleOptions {
  bool geojson = false;                     // GeoJSON points instead of CSV
  bool clock = false;                       // CSV: a clock column
  bool names = false;                       // CSV: currentName,nextName columns
  std::optional<EarthPlacement> placement;  // GeoJSON in longitude and latitude
  TimingChoice timing = TimingChoice::asDescribed;
};
int runScheduleCommand(const std::string& netFile, const std::string& traFile, std::ostream& out,
                       std::ostream& err, const ScheduleOptions& options = {});

struct CheckOptions {
  bool strict = false;  // warnings make the exit status 1 too
  bool json = false;    // one JSON object instead of lines
  TimingChoice timing = TimingChoice::asDescribed;
  // With a collection (and a traffic file): the plan checked against what it must do, each
  // limit it breaks an error.
  PlanLimitOptions limits;
};
int runCheckCommand(const std::string& netFile, const std::string* traFile, std::ostream& out,
                    std::ostream& err, const CheckOptions& options = {});

struct RenderOptions {
  std::string netFile, traFile, outDirectory, gifFile, label, fontFile;
  std::string shapesFile;  // the roads' shapes drawn beneath the network; empty for none
  bool labelGiven = false;
  int frameCs = 50;       // how long each GIF frame shows, in hundredths of a second
  bool progress = false;  // a progress line on the error stream
  TimingChoice timing = TimingChoice::asDescribed;
};
int runRenderCommand(const RenderOptions& options, std::ostream& err);

// One self-contained web page that plays the region's traffic, written whole or not at all.
struct ReportOptions {
  std::string netFile, outFile, label;
  std::string shapesFile;             // the roads' shapes drawn beneath the network; empty for none
  std::vector<std::string> traFiles;  // one plan each, at least one
  bool labelGiven = false;
  TimingChoice timing = TimingChoice::asDescribed;
};
int runReportCommand(const ReportOptions& options, std::ostream& err);

// The drivers' sheets of a plan: one web page, printed one A4 page per truck, written
// whole or not at all.
struct SheetsOptions {
  std::string netFile, traFile, outFile, label;
  bool labelGiven = false;
  TimingChoice timing = TimingChoice::asDescribed;
};
int runSheetsCommand(const SheetsOptions& options, std::ostream& err);

// Plans the collection of the leaf of a CSV ("-": standard input) and writes it as a traffic
// file, whole or not at all: the file at `outFile` is replaced only by a plan that has been
// read back and measured. A summary of the plan on `out`, warnings on `err`.
struct PlanOptions {
  std::string netFile, collectionFile, outFile;
  float capacity = 0;              // the most a truck carries at once; the plan needs above 0
  std::string fleetFile;           // instead of `capacity` and `trucks`: the trucks as they are
  float loadMinutes = 5;           // a pickup stays at the node for the time points these need
  std::optional<float> maxAgeMin;  // no leaf at the factory later after its ready clock
  bool partial = false;      // when not all the leaf can come in, the plan that brings in most
  long long startMin = 450;  // the clock of the first time point, minutes since midnight
  std::string label;         // UTF-8
  bool labelGiven = false;
  PlanObjective objective = PlanObjective::finish;
  Timing timing = Timing::distance;
  bool json = false;
  int trucks = 0;            // 0: as few as can collect everything
  long long iterations = 0;  // steps of each search; 0: as many as the case calls for
  double seconds = 0;        // above 0: search for so long instead (the plan may then vary)
  int threads = 1;           // searches side by side; the same input and count, the same plan
  bool progress = false;     // a progress line on the standard error
  // A re-plan: the plan whose day goes on (its start clock, trucks and timing), from the
  // time point whose clock is `atMin`; the trucks of `without` end there; `anew` plans the
  // rest of the day afresh instead of keeping each truck's stops.
  std::string fromFile;
  long long atMin = 0;
  std::vector<int> without;
  bool anew = false;
};
// Exit status 0 when the plan collects everything; with `partial`, 3 when it is written with
// leaf left over; 1 (nothing written) on a failure, 2 on a usage error found late.
int runPlanCommand(const PlanOptions& options, std::ostream& out, std::ostream& err);
// The objective's name on the command line and in the summary: "finish", "km" or "age".
std::string objectiveName(PlanObjective objective);
// The measures of one or more plans over one network: per plan a summary and a truck table,
// and with two plans or more their totals side by side (text); the plans' objects (JSON); or
// one row per plan and truck (CSV). A file that does not load: the failure line, status 1.
struct StatsOptions {
  enum class Format { text, json, csv } format = Format::text;
  TimingChoice timing = TimingChoice::asDescribed;
  // The collection CSV the plans were made for ("-": standard input), for the age since
  // ready, and what else the plans are checked against; the limits they break are warnings.
  // No collection file: no check.
  PlanLimitOptions limits;
};
int runStatsCommand(const std::string& netFile, const std::vector<std::string>& traFiles,
                    std::ostream& out, std::ostream& err, const StatsOptions& options = {});

}  // namespace qx
