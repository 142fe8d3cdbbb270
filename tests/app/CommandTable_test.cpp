#include <gtest/gtest.h>

#include <string>

#include "app/Usage.h"

namespace {

// The synopsis is written by hand beside the options: every option the parser takes must be
// in it, an option with choices as --name a|b|c, and the choices must be there for the parser.
TEST(CommandTable, EverySynopsisNamesItsOptionsAndTheirChoices) {
  for (const qx::CommandHelp& command : qx::commandHelps()) {
    if (command.programOptions) {
      EXPECT_TRUE(command.options.empty()) << command.name;
      EXPECT_NE(command.synopsis.find("[the program's options]"), command.synopsis.npos);
    }
    for (const qx::OptionHelp& option : command.options) {
      const std::string name(qx::optionName(option));
      EXPECT_TRUE(name.starts_with("--")) << option.form;
      if (name == "--help" || name == "--version") continue;
      std::string shown = name;
      if (option.value == qx::ValueKind::choice) {
        EXPECT_FALSE(option.choices.empty()) << command.name << ' ' << name;
        for (std::size_t i = 0; i < option.choices.size(); ++i) {
          shown.append(i == 0 ? " " : "|").append(option.choices[i]);
        }
      } else {
        EXPECT_TRUE(option.choices.empty()) << command.name << ' ' << name;
      }
      EXPECT_NE(command.synopsis.find(shown), command.synopsis.npos)
          << command.name << ": " << shown;
      EXPECT_EQ(option.value == qx::ValueKind::none, option.form.find(' ') == option.form.npos)
          << command.name << ": " << option.form << " takes a value exactly when its form says so";
    }
  }
}

TEST(CommandTable, OptionNames) {
  const struct {
    const char* form;
    const char* name;
  } cases[] = {
      {"--data DIR", "--data"},       {"--strict", "--strict"},           {"-h, --help", "--help"},
      {"-V, --version", "--version"}, {"--speeds A,B,C,D,E", "--speeds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qx::optionName({c.form, ""}), c.name) << c.form;
  }
}

}  // namespace
