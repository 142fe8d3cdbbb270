// qxrun: the truck-traffic simulation. Parses the command line, picks a host and runs the
// program, or runs one of the batch commands.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandSuggestion.h"
#include "app/Usage.h"
#include "base/Failure.h"
#include "base/FailureLine.h"
#include "base/Printable.h"
#include "batch/Batch.h"
#include "console/TextConsole.h"
#include "files/KernelFiles.h"
#include "files/OutputFile.h"
#include "files/OutputOverInput.h"
#include "headless/HeadlessHost.h"
#include "headless/KeyScript.h"
#include "host/HostModule.h"
#include "import/Import.h"
#include "program/Program.h"
#include "viewer/ViewerCommand.h"

namespace {

namespace fs = std::filesystem;

struct UsageError {
  std::string message;
};

int usageError(const std::string& message, const std::string& command = {}) {
  std::cerr << "qxrun: " << qx::printable(message) << " (see qxrun "
            << (command.empty() ? "" : command + " ") << "--help)\n";
  return 2;
}

// One option a command takes: `--name`, with a value or as a switch.
struct KnownOption {
  std::string_view name;
  bool takesValue;
};

// A command line taken apart: option values by name (the last one given counts), switches,
// and the other arguments in order. "--name=value" and "--name value" are the same; "--"
// makes every argument after it an ordinary one.
struct Arguments {
  std::map<std::string, std::string, std::less<>> values;
  std::set<std::string, std::less<>> switches;
  std::vector<std::string> others;

  bool has(std::string_view name) const {
    return switches.count(name) != 0 || values.count(name) != 0;
  }
  std::string value(std::string_view name, std::string fallback = {}) const {
    auto found = values.find(name);
    return found != values.end() ? found->second : fallback;
  }
};

Arguments parseArguments(const std::vector<std::string>& args, std::size_t first,
                         const std::vector<KnownOption>& known, const std::string& command) {
  Arguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      parsed.others.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
    }
    const KnownOption* option = nullptr;
    for (const KnownOption& candidate : known) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) {
      throw UsageError{"unknown option " + name + (command.empty() ? "" : " for " + command)};
    }
    if (!option->takesValue) {
      if (inlineValue) throw UsageError{"option " + name + " takes no value"};
      parsed.switches.insert(name);
    } else if (inlineValue) {
      parsed.values[name] = *inlineValue;
    } else {
      if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
      parsed.values[name] = args[++i];
    }
  }
  return parsed;
}

int wholeNumberOption(const std::string& name, const std::string& text, int low, int high) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    if (used == text.size() && value >= low && value <= high) return value;
  } catch (const std::exception&) {
  }
  throw UsageError{name + " takes a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high)};
}

// The options of `command` ("" for the program), from the command table. --help and
// --version are taken before any parsing.
std::vector<KnownOption> commandOptions(std::string_view command) {
  const qx::CommandHelp* help =
      command.empty() ? &qx::commandHelps().front() : qx::findCommandHelp(command);
  std::vector<KnownOption> known;
  if (help == nullptr) return known;
  for (const qx::OptionHelp& option : help->options) {
    const std::string_view name = qx::optionName(option);
    if (name == "--help" || name == "--version") continue;
    known.push_back({name, option.value != qx::ValueKind::none});
  }
  return known;
}

// The value of `command`'s option `name`, which must be one of its choices in the command
// table (the first is the default).
std::string choiceOption(const Arguments& arguments, std::string_view command,
                         std::string_view name) {
  const qx::CommandHelp* help =
      command.empty() ? &qx::commandHelps().front() : qx::findCommandHelp(command);
  std::vector<std::string> allowed;
  for (const qx::OptionHelp& option : help->options) {
    if (qx::optionName(option) != name) continue;
    allowed.assign(option.choices.begin(), option.choices.end());
  }
  const std::string value = arguments.value(name, allowed.front());
  for (const std::string& choice : allowed) {
    if (value == choice) return value;
  }
  std::string list;
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == allowed.size() ? " or " : ", ") + allowed[i];
  }
  throw UsageError{std::string(name) + " takes " + list};
}

// A number from `low` to `high` (both included), written as a decimal.
float numberOption(const std::string& name, const std::string& text, float low, float high) {
  try {
    std::size_t used = 0;
    const float value = std::stof(text, &used);
    if (used == text.size() && value >= low && value <= high) return value;
  } catch (const std::exception&) {
  }
  throw UsageError{name + " takes a number from " + qx::shortestForm(low) + " to " +
                   qx::shortestForm(high)};
}

// --origin LON,LAT and --km-per-unit K: where the map lies on the Earth, or none.
std::optional<qx::EarthPlacement> placementOption(const Arguments& arguments) {
  if (!arguments.has("--origin")) return std::nullopt;
  const auto lonLat = qx::parseLonLat(arguments.value("--origin"));
  if (!lonLat) {
    throw UsageError{
        "--origin takes LON,LAT in degrees (longitude -180 to 180, latitude -89 to 89)"};
  }
  qx::EarthPlacement placement;
  placement.originLon = lonLat->first;
  placement.originLat = lonLat->second;
  if (arguments.has("--km-per-unit")) {
    placement.kmPerUnit =
        numberOption("--km-per-unit", arguments.value("--km-per-unit"), 0.001f, 100);
  }
  return placement;
}

struct Options {
  std::string ui = "auto";
  std::string dataDirectory = ".";
  bool dataGiven = false;
  std::string keysFile;
  bool keysGiven = false;
  std::string snapDirectory = ".";
  std::string logFile;
  std::string fontFile;
  bool strict = false;
  qx::HostOptions host;
  std::vector<std::string> files;  // the viewer's network and traffic files
};

// The whole key script, read in blocks into one text of its own size.
std::string readScript(const std::string& file) {
  std::FILE* in = stdin;
  if (file != "-") {
    // A directory opens like a file but reads as nothing, which would pass for an empty script.
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
      throw UsageError{"cannot read the key script " + file + ": it is a directory"};
    }
    in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) throw UsageError{"cannot read the key script " + file};
    if (qx::isKernelFile(fileno(in))) {
      std::fclose(in);
      throw UsageError{"cannot read the key script " + file + ": not a regular file"};
    }
  }
  std::string text;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (failed) throw UsageError{"cannot read the key script " + file};
  text.shrink_to_fit();
  return text;
}

// The log must not be one of the snapshot files, or each would destroy the other.
void refuseLogAmongSnapshots(const Options& options, const qx::KeyScript& script) {
  if (options.logFile.empty()) return;
  const std::filesystem::path log(options.logFile);
  const std::filesystem::path logDirectory = log.has_parent_path() ? log.parent_path() : ".";
  if (!qx::sameOutputFile((logDirectory / "x").string(),
                          (std::filesystem::path(options.snapDirectory) / "x").string())) {
    return;
  }
  const std::string logName = log.filename().string();
  auto refuseSnapshot = [&](const std::string& name) {
    for (const char* extension : {".txt", ".json", ".png"}) {
      if (logName == name + extension) {
        throw UsageError{"--log " + options.logFile + " is also the snapshot " + name + extension};
      }
    }
  };
  refuseSnapshot("final");
  script.forEachStep([&](const qx::ScriptStep& step) {
    if (step.type == qx::ScriptStep::Type::snap) refuseSnapshot(step.text);
  });
}

// Neither the log nor a snapshot may replace a file the run reads: the key script, the font,
// the viewer's region or the program's regions 1 and 2 in the data directory.
void refuseOutputsOverInputs(const Options& options, const qx::KeyScript& script) {
  std::vector<qx::InputFile> inputs;
  if (options.keysFile != "-") inputs.push_back(qx::plainInput(options.keysFile));
  if (!options.fontFile.empty()) inputs.push_back(qx::plainInput(options.fontFile));
  const qx::DataDirectory data(options.dataDirectory);
  for (const std::string& file : options.files) inputs.push_back(qx::dataInput(file, data));
  if (options.files.empty()) {
    for (const char* file : {"AFRICA.NET", "AFRICA.TRA", "ASIA.NET", "ASIA.TRA"}) {
      inputs.push_back(qx::dataInput(file, data));
    }
  }
  std::vector<std::string> outputs;
  if (!options.logFile.empty()) outputs.push_back(options.logFile);
  auto addSnapshot = [&](const std::string& name) {
    for (const char* extension : {".txt", ".json", ".png"}) {
      outputs.push_back((fs::path(options.snapDirectory) / (name + extension)).string());
    }
  };
  addSnapshot("final");
  script.forEachStep([&](const qx::ScriptStep& step) {
    if (step.type == qx::ScriptStep::Type::snap) addSnapshot(step.text);
  });
  if (const auto clash = qx::outputOverInput(outputs, inputs)) throw UsageError{*clash};
}

void requireFiles(const Arguments& arguments, std::size_t low, std::size_t high,
                  const std::string& command) {
  const std::size_t count = arguments.others.size();
  if (count >= low && count <= high) return;
  const qx::CommandHelp* help = qx::findCommandHelp(command);
  // The synopsis on one line: a usage error is one line.
  std::string synopsis;
  for (std::size_t i = 0; i < help->synopsis.size(); ++i) {
    if (help->synopsis[i] != '\n') {
      synopsis += help->synopsis[i];
      continue;
    }
    while (i + 1 < help->synopsis.size() && help->synopsis[i + 1] == ' ') ++i;
    synopsis += ' ';
  }
  throw UsageError{command + (count < low ? " needs more files: " : " takes fewer files: ") +
                   synopsis};
}

// A command whose memory runs out after its files have loaded (writing an export, the
// frames, the page) fails as the data that needed it: `file`, the last file named.
template <typename Command>
int tellingMemory(const std::string& file, Command command) {
  try {
    return command();
  } catch (const std::bad_alloc&) {
    qx::printFailure(std::cerr, qx::Failure(qx::FailureKind::outOfMemory, "out of memory", file),
                     file);
    return 1;
  }
}

int runBatch(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (command == "network") {
    const Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
    requireFiles(arguments, 1, 1, command);
    const bool geojson = choiceOption(arguments, command, "--format") == "geojson";
    const auto placement = placementOption(arguments);
    if ((placement || arguments.has("--km-per-unit")) && !geojson) {
      throw UsageError{"--origin and --km-per-unit go with --format geojson"};
    }
    if (arguments.has("--km-per-unit") && !placement) {
      throw UsageError{"--km-per-unit goes with --origin"};
    }
    return tellingMemory(arguments.others[0], [&] {
      return qx::runNetworkCommand(arguments.others[0], std::cout, std::cerr, geojson,
                                   placement ? &*placement : nullptr);
    });
  }
  if (command == "schedule") {
    const Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
    requireFiles(arguments, 2, 2, command);
    qx::ScheduleOptions options;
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
    return tellingMemory(arguments.others[1], [&] {
      return qx::runScheduleCommand(arguments.others[0], arguments.others[1], std::cout, std::cerr,
                                    options);
    });
  }
  if (command == "check") {
    const Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
    requireFiles(arguments, 1, 2, command);
    qx::CheckOptions options;
    options.json = choiceOption(arguments, command, "--format") == "json";
    options.strict = arguments.has("--strict");
    return tellingMemory(arguments.others.back(), [&] {
      return qx::runCheckCommand(arguments.others[0],
                                 arguments.others.size() == 2 ? &arguments.others[1] : nullptr,
                                 std::cout, std::cerr, options);
    });
  }
  if (command == "stats") {
    const Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
    requireFiles(arguments, 2, static_cast<std::size_t>(-1), command);
    qx::StatsOptions options;
    const std::string format = choiceOption(arguments, command, "--format");
    if (format == "json") options.format = qx::StatsOptions::Format::json;
    if (format == "csv") options.format = qx::StatsOptions::Format::csv;
    return tellingMemory(arguments.others.back(), [&] {
      return qx::runStatsCommand(arguments.others[0],
                                 {arguments.others.begin() + 1, arguments.others.end()}, std::cout,
                                 std::cerr, options);
    });
  }
  if (command == "import") {
    const Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
    requireFiles(arguments, 1, 1, command);
    qx::ImportOptions import;
    import.inFile = arguments.others[0];
    import.outFile = arguments.value("--out");
    if (import.outFile.empty()) throw UsageError{"import needs --out FILE.NET"};
    if (arguments.has("--km-per-unit")) {
      import.kmPerUnit =
          numberOption("--km-per-unit", arguments.value("--km-per-unit"), 0.001f, 100);
    }
    if (arguments.has("--speed-class")) {
      import.speedClass = static_cast<float>(
          wholeNumberOption("--speed-class", arguments.value("--speed-class"), 1, 5));
    }
    if (arguments.has("--speeds")) {
      const std::string text = arguments.value("--speeds");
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
    import.factory = arguments.value("--factory");
    import.placement = placementOption(arguments);
    return tellingMemory(import.inFile,
                         [&] { return qx::runImportCommand(import, std::cout, std::cerr); });
  }
  if (command == "report") {
    const Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
    requireFiles(arguments, 2, static_cast<std::size_t>(-1), command);
    qx::ReportOptions report;
    report.netFile = arguments.others[0];
    report.traFiles.assign(arguments.others.begin() + 1, arguments.others.end());
    report.outFile = arguments.value("--out");
    if (report.outFile.empty()) throw UsageError{"report needs --out FILE.html"};
    report.labelGiven = arguments.has("--label");
    report.label = arguments.value("--label");
    return tellingMemory(report.traFiles.back(),
                         [&] { return qx::runReportCommand(report, std::cerr); });
  }
  if (command == "plan") {
    const Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
    requireFiles(arguments, 2, 2, command);
    qx::PlanOptions plan;
    plan.netFile = arguments.others[0];
    plan.collectionFile = arguments.others[1];
    plan.outFile = arguments.value("--out");
    if (plan.outFile.empty()) throw UsageError{"plan needs --out FILE.TRA"};
    if (!arguments.has("--capacity")) throw UsageError{"plan needs --capacity C"};
    plan.capacity = arguments.value("--capacity");
    if (arguments.has("--trucks")) {
      plan.trucks = wholeNumberOption("--trucks", arguments.value("--trucks"), 1, 87);
    }
    plan.start = arguments.value("--start", plan.start);
    plan.labelGiven = arguments.has("--label");
    plan.label = arguments.value("--label");
    plan.objective = choiceOption(arguments, command, "--objective");
    plan.json = choiceOption(arguments, command, "--format") == "json";
    return tellingMemory(plan.collectionFile,
                         [&] { return qx::runPlanCommand(plan, std::cout, std::cerr); });
  }
  // render
  const Arguments arguments = parseArguments(args, 1, commandOptions(command), command);
  requireFiles(arguments, 2, 2, command);
  qx::RenderOptions render;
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
  render.progress = isatty(STDERR_FILENO) != 0;
  return tellingMemory(render.traFile, [&] { return qx::runRenderCommand(render, std::cerr); });
}

Options parseOptions(const std::vector<std::string>& args) {
  const Arguments arguments = parseArguments(args, 0, commandOptions(""), {});
  Options options;
  options.files = arguments.others;
  options.ui = choiceOption(arguments, "", "--ui");
  options.dataGiven = arguments.has("--data");
  options.dataDirectory = arguments.value("--data", ".");
  options.keysGiven = arguments.has("--keys");
  options.keysFile = arguments.value("--keys");
  options.snapDirectory = arguments.value("--snap-dir", ".");
  options.logFile = arguments.value("--log");
  options.fontFile = arguments.value("--font");
  options.strict = arguments.has("--strict");
  if (arguments.has("--scale")) {
    options.host.scale = wholeNumberOption("--scale", arguments.value("--scale"), 1, 16);
  }
  options.host.fullscreen = arguments.has("--fullscreen");
  if (arguments.has("--size")) {
    const std::string size = arguments.value("--size");
    const std::size_t cross = size.find('x');
    const auto bad = [] {
      return UsageError{"--size takes WIDTHxHEIGHT, each a whole number from 64 to 8192"};
    };
    if (cross == std::string::npos) throw bad();
    try {
      options.host.snapWidth = wholeNumberOption("--size", size.substr(0, cross), 64, 8192);
      options.host.snapHeight = wholeNumberOption("--size", size.substr(cross + 1), 64, 8192);
    } catch (const UsageError&) {
      throw bad();
    }
    if (!arguments.has("--keys")) {
      throw UsageError{"--size sizes the pictures of a key script's snapshots: it needs --keys"};
    }
  }
  options.host.mute = arguments.has("--mute");
  if (arguments.has("--graphics")) {
    options.host.graphics = choiceOption(arguments, "", "--graphics");
  }
  // A key script runs without a screen: a window or terminal asked for by name would be
  // ignored, so both are refused rather than silently dropped.
  if (options.keysGiven) {
    if (options.ui == "window" || options.ui == "terminal") {
      throw UsageError{"--keys runs without a screen: it cannot go with --ui " + options.ui};
    }
    options.ui = "headless";
  } else if (options.ui == "headless") {
    throw UsageError{"--ui headless needs --keys FILE, the key script to run"};
  }
  return options;
}

// The installed sample regions: share/qxrun beside the program's bin directory.
std::optional<qx::DataDirectory> installedSamples() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const fs::path samples = program.parent_path().parent_path() / "share" / "qxrun";
  if (!fs::is_directory(samples, error)) return std::nullopt;
  return qx::DataDirectory(samples);
}

std::unique_ptr<qx::Host> makeInteractiveHost(const Options& options) {
  std::string why;
  if (options.ui == "window" || options.ui == "auto") {
#ifdef QXRUN_HAVE_WINDOW
    bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (display || options.ui == "window") {
      if (auto host = qx::loadHostModule("window", options.host, why)) return host;
    }
#else
    why = "this qxrun was built without the window";
#endif
    if (options.ui == "window") {
      std::cerr << "qxrun: cannot open the window: " << qx::printable(why) << '\n';
      return nullptr;
    }
  }
  if (options.ui == "terminal" || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    if (auto host = qx::loadHostModule("terminal", options.host, why)) return host;
    std::cerr << "qxrun: cannot use the terminal: " << qx::printable(why) << '\n';
    return nullptr;
  }
  std::cerr << "qxrun: no display and no terminal here: use --keys FILE for a scripted run\n";
  return nullptr;
}

// The screen font, or nullopt with the reason told.
std::optional<qx::Font> screenFont(const Options& options) {
  try {
    return qx::Font::loadScreenFont(options.fontFile);
  } catch (const qx::FontError& error) {
    std::cerr << "qxrun: " << qx::printable(error.what()) << '\n';
    return std::nullopt;
  }
}

// The host that the options ask for; nullptr when none can be had (the reason is told).
std::unique_ptr<qx::Host> makeHost(const Options& options) {
  if (options.ui != "headless") return makeInteractiveHost(options);
  std::error_code error;
  fs::create_directories(options.snapDirectory, error);
  if (!fs::is_directory(options.snapDirectory, error)) {
    throw UsageError{"cannot make the snapshot directory " + options.snapDirectory};
  }
  qx::KeyScript script;
  try {
    script = qx::KeyScript(readScript(options.keysFile));
  } catch (const qx::KeyScriptError& error) {
    throw UsageError{"key script " + options.keysFile + ": " + error.what()};
  }
  refuseLogAmongSnapshots(options, script);
  refuseOutputsOverInputs(options, script);
  try {
    auto host = std::make_unique<qx::HeadlessHost>(std::move(script), options.snapDirectory,
                                                   options.logFile);
    host->setSnapshotSize(options.host.snapWidth, options.host.snapHeight);
    return host;
  } catch (const std::exception& error) {
    throw UsageError{error.what()};
  }
}

int runViewerProgram(const Options& options) {
  if (options.files.size() != 2) throw UsageError{"view takes two files: NETFILE TRAFILE"};
  std::optional<qx::Font> font = screenFont(options);
  if (!font) return 2;
  auto region = std::make_unique<qx::ViewerRegion>();
  if (!qx::loadViewerRegion(options.files[0], options.files[1],
                            qx::DataDirectory(options.dataDirectory), *region, std::cerr)) {
    return 1;
  }
  std::unique_ptr<qx::Host> host = makeHost(options);
  if (!host) return 2;
  auto display = std::make_unique<qx::Display>();
  display->graphics.setFont(&*font);
  try {
    qx::runViewer(*display, *host, *region);
  } catch (const std::bad_alloc&) {
    qx::printFailure(std::cerr,
                     qx::Failure(qx::FailureKind::outOfMemory, "out of memory", options.files[1]),
                     options.files[1]);
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "qxrun: " << qx::printable(error.what()) << '\n';
    return 1;
  }
  return 0;
}

int runProgram(const Options& options) {
  if (!options.files.empty()) {
    // Two files ending in .NET and .TRA open the viewer on them.
    if (options.files.size() == 2 && qx::hasExtension(options.files[0], ".NET") &&
        qx::hasExtension(options.files[1], ".TRA")) {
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
  std::optional<qx::Font> font = screenFont(options);
  if (!font) return 2;
  const bool scripted = options.ui == "headless";
  std::unique_ptr<qx::Host> host = makeHost(options);
  if (!host) return 2;

  auto display = std::make_unique<qx::Display>();
  display->graphics.setFont(&*font);
  qx::TextConsole console(*display, *host);
  qx::Program program(console, qx::DataDirectory(options.dataDirectory),
                      options.dataGiven ? std::nullopt : installedSamples());
  try {
    program.run();
    host->finish(*display);
  } catch (const std::bad_alloc&) {
    std::cerr << "qxrun: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "qxrun: " << qx::printable(error.what()) << '\n';
    return 1;
  }
  // A scripted run has told each failure as it came; after a window or a terminal has been
  // given back, they are told here, where they can still be read.
  if (!scripted) {
    for (const std::string& failure : program.failures()) {
      std::cerr << "qxrun: " << qx::printable(failure) << '\n';
    }
  }
  return options.strict && !program.failures().empty() ? 1 : 0;
}

// A batch command: one of the table's commands other than the viewer, which takes the
// program's options.
bool isCommand(const std::string& name) {
  const qx::CommandHelp* help = qx::findCommandHelp(name);
  return help != nullptr && !help->programOptions;
}

int runCommandLine(const std::vector<std::string>& args) {
  const bool command = !args.empty() && isCommand(args[0]);
  try {
    // --help and --version win over everything else on the line, up to a "--".
    for (const std::string& arg : args) {
      if (arg == "--") break;
      if (arg == "--help" || arg == "-h") {
        const qx::CommandHelp* help = args.empty() ? nullptr : qx::findCommandHelp(args[0]);
        std::cout << (help != nullptr ? qx::commandHelpText(*help) : qx::programHelpText());
        return 0;
      }
      if (!command && (arg == "--version" || arg == "-V")) {
        std::cout << "qxrun " << QXRUN_VERSION << '\n';
        return 0;
      }
    }
    if (command) return runBatch(args);
    // A word where a command belongs, which no file name of the program's could be, is most
    // likely a command mistyped.
    if (!args.empty() && args[0] != "view" && args[0].find_first_of("-./") == std::string::npos) {
      const std::string close = qx::closeCommand(args[0]);
      if (!close.empty()) {
        throw UsageError{"unknown command " + args[0] + ": did you mean " + close + "?"};
      }
    }
    if (!args.empty() && args[0] == "view") {
      return runViewerProgram(parseOptions({args.begin() + 1, args.end()}));
    }
    return runProgram(parseOptions(args));
  } catch (const UsageError& error) {
    const bool named = command || (!args.empty() && args[0] == "view");
    return usageError(error.message, named ? args[0] : std::string());
  } catch (const std::bad_alloc&) {
    std::cerr << "qxrun: out of memory\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Standard output goes through a buffer that remembers why a write failed: output that did
  // not arrive (a full disk, a closed pipe) is a failure, said once at the end.
  qx::DescriptorOutputBuffer standardOutput(STDOUT_FILENO);
  std::streambuf* previous = std::cout.rdbuf(&standardOutput);
  int status = runCommandLine(args);
  std::cout.flush();
  std::cout.rdbuf(previous);
  if (standardOutput.error() != 0) {
    std::cerr << "qxrun: standard output: " << qx::systemReason(standardOutput.error()) << '\n';
    if (status == 0) status = 1;
  }
  return status;
}
