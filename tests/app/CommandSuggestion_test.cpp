#include "app/CommandSuggestion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(CommandSuggestion, NamesTheOneCommandAFewEditsAway) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"netwrok", "network"},  // two neighbours swapped: one edit
      {"ntwork", "network"},
      {"NETWORK", "network"},
      {"shedule", "schedule"},
      {"schedul", "schedule"},
      {"chekc", "check"},
      {"reprt", "report"},
      {"rendr", "render"},
      {"veiw", "view"},
      {"vie", "view"},
      // Too far, too short to tell, or as near to two commands.
      {"nw", ""},
      {"vim", ""},
      {"cheese", ""},
      {"repo", "report"},
      {"xyz", ""},
      {"", ""},
      {"rende", "render"},
      {"reort", "report"},
      {"rep", ""},
      {std::string(100, 'n'), ""},
  };
  for (const auto& [word, expected] : cases) {
    SCOPED_TRACE(word);
    EXPECT_EQ(qx::closeCommand(word), expected);
  }
}

}  // namespace
