/*
 * Runs the generated bash completion in a real bash and compares what it offers with what each
 * command takes. The helper completions writes the script and a driver into a temporary directory,
 * sets COMP_WORDS and COMP_CWORD as bash does, calls _qxrun and reads COMPREPLY back, one word per
 * line. Results are sets, so order and repeats do not count. Options and choices are expected
 * straight from the command table, while the cases for data files are written out by hand. Both
 * bash and timeout must be installed.
 */
#include "app/Completion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "app/Usage.h"

namespace {

using Words = std::set<std::string>;

// What the completion offers for the last of `words`, run by bash in `directory` with the
// script made from the command table.
Words completions(const qx::test::TempDirectory& directory, const std::vector<std::string>& words) {
  const std::string script = directory.write("qxrun.bash", qx::completionScript()).string();
  std::string line = ". '" + script + "'\nCOMP_WORDS=(";
  // The single quotes keep an empty last word as a word of its own, which stands for a cursor
  // after a blank. A word that itself contains a single quote would break the line.
  for (const std::string& word : words) line.append(" '").append(word).append("'");
  // The count is tested before printing, since printf without arguments would still print an empty
  // line and so offer an empty word.
  line +=
      " )\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_qxrun\n"
      "((${#COMPREPLY[@]})) && printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const std::string driver = directory.write("driver.bash", line).string();
  const std::string command =
      "cd '" + directory.path().string() + "' && timeout 10 bash '" + driver + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  Words offered;
  // EXPECT_NE records the failure but goes on, so this return keeps fread from a null stream.
  if (pipe == nullptr) return offered;
  std::string output;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) {
    output.append(block, got);
  }
  ::pclose(pipe);
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\n', start);
    offered.insert(output.substr(start, end - start));
    start = end == output.npos ? output.size() : end + 1;
  }
  return offered;
}

// The options a command takes, as the table gives them, and --help.
Words tableOptions(const qx::CommandHelp& command) {
  // A command that takes the program's options has an empty list of its own; the first entry of
  // the table holds them.
  const qx::CommandHelp& owner = command.programOptions ? qx::commandHelps().front() : command;
  Words names{"--help"};
  for (const qx::OptionHelp& option : owner.options)
    names.insert(std::string(qx::optionName(option)));
  return names;
}

TEST(Completion, OffersEveryOptionOfEveryCommandInTheTable) {
  qx::test::TempDirectory directory;
  for (const qx::CommandHelp& command : qx::commandHelps()) {
    std::vector<std::string> words{"qxrun"};
    if (!command.name.empty()) words.emplace_back(command.name);
    words.emplace_back("-");
    EXPECT_EQ(completions(directory, words), tableOptions(command)) << "command " << command.name;
  }
}

TEST(Completion, OffersTheChoicesOfEveryOptionThatHasThem) {
  qx::test::TempDirectory directory;
  int options = 0;
  for (const qx::CommandHelp& command : qx::commandHelps()) {
    for (const qx::OptionHelp& option : command.options) {
      if (option.value != qx::ValueKind::choice) continue;
      ++options;
      const Words choices(option.choices.begin(), option.choices.end());
      const std::string name(qx::optionName(option));
      std::vector<std::string> words{"qxrun"};
      if (!command.name.empty()) words.emplace_back(command.name);
      words.push_back(name);
      // Copied before the empty word is added, because here the "=" has to come right after the
      // option's name.
      std::vector<std::string> split = words;
      words.emplace_back();
      EXPECT_EQ(completions(directory, words), choices) << command.name << ' ' << name;
      // --name=value: bash splits the word at the "=".
      split.emplace_back(1, '=');
      split.emplace_back();
      EXPECT_EQ(completions(directory, split), choices) << command.name << ' ' << name << '=';
    }
  }
  // Keeps the test from passing without a single check if the table had no option with choices.
  EXPECT_GT(options, 0);
}

// The data files in the order each command takes them, with options and their values (in
// both forms) between them.
TEST(Completion, OffersDataFilesInTheOrderEachCommandTakesThem) {
  qx::test::TempDirectory directory;
  for (const char* name : {"A.NET", "b.net", "C.TRA", "d.txt", "e.csv", "sub/f.NET"}) {
    directory.write(name, "");
  }
  // Endings match in either case, and sub/ is offered each time because a wanted file may lie
  // inside it.
  const Words net{"A.NET", "b.net", "sub/"}, tra{"C.TRA", "sub/"}, csv{"e.csv", "sub/"};
  // Includes the two scripts that completions itself writes into the directory.
  const Words any{"A.NET", "b.net", "C.TRA", "d.txt", "e.csv", "sub", "qxrun.bash", "driver.bash"};
  const struct {
    std::vector<std::string> words;
    Words offered;
  } cases[] = {
      {{"qxrun", "A.NET", ""}, tra},
      {{"qxrun", "A.NET", "C.TRA", ""}, {}},
      {{"qxrun", "--ui", "headless", "--keys", "k", "A.NET", ""}, tra},
      {{"qxrun", "--ui", "=", "headless", "A.NET", ""}, tra},
      {{"qxrun", "view", ""}, net},
      {{"qxrun", "network", ""}, net},
      {{"qxrun", "network", "A.NET", ""}, {}},
      {{"qxrun", "check", "--format", "json", "A.NET", ""}, tra},
      {{"qxrun", "stats", "A.NET", "C.TRA", "C.TRA", ""}, tra},
      {{"qxrun", "render", "--out", ""}, {"sub"}},
      {{"qxrun", "render", "--out", "sub", "A.NET", "C.TRA", ""}, {}},
      {{"qxrun", "report", "--out", "r.html", "A.NET", ""}, tra},
      {{"qxrun", "import", ""}, any},
      {{"qxrun", "plan", "--capacity", "9", "A.NET", ""}, csv},
      {{"qxrun", "plan", "--start", ""}, {}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line.append(word).append(" ");
    EXPECT_EQ(completions(directory, c.words), c.offered) << line;
  }
}

}  // namespace
