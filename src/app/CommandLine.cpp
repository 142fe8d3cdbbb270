#include "app/CommandLine.h"

#include <iostream>
#include <optional>

#include "app/Usage.h"
#include "base/Printable.h"

namespace qx {

int tellUsageError(const std::string& message, const std::string& command) {
  std::cerr << "qxrun: " << printable(message) << " (see qxrun "
            << (command.empty() ? "" : command + " ") << "--help)\n";
  return 2;
}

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

std::vector<KnownOption> commandOptions(std::string_view command) {
  const CommandHelp* help = command.empty() ? &commandHelps().front() : findCommandHelp(command);
  std::vector<KnownOption> known;
  if (help == nullptr) return known;
  for (const OptionHelp& option : help->options) {
    const std::string_view name = optionName(option);
    if (name == "--help" || name == "--version") continue;
    known.push_back({name, option.value != ValueKind::none});
  }
  return known;
}

void requireFiles(const Arguments& arguments, std::size_t low, std::size_t high,
                  const std::string& command) {
  const std::size_t count = arguments.others.size();
  if (count >= low && count <= high) return;
  const CommandHelp* help = findCommandHelp(command);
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

}  // namespace qx
