#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The command line's own description: what `--help` and `COMMAND --help` print and what
// the manual page is made from, so that the two never tell different stories.

struct OptionHelp {
  std::string_view form;  // "--data DIR"
  std::string_view text;  // one paragraph; the help wraps it
};

struct HelpSection;

struct CommandHelp {
  std::string_view name;      // "network"; empty for the program itself
  std::string_view brief;     // a few words, for the list of commands
  std::string_view synopsis;  // one or more lines, each without "usage:"
  std::string_view summary;   // one paragraph; the help wraps it
  std::vector<OptionHelp> options;
  const HelpSection* keys = nullptr;  // the keys it takes, listed after the options
};

// A titled list of entries, such as the keys or the exit statuses.
struct HelpSection {
  std::string_view title;
  std::vector<OptionHelp> entries;
};

// The program itself, then each command in the order of the usage lines.
const std::vector<CommandHelp>& commandHelps();
// The command `name`, or nullptr.
const CommandHelp* findCommandHelp(std::string_view name);

// The keys the program takes, the viewer's keys, the exit statuses, the environment and
// the files.
const HelpSection& keysHelp();
const HelpSection& viewerKeysHelp();
const HelpSection& exitStatusHelp();
const HelpSection& environmentHelp();
const HelpSection& filesHelp();

// `qxrun --help`: every usage line, the program's options, the keys and the exit statuses.
std::string programHelpText();
// `qxrun COMMAND --help`.
std::string commandHelpText(const CommandHelp& command);
// The manual page qxrun(1) in roff, from the same texts plus the environment and files.
std::string manualPage(std::string_view version);

}  // namespace qx
