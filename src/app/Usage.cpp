#include "app/Usage.h"

#include <cctype>
#include <sstream>

namespace qx {
namespace {

// Where the option texts begin in the help's two columns.
constexpr std::size_t helpTextColumn = 20;
constexpr std::size_t helpWidth = 80;

// The words of `text` (line breaks count as blanks) in lines of at most `width` characters.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::istringstream words{std::string(text)};
  std::string line, word;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void writeEntries(std::ostringstream& out, const std::vector<OptionHelp>& entries) {
  for (const OptionHelp& entry : entries) {
    const std::string form = "  " + std::string(entry.form);
    bool first = true;
    for (const std::string& line : wrap(entry.text, helpWidth - helpTextColumn)) {
      if (first && form.size() + 1 < helpTextColumn) {
        out << form << std::string(helpTextColumn - form.size(), ' ') << line << '\n';
      } else {
        if (first) out << form << '\n';
        out << std::string(helpTextColumn, ' ') << line << '\n';
      }
      first = false;
    }
  }
}

void writeSynopsis(std::ostringstream& out, std::string_view synopsis, bool& first) {
  std::istringstream lines{std::string(synopsis)};
  std::string line;
  bool firstLine = true;
  while (std::getline(lines, line)) {
    if (firstLine) {
      out << (first ? "usage: " : "       ") << line << '\n';
    } else {
      out << "       " << line << '\n';
    }
    firstLine = false;
    first = false;
  }
}

// roff: a backslash is written as \e, and a line must not begin with a dot or a quote.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

std::string roffParagraph(std::string_view text) {
  std::string out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out += "\\&";
    out += roff(line) + '\n';
  }
  return out;
}

void roffEntries(std::ostringstream& out, const std::vector<OptionHelp>& entries) {
  for (const OptionHelp& entry : entries) {
    out << ".TP\n.B " << roff(entry.form) << '\n';
    for (const std::string& line : wrap(entry.text, helpWidth)) out << roffParagraph(line);
  }
}

}  // namespace

std::string programHelpText() {
  std::ostringstream out;
  bool first = true;
  for (const CommandHelp& command : commandHelps()) writeSynopsis(out, command.synopsis, first);
  out << "       qxrun COMMAND --help\n       qxrun --help | --version\n\n";
  for (const std::string& line : wrap(commandHelps().front().summary, helpWidth))
    out << line << '\n';
  out << "\nOptions:\n";
  writeEntries(out, commandHelps().front().options);
  out << "\nCommands (qxrun COMMAND --help tells more):\n";
  std::vector<OptionHelp> summaries;
  for (const CommandHelp& command : commandHelps()) {
    if (command.name.empty()) continue;
    summaries.push_back({command.name, command.brief});
  }
  writeEntries(out, summaries);
  out << '\n';
  for (const std::string& line : wrap(keyScriptHelp, helpWidth)) out << line << '\n';
  out << '\n' << keysHelp().title << ":\n";
  writeEntries(out, keysHelp().entries);
  out << '\n' << exitStatusHelp().title << ":\n";
  writeEntries(out, exitStatusHelp().entries);
  out << "\nBatch commands print one line \"qxrun: FILE[:LINE:COLUMN]: REASON\" on a failure.\n";
  return out.str();
}

std::string commandHelpText(const CommandHelp& command) {
  std::ostringstream out;
  bool first = true;
  writeSynopsis(out, command.synopsis, first);
  out << '\n';
  for (const std::string& line : wrap(command.summary, helpWidth)) out << line << '\n';
  if (!command.options.empty()) {
    out << "\nOptions:\n";
    writeEntries(out, command.options);
  }
  if (command.keys != nullptr) {
    out << '\n' << command.keys->title << ":\n";
    writeEntries(out, command.keys->entries);
  }
  return out.str();
}

std::string manualPage(std::string_view version) {
  std::ostringstream out;
  out << ".TH QXRUN 1 \"\" \"qxrun " << roff(version) << "\" \"User Commands\"\n";
  out << ".SH NAME\nqxrun \\- truck\\-traffic simulation on a regional road network\n";
  out << ".SH SYNOPSIS\n.nf\n";
  for (const CommandHelp& command : commandHelps()) out << roffParagraph(command.synopsis);
  out << "qxrun COMMAND \\-\\-help\nqxrun \\-\\-help | \\-\\-version\n.fi\n";
  out << ".SH DESCRIPTION\n";
  for (const std::string& line : wrap(commandHelps().front().summary, helpWidth)) {
    out << roffParagraph(line);
  }
  out << ".SH OPTIONS\n";
  roffEntries(out, commandHelps().front().options);
  out << ".SH \"KEY SCRIPTS\"\n";
  for (const std::string& line : wrap(keyScriptHelp, helpWidth)) out << roffParagraph(line);
  out << ".SH COMMANDS\n";
  for (const CommandHelp& command : commandHelps()) {
    if (command.name.empty()) continue;
    out << ".SS " << roff(command.name) << "\n.nf\n"
        << roffParagraph(command.synopsis) << ".fi\n.PP\n";
    for (const std::string& line : wrap(command.summary, helpWidth)) out << roffParagraph(line);
    roffEntries(out, command.options);
  }
  for (const HelpSection* section :
       {&keysHelp(), &viewerKeysHelp(), &exitStatusHelp(), &environmentHelp(), &filesHelp()}) {
    std::string title(section->title);
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out << ".SH \"" << title << "\"\n";
    roffEntries(out, section->entries);
  }
  return out.str();
}

}  // namespace qx
