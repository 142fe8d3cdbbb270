#include "app/BatchCommands.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>

#include "app/CommandLine.h"
#include "app/OptionValues.h"
#include "app/Usage.h"
#include "base/Failure.h"
#include "base/FailureLine.h"
#include "batch/Batch.h"
#include "import/Import.h"
#include "planner/CsvTable.h"
#include "planner/Planner.h"

namespace qx {
namespace {

constexpr std::size_t anyNumber = static_cast<std::size_t>(-1);

// --capacity C: any number, read whole; whether a truck can carry it the plan says.
float capacityOption(const std::string& text) {
  char* end = nullptr;
  const float capacity = std::strtof(text.c_str(), &end);
  if (text.empty() || *end != '\0' || std::isnan(capacity)) {
    throw UsageError{"--capacity takes a number, the most a truck carries at once"};
  }
  return capacity;
}

// A number of an option that must be finite and within low to high (above low when
// `aboveLow`), or the UsageError `wanted`.
float limitNumber(const std::string& text, float low, bool aboveLow, const std::string& wanted) {
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < low ||
      (aboveLow && value == low)) {
    throw UsageError{wanted};
  }
  return value;
}

// --collection CSV [--capacity C | --fleet FILE] [--max-age MIN] of check and stats: what a
// plan is checked against.
PlanLimitOptions limitOptions(const Arguments& arguments) {
  PlanLimitOptions limits;
  limits.collectionFile = arguments.value("--collection");
  if (arguments.has("--collection") && limits.collectionFile.empty()) {
    throw UsageError{"--collection takes the collection CSV the plans were made for"};
  }
  for (const char* option : {"--capacity", "--fleet", "--max-age"}) {
    if (arguments.has(option) && limits.collectionFile.empty()) {
      throw UsageError{std::string(option) + " goes with --collection CSV"};
    }
  }
  if (arguments.has("--capacity") && arguments.has("--fleet")) {
    throw UsageError{
        "--capacity and --fleet do not go together: the fleet gives each truck its own"};
  }
  if (arguments.has("--capacity")) {
    limits.capacity = limitNumber(arguments.value("--capacity"), 0, true,
                                  "--capacity takes a number above 0, the most a truck carries");
  }
  if (arguments.has("--fleet")) {
    limits.fleetFile = arguments.value("--fleet");
    if (limits.fleetFile.empty()) throw UsageError{"--fleet takes the fleet CSV"};
    if (limits.fleetFile == "-" && limits.collectionFile == "-") {
      throw UsageError{"--collection and --fleet cannot both be standard input"};
    }
  }
  if (arguments.has("--max-age")) {
    limits.maxAgeMin = limitNumber(
        arguments.value("--max-age"), 0, false,
        "--max-age takes the most minutes from the leaf's ready time to the factory, 0 or more");
  }
  return limits;
}

// A command whose memory runs out after its files have loaded (writing an export, the
// frames, the page) fails as the data that needed it: `file`, the last file named.
template <typename Command>
int tellingMemory(const std::string& file, Command command) {
  try {
    return command();
  } catch (const std::bad_alloc&) {
    printFailure(std::cerr, Failure(FailureKind::outOfMemory, "out of memory", file), file);
    return 1;
  }
}

// The command's options and its files, from `args[1]` on.
Arguments commandArguments(const std::vector<std::string>& args, std::size_t lowFiles,
                           std::size_t highFiles) {
  const std::string& command = args[0];
  Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
  requireFiles(arguments, lowFiles, highFiles, command);
  return arguments;
}

int runNetwork(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  const Arguments arguments = commandArguments(args, 1, 1);
  const bool geojson = choiceOption(arguments, command, "--format") == "geojson";
  const auto placement = placementOption(arguments);
  if ((placement || arguments.has("--km-per-unit")) && !geojson) {
    throw UsageError{"--origin and --km-per-unit go with --format geojson"};
  }
  if (arguments.has("--km-per-unit") && !placement) {
    throw UsageError{"--km-per-unit goes with --origin"};
  }
  return tellingMemory(arguments.others[0], [&] {
    return runNetworkCommand(arguments.others[0], std::cout, std::cerr, geojson,
                             placement ? &*placement : nullptr);
  });
}

int runSchedule(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  const Arguments arguments = commandArguments(args, 2, 2);
  ScheduleOptions options;
  options.geojson = choiceOption(arguments, command, "--format") == "geojson";
  options.placement = placementOption(arguments);
  if ((options.placement || arguments.has("--km-per-unit")) && !options.geojson) {
    throw UsageError{"--origin and --km-per-unit go with --format geojson"};
  }
  if (arguments.has("--km-per-unit") && !options.placement) {
    throw UsageError{"--km-per-unit goes with --origin"};
  }
  options.clock = arguments.has("--clock");
  options.names = arguments.has("--names");
  options.timing = timingOption(arguments, command);
  return tellingMemory(arguments.others[1], [&] {
    return runScheduleCommand(arguments.others[0], arguments.others[1], std::cout, std::cerr,
                              options);
  });
}

int runCheck(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  const Arguments arguments = commandArguments(args, 1, 2);
  CheckOptions options;
  options.json = choiceOption(arguments, command, "--format") == "json";
  options.strict = arguments.has("--strict");
  options.timing = timingOption(arguments, command);
  options.limits = limitOptions(arguments);
  if (!options.limits.collectionFile.empty() && arguments.others.size() < 2) {
    throw UsageError{"--collection checks a plan: check NETFILE TRAFILE --collection CSV"};
  }
  return tellingMemory(arguments.others.back(), [&] {
    return runCheckCommand(arguments.others[0],
                           arguments.others.size() == 2 ? &arguments.others[1] : nullptr, std::cout,
                           std::cerr, options);
  });
}

int runStats(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  const Arguments arguments = commandArguments(args, 2, anyNumber);
  StatsOptions options;
  const std::string format = choiceOption(arguments, command, "--format");
  if (format == "json") options.format = StatsOptions::Format::json;
  if (format == "csv") options.format = StatsOptions::Format::csv;
  options.timing = timingOption(arguments, command);
  options.limits = limitOptions(arguments);
  return tellingMemory(arguments.others.back(), [&] {
    return runStatsCommand(arguments.others[0],
                           {arguments.others.begin() + 1, arguments.others.end()}, std::cout,
                           std::cerr, options);
  });
}

// "60,50,40,30,20": the speeds of the five speed classes in km/h.
void readSpeeds(const std::string& text, ImportOptions& import) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos;) {
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  items.push_back(text.substr(start));
  if (items.size() != import.speedsKmh.size()) {
    throw UsageError{"--speeds takes five speeds in km/h, as 60,50,40,30,20"};
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    import.speedsKmh[i] = numberOption("--speeds", items[i], 1, 1000);
  }
  import.speedsGiven = true;
}

int runImport(const std::vector<std::string>& args) {
  const Arguments arguments = commandArguments(args, 1, 1);
  ImportOptions import;
  import.inFile = arguments.others[0];
  import.outFile = arguments.value("--out");
  if (import.outFile.empty()) throw UsageError{"import needs --out FILE.NET"};
  if (arguments.has("--km-per-unit")) {
    import.kmPerUnit = numberOption("--km-per-unit", arguments.value("--km-per-unit"), 0.001f, 100);
  }
  if (arguments.has("--speed-class")) {
    import.speedClass = static_cast<float>(
        wholeNumberOption("--speed-class", arguments.value("--speed-class"), 1, 5));
  }
  if (arguments.has("--speeds")) readSpeeds(arguments.value("--speeds"), import);
  import.factory = arguments.value("--factory");
  import.placement = placementOption(arguments);
  import.pointsFile = arguments.value("--points");
  import.shapesFile = arguments.value("--shapes");
  import.keepShort = arguments.has("--keep-short");
  if (arguments.has("--max-nodes") && !import.pointsFile.empty()) {
    throw UsageError{
        "--max-nodes leaves out kinds of road; with --points the nodes are the points"};
  }
  if (arguments.has("--max-nodes")) {
    import.maxNodes = static_cast<std::size_t>(
        wholeNumberOption("--max-nodes", arguments.value("--max-nodes"), 10, 99999999));
  }
  return tellingMemory(import.inFile,
                       [&] { return runImportCommand(import, std::cout, std::cerr); });
}

int runReport(const std::vector<std::string>& args) {
  const Arguments arguments = commandArguments(args, 2, anyNumber);
  const std::string& command = args[0];
  ReportOptions report;
  report.netFile = arguments.others[0];
  report.traFiles.assign(arguments.others.begin() + 1, arguments.others.end());
  report.outFile = arguments.value("--out");
  if (report.outFile.empty()) throw UsageError{"report needs --out FILE.html"};
  report.labelGiven = arguments.has("--label");
  report.label = arguments.value("--label");
  report.shapesFile = arguments.value("--shapes");
  report.timing = timingOption(arguments, command);
  return tellingMemory(report.traFiles.back(), [&] { return runReportCommand(report, std::cerr); });
}

int runSheets(const std::vector<std::string>& args) {
  const Arguments arguments = commandArguments(args, 2, 2);
  SheetsOptions sheets;
  sheets.netFile = arguments.others[0];
  sheets.traFile = arguments.others[1];
  sheets.outFile = arguments.value("--out");
  if (sheets.outFile.empty()) throw UsageError{"sheets needs --out FILE.html"};
  sheets.labelGiven = arguments.has("--label");
  sheets.label = arguments.value("--label");
  sheets.timing = timingOption(arguments, args[0]);
  return tellingMemory(sheets.traFile, [&] { return runSheetsCommand(sheets, std::cerr); });
}

int runPlan(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  const Arguments arguments = commandArguments(args, 2, 2);
  PlanOptions plan;
  plan.netFile = arguments.others[0];
  plan.collectionFile = arguments.others[1];
  plan.outFile = arguments.value("--out");
  if (plan.outFile.empty()) throw UsageError{"plan needs --out FILE.TRA"};
  if (arguments.has("--from")) {
    plan.fromFile = arguments.value("--from");
    if (plan.fromFile.empty()) throw UsageError{"--from takes the plan whose day goes on"};
    if (!arguments.has("--at")) throw UsageError{"--from needs --at H.MM, the clock to go on from"};
    const std::optional<long long> at = clockMinOf(arguments.value("--at"));
    if (!at) throw UsageError{"--at takes a clock H.MM, such as 11.00"};
    plan.atMin = *at;
    for (const char* other : {"--start", "--trucks"}) {
      if (arguments.has(other)) {
        throw UsageError{std::string(other) +
                         " does not go with --from: the day and its trucks are " +
                         "those of the plan"};
      }
    }
    if (arguments.has("--without")) {
      const std::string list = arguments.value("--without");
      std::size_t begin = 0;
      for (;;) {
        const std::size_t end = std::min(list.find(',', begin), list.size());
        plan.without.push_back(static_cast<int>(
            wholeNumberOption("--without", list.substr(begin, end - begin), 1, mostPlanTrucks)));
        if (end == list.size()) break;
        begin = end + 1;
      }
    }
    plan.anew = arguments.has("--free");
  } else {
    for (const char* other : {"--at", "--without", "--free"}) {
      if (arguments.has(other)) {
        throw UsageError{std::string(other) +
                         " goes with --from PLAN.TRA, the plan whose day goes on"};
      }
    }
  }
  if (arguments.has("--fleet")) {
    if (arguments.has("--capacity") || arguments.has("--trucks")) {
      throw UsageError{
          "--fleet gives each truck its capacity and the trucks that may be "
          "used: it goes with neither --capacity nor --trucks"};
    }
    plan.fleetFile = arguments.value("--fleet");
    if (plan.fleetFile.empty()) throw UsageError{"--fleet takes the fleet CSV"};
    if (plan.fleetFile == "-" && plan.collectionFile == "-") {
      throw UsageError{"the collection and --fleet cannot both be standard input"};
    }
  } else {
    if (!arguments.has("--capacity")) throw UsageError{"plan needs --capacity C or --fleet FILE"};
    plan.capacity = capacityOption(arguments.value("--capacity"));
  }
  if (arguments.has("--trucks")) {
    plan.trucks = wholeNumberOption("--trucks", arguments.value("--trucks"), 1, mostPlanTrucks);
  }
  if (arguments.has("--load-minutes")) {
    plan.loadMinutes = limitNumber(arguments.value("--load-minutes"), 0, true,
                                   "--load-minutes takes the minutes a pickup takes, above 0");
    if (plan.loadMinutes > 480) {
      throw UsageError{"--load-minutes " + arguments.value("--load-minutes") +
                       ": a pickup of more than 480 minutes does not fit in the day"};
    }
  }
  if (arguments.has("--max-age")) {
    plan.maxAgeMin = limitNumber(
        arguments.value("--max-age"), 0, false,
        "--max-age takes the most minutes from the leaf's ready time to the factory, 0 or more");
  }
  plan.partial = arguments.has("--partial");
  if (arguments.has("--start")) {
    const std::optional<long long> start = clockMinOf(arguments.value("--start"));
    if (!start) throw UsageError{"--start takes a clock H.MM, such as 7.30"};
    plan.startMin = *start;
  }
  plan.labelGiven = arguments.has("--label");
  plan.label = arguments.value("--label");
  const std::string objective = choiceOption(arguments, command, "--objective");
  plan.objective = objective == "km"    ? PlanObjective::km
                   : objective == "age" ? PlanObjective::age
                                        : PlanObjective::finish;
  plan.timing =
      timingOption(arguments, command) == TimingChoice::road ? Timing::road : Timing::distance;
  plan.json = choiceOption(arguments, command, "--format") == "json";
  if (arguments.has("--seconds")) {
    plan.seconds = numberOption("--seconds", arguments.value("--seconds"), 0.1f, 86400);
  }
  if (arguments.has("--threads")) {
    plan.threads = wholeNumberOption("--threads", arguments.value("--threads"), 1, 64);
  }
  plan.progress = isatty(STDERR_FILENO) != 0;
  return tellingMemory(plan.collectionFile,
                       [&] { return runPlanCommand(plan, std::cout, std::cerr); });
}

int runRender(const std::vector<std::string>& args) {
  const Arguments arguments = commandArguments(args, 2, 2);
  const std::string& command = args[0];
  RenderOptions render;
  render.netFile = arguments.others[0];
  render.traFile = arguments.others[1];
  render.outDirectory = arguments.value("--out");
  if (render.outDirectory.empty()) throw UsageError{"render needs --out DIR"};
  render.gifFile = arguments.value("--gif");
  if (arguments.has("--frame-ms")) {
    const int ms = wholeNumberOption("--frame-ms", arguments.value("--frame-ms"), 10, 655350);
    render.frameCs = (ms + 5) / 10;
  }
  render.labelGiven = arguments.has("--label");
  render.label = arguments.value("--label");
  render.fontFile = arguments.value("--font");
  render.shapesFile = arguments.value("--shapes");
  render.progress = isatty(STDERR_FILENO) != 0;
  render.timing = timingOption(arguments, command);
  return tellingMemory(render.traFile, [&] { return runRenderCommand(render, std::cerr); });
}

}  // namespace

bool isBatchCommand(const std::string& name) {
  const CommandHelp* help = findCommandHelp(name);
  return help != nullptr && !help->programOptions;
}

int runBatchCommand(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (command == "network") return runNetwork(args);
  if (command == "schedule") return runSchedule(args);
  if (command == "check") return runCheck(args);
  if (command == "stats") return runStats(args);
  if (command == "import") return runImport(args);
  if (command == "report") return runReport(args);
  if (command == "sheets") return runSheets(args);
  if (command == "plan") return runPlan(args);
  return runRender(args);
}

}  // namespace qx
