#include "app/Completion.h"

#include <sstream>
#include <string_view>

#include "app/Usage.h"

namespace qx {
namespace {

// The part that does not depend on the table: the data files of one extension.
constexpr std::string_view filesFunction = R"(_qxrun_files() {
  # $1: the extension (NET, TRA or CSV); files of that extension in any case, and directories.
  local IFS=$'\n' ext=$1
  local -a found
  mapfile -t found < <(compgen -f -- "$cur")
  local f
  for f in "${found[@]}"; do
    if [[ -d $f ]]; then
      COMPREPLY+=("$f/")
    elif [[ ${f^^} == *."$ext" ]]; then
      COMPREPLY+=("$f")
    fi
  done
  compopt -o nospace 2>/dev/null
}
)";

constexpr std::string_view wordsStart = R"(
_qxrun() {
  local cur prev command
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  # --opt=value: bash splits the word at the "=".
  if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  fi
  command=""
  if [[ $COMP_CWORD -gt 1 ]]; then
    case ${COMP_WORDS[1]} in
)";

// After the table's part: the value of the option before the cursor, an option, a command or
// the next data file.
constexpr std::string_view wordsEnd = R"(
  case $value in
    "") ;;
    :text) return ;;
    :file)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    :directory)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    *)
      mapfile -t COMPREPLY < <(compgen -W "$value" -- "$cur")
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi

  if [[ -z $command && $COMP_CWORD -eq 1 ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
  fi
  # The data files so far: the words that are neither the command, nor an option, nor an
  # option's value.
  local count=0 i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ $i -eq 1 && -n $command ]] && continue
    case ${COMP_WORDS[i]} in
      -*)
        if [[ " $valued " == *" ${COMP_WORDS[i]} "* ]]; then
          if [[ ${COMP_WORDS[i + 1]} == = ]]; then ((i += 2)); else ((i++)); fi
        fi
        continue
        ;;
    esac
    ((count++))
  done
  # The kind of the next one; a kind ending in "..." repeats.
  local -a kinds
  read -r -a kinds <<<"$files"
  local kind=""
  if ((count < ${#kinds[@]})); then
    kind=${kinds[count]}
  elif ((${#kinds[@]} > 0)) && [[ ${kinds[-1]} == *... ]]; then
    kind=${kinds[-1]}
  fi
  kind=${kind%...}
  case $kind in
    "") ;;
    "*") mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    *) _qxrun_files "$kind" ;;
  esac
}

complete -F _qxrun qxrun
)";

std::string joined(const std::vector<std::string_view>& words, std::string_view between) {
  std::string text;
  for (std::string_view word : words) {
    if (!text.empty()) text += between;
    text += word;
  }
  return text;
}

// One command's part of the table: its options, those that take a value, its files and what
// the option before the cursor takes.
void writeCommand(std::ostream& out, std::string_view pattern, const CommandHelp& command,
                  const CommandHelp& options) {
  std::vector<std::string_view> names, valued;
  bool help = false;
  for (const OptionHelp& option : options.options) {
    const std::string_view name = optionName(option);
    names.push_back(name);
    if (name == "--help") help = true;
    if (option.value != ValueKind::none) valued.push_back(name);
  }
  if (!help) names.push_back("--help");
  out << "    " << pattern << ")\n"
      << "      options=\"" << joined(names, " ") << "\"\n"
      << "      valued=\"" << joined(valued, " ") << "\"\n"
      << "      files=\"" << joined(command.files, " ") << "\"\n";
  // Options with the same kind of value share one line.
  std::vector<std::pair<std::string, std::vector<std::string_view>>> cases;
  for (const OptionHelp& option : options.options) {
    std::string value;
    switch (option.value) {
      case ValueKind::none:
        continue;
      case ValueKind::text:
        value = ":text";
        break;
      case ValueKind::file:
        value = ":file";
        break;
      case ValueKind::directory:
        value = ":directory";
        break;
      case ValueKind::choice:
        value = joined(option.choices, " ");
        break;
    }
    bool added = false;
    for (auto& [kind, list] : cases) {
      if (kind == value) {
        list.push_back(optionName(option));
        added = true;
      }
    }
    if (!added) cases.push_back({value, {optionName(option)}});
  }
  out << "      case $prev in\n";
  for (const auto& [kind, list] : cases) {
    out << "        " << joined(list, " | ") << ") value=\"" << kind << "\" ;;\n";
  }
  out << "      esac\n"
      << "      ;;\n";
}

}  // namespace

std::string completionScript() {
  const std::vector<CommandHelp>& commands = commandHelps();
  const CommandHelp& program = commands.front();
  std::vector<std::string_view> names;
  for (const CommandHelp& command : commands) {
    if (!command.name.empty()) names.push_back(command.name);
  }
  std::ostringstream out;
  out << "# bash completion for qxrun, made from its command table: commands, options, the values\n"
         "# of options with a fixed set, and data files by their extension (.NET first, then\n"
         "# .TRA, in any letter case).\n\n"
      << filesFunction << wordsStart << "      " << joined(names, " | ")
      << ") command=${COMP_WORDS[1]} ;;\n"
      << "    esac\n"
      << "  fi\n\n"
      << "  local commands=\"" << joined(names, " ") << "\"\n"
      << "  # What the command takes: its options, those of them that take a value, its data "
         "files\n"
      << "  # in order, and what the option before the cursor takes (\"\" when it is no option).\n"
      << "  local options valued files value=\"\"\n"
      << "  case $command in\n";
  for (const CommandHelp& command : commands) {
    if (command.name.empty()) continue;
    writeCommand(out, command.name, command, command.programOptions ? program : command);
  }
  writeCommand(out, "*", program, program);
  out << "  esac\n" << wordsEnd;
  return out.str();
}

}  // namespace qx
