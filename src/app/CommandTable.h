#pragma once

#include <string_view>
#include <vector>

namespace qx {

// The command line's own description, one table: the commands, their options, which take a
// value and what kind, the help texts. The argument parser, `--help` and `COMMAND --help`, the
// manual page and the bash completion are all made from it, so that they never tell different
// stories.

// What an option's value, or a command's file, is: what the completion offers for it.
enum class ValueKind {
  none,       // a switch, or a key or status entry
  text,       // free text or a number: nothing to offer
  file,       // any file
  directory,  // a directory
  choice,     // one of the option's choices
};

struct OptionHelp {
  std::string_view form;  // "--data DIR"
  std::string_view text;  // one paragraph; the help wraps it
  ValueKind value = ValueKind::none;
  std::vector<std::string_view> choices = {};  // for ValueKind::choice; the first is the default
};

struct HelpSection;

struct CommandHelp {
  std::string_view name;      // "network"; empty for the program itself
  std::string_view brief;     // a few words, for the list of commands
  std::string_view synopsis;  // one or more lines, each without "usage:"
  std::string_view summary;   // one paragraph; the help wraps it
  std::vector<OptionHelp> options;
  const HelpSection* keys = nullptr;  // the keys it takes, listed after the options
  // The files it takes in order, by extension in capitals ("NET"), "*" for any file; one
  // ending in "..." repeats. Empty for none.
  std::vector<std::string_view> files = {};
  bool programOptions = false;  // it takes the program's options as its own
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

// The option name of `option` ("--data" of "--data DIR", "--help" of "-h, --help").
std::string_view optionName(const OptionHelp& option);

// The keys the program takes, the viewer's keys, the exit statuses, the environment and
// the files.
const HelpSection& keysHelp();
const HelpSection& viewerKeysHelp();
const HelpSection& exitStatusHelp();
const HelpSection& environmentHelp();
const HelpSection& filesHelp();

// The help's paragraph on key scripts.
inline constexpr std::string_view keyScriptHelp =
    "Key scripts: each character is a key press; a line feed is Enter; {Enter} {Esc} "
    "{Backspace} {Tab} {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del} "
    "{F1}..{F10} {BackTab} {Break} name keys, {{ is \"{\", {wait SECONDS} lets time pass, "
    "{snap NAME} writes NAME.txt, NAME.json and NAME.png.";

}  // namespace qx
