#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A mistake on the command line: told on one line, "qxrun: MESSAGE (see qxrun [COMMAND]
// --help)", and the program ends with status 2. Thrown from anywhere up to the point where
// the program or a command starts to run. It is no std::exception, so that the handlers of
// a run's own failures never take it for one.
struct UsageError {
  std::string message;
};

// Tells `message` on standard error as a usage error of `command` ("" for the program) and
// gives the status it ends with, 2.
int tellUsageError(const std::string& message, const std::string& command = {});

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

// Takes `args` apart from `args[first]` on, knowing the options `known`; an unknown option,
// a switch given a value or an option without its value is a UsageError, which names
// `command` when it is not "".
Arguments parseArguments(const std::vector<std::string>& args, std::size_t first,
                         const std::vector<KnownOption>& known, const std::string& command);

// The options of `command` ("" for the program), from the command table. --help and
// --version are taken before any parsing.
std::vector<KnownOption> commandOptions(std::string_view command);

// The files of `command`, the arguments that are no options, must number from `low` to
// `high`; else a UsageError quotes the command's synopsis.
void requireFiles(const Arguments& arguments, std::size_t low, std::size_t high,
                  const std::string& command);

}  // namespace qx
