#include "app/OutputClashes.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "files/DataDirectory.h"
#include "files/OutputFile.h"
#include "files/OutputOverInput.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// The log must not be one of the snapshot files, or each would destroy the other.
void refuseLogAmongSnapshots(const ProgramOptions& options, const KeyScript& script) {
  if (options.logFile.empty()) return;
  const fs::path log(options.logFile);
  const fs::path logDirectory = log.has_parent_path() ? log.parent_path() : ".";
  if (!sameOutputFile((logDirectory / "x").string(),
                      (fs::path(options.snapDirectory) / "x").string())) {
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
  script.forEachStep([&](const ScriptStep& step) {
    if (step.type == ScriptStep::Type::snap) refuseSnapshot(step.text);
  });
}

// Neither the log nor a snapshot may replace a file the run reads: the key script, the font,
// the viewer's region and its shapes, or the program's regions 1 and 2 in the data directory.
void refuseOutputsOverInputs(const ProgramOptions& options, const KeyScript& script) {
  std::vector<InputFile> inputs;
  if (options.keysFile != "-") inputs.push_back(plainInput(options.keysFile));
  if (!options.fontFile.empty()) inputs.push_back(plainInput(options.fontFile));
  if (!options.shapesFile.empty()) inputs.push_back(plainInput(options.shapesFile));
  const DataDirectory data(options.dataDirectory);
  for (const std::string& file : options.files) inputs.push_back(dataInput(file, data));
  if (options.files.empty()) {
    for (const char* file : {"AFRICA.NET", "AFRICA.TRA", "ASIA.NET", "ASIA.TRA"}) {
      inputs.push_back(dataInput(file, data));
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
  script.forEachStep([&](const ScriptStep& step) {
    if (step.type == ScriptStep::Type::snap) addSnapshot(step.text);
  });
  if (const auto clash = outputOverInput(outputs, inputs)) throw UsageError{*clash};
}

}  // namespace

void refuseOutputClashes(const ProgramOptions& options, const KeyScript& script) {
  refuseLogAmongSnapshots(options, script);
  refuseOutputsOverInputs(options, script);
}

}  // namespace qx
