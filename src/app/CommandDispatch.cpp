#include "app/CommandDispatch.h"

#include <iostream>
#include <new>

#include "app/BatchCommands.h"
#include "app/CommandLine.h"
#include "app/CommandSuggestion.h"
#include "app/ProgramOptions.h"
#include "app/ProgramRun.h"
#include "app/Usage.h"

namespace qx {

int runCommandLine(const std::vector<std::string>& args) {
  const bool command = !args.empty() && isBatchCommand(args[0]);
  try {
    // --help and --version win over everything else on the line, up to a "--".
    for (const std::string& arg : args) {
      if (arg == "--") break;
      if (arg == "--help" || arg == "-h") {
        const CommandHelp* help = args.empty() ? nullptr : findCommandHelp(args[0]);
        std::cout << (help != nullptr ? commandHelpText(*help) : programHelpText());
        return 0;
      }
      if (!command && (arg == "--version" || arg == "-V")) {
        std::cout << "qxrun " << QXRUN_VERSION << '\n';
        return 0;
      }
    }
    if (command) return runBatchCommand(args);
    // A word where a command belongs, which no file name of the program's could be, is most
    // likely a command mistyped.
    if (!args.empty() && args[0] != "view" && args[0].find_first_of("-./") == std::string::npos) {
      const std::string close = closeCommand(args[0]);
      if (!close.empty()) {
        throw UsageError{"unknown command " + args[0] + ": did you mean " + close + "?"};
      }
    }
    if (!args.empty() && args[0] == "view") {
      return runViewerProgram(parseProgramOptions({args.begin() + 1, args.end()}));
    }
    return runProgram(parseProgramOptions(args));
  } catch (const UsageError& error) {
    const bool named = command || (!args.empty() && args[0] == "view");
    return tellUsageError(error.message, named ? args[0] : std::string());
  } catch (const std::bad_alloc&) {
    std::cerr << "qxrun: out of memory\n";
    return 1;
  }
}

}  // namespace qx
